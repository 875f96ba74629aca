import type { ChatConversation } from '../../../session/records/chat';
import type { Contact } from '../../../session/records/contact';
import { conversationChannel } from '../../model/channels';
import { forwardTargetState } from '../../model/messageRules';
import { EXTERNAL_CHANNEL_LABELS } from '../../composer/templates/templateModel';

export interface ForwardTarget {
  /** "c:" and a conversation id, or "x:" and a contact id. */
  key: string;
  name: string;
  sub: string;
  conversation?: ChatConversation;
  contact?: Contact;
  /** Why it cannot be chosen, or null. */
  disabled: string | null;
}

export interface ForwardTargetInputs {
  conversations: readonly ChatConversation[];
  contacts: readonly Contact[];
  internalSource: boolean;
  hasFile: boolean;
  sipExtension: string;
  myAgentNumber?: string | null;
  now: number;
}

function conversationSub(c: ChatConversation): string {
  const channel = conversationChannel(c);
  if (channel === 'internal') {
    if (c.type === 'group') return 'Grupo';
    return c.participant_ext_number ? `Ramal ${c.participant_ext_number}` : 'Conversa';
  }
  return EXTERNAL_CHANNEL_LABELS[channel] ?? String(c.channel_type ?? channel);
}

/** Every place the message may go, in the store's order, then colleagues without a conversation. */
export function buildForwardTargets(inputs: ForwardTargetInputs): ForwardTarget[] {
  const out: ForwardTarget[] = [];
  const withDirect = new Set<string>();
  for (const c of inputs.conversations) {
    const state = forwardTargetState(c, {
      internalSource: inputs.internalSource,
      hasFile: inputs.hasFile,
      myAgentNumber: inputs.myAgentNumber,
      now: inputs.now,
    });
    if (conversationChannel(c) === 'internal' && c.type === 'direct' && c.participant_ext_number)
      withDirect.add(c.participant_ext_number);
    if (state === 'hide') continue;
    out.push({ key: `c:${c.id}`, name: c.name, sub: conversationSub(c), conversation: c, disabled: state });
  }
  if (inputs.internalSource) {
    const colleagues = inputs.contacts
      .filter((x) => x.extension_number !== inputs.sipExtension && !withDirect.has(x.extension_number))
      .slice()
      .sort((a, b) => a.display_name.localeCompare(b.display_name, 'pt-BR'));
    for (const contact of colleagues)
      out.push({
        key: `x:${contact.id}`,
        name: contact.display_name,
        sub: `Ramal ${contact.extension_number}`,
        contact,
        disabled: null,
      });
  }
  return out;
}

export function filterForwardTargets(targets: ForwardTarget[], search: string): ForwardTarget[] {
  const q = search.trim().toLowerCase();
  if (!q) return targets;
  return targets.filter((t) => t.name.toLowerCase().includes(q) || t.sub.toLowerCase().includes(q));
}

/** The reason an entry cannot be picked now: its own, or the limit once it is reached. */
export function forwardBlockReason(
  target: ForwardTarget,
  selected: readonly string[],
  limit: number,
): string | null {
  if (target.disabled) return target.disabled;
  if (!selected.includes(target.key) && selected.length >= limit) return `Até ${limit} conversas por vez`;
  return null;
}

export interface ForwardResult {
  conversation_id: number;
  message_id?: number | null;
  code?: string | null;
  message?: string | null;
}

/**
 * Whether the forward went everywhere. An answer without any result delivered nothing, so it is no
 * success even though none of its results failed.
 */
export function forwardOutcome(results: readonly ForwardResult[]): 'all' | 'partial' | 'none' {
  const delivered = results.filter((r) => r.message_id != null).length;
  if (results.length > 0 && delivered === results.length) return 'all';
  return delivered > 0 ? 'partial' : 'none';
}
