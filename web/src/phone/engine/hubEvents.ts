/**
 * What the hub's phone events do: "agent.ringing" tells which queue the next caller comes from, and
 * "voicemail.update" carries the number of unheard messages.
 */
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import { setBuiltinHubHandlers } from '../../realtime/builtinHandlers';
import { showToastWindow } from '../toast/toastWindows';
import { rememberQueueLabel } from './queueLabelCache';

function field(data: unknown, name: string): unknown {
  return data !== null && typeof data === 'object' ? (data as Record<string, unknown>)[name] : undefined;
}

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  return '';
}

export function handleAgentRinging(data: unknown): void {
  const caller = text(field(data, 'caller_id_num'));
  const label = text(field(data, 'queue_label')) || text(field(data, 'queue'));
  if (!caller || !label) return;
  rememberQueueLabel(caller, label);
  appLog.info('queue_call_assigned', { caller, label });
}

export function voicemailToastBody(count: number): string {
  const plural = count > 1;
  return `Você tem ${count} ${plural ? 'mensagens' : 'mensagem'} ${plural ? 'novas' : 'nova'}`;
}

export function handleVoicemailUpdate(data: unknown): void {
  const count = field(data, 'new_messages');
  if (typeof count !== 'number' || !Number.isFinite(count)) return;
  useSessionStore.setState({ voicemailUnread: count });
  if (count > 0) {
    void showToastWindow({ title: 'Correio de Voz', body: voicemailToastBody(count), type: 'voicemail' });
  }
}

setBuiltinHubHandlers({ agentRinging: handleAgentRinging, voicemailUpdate: handleVoicemailUpdate });
