/** The agent page's live assist: the call, its live transcript, the AI summary and the knowledge assistant. */
import { BookOpen, Captions, X } from 'lucide-react';
import { useShallow } from 'zustand/react/shallow';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { useAgentStore } from '../session/agentStore';
import { KnowledgeAssistant } from '../knowledge/KnowledgeAssistant';
import { hasKnowledgeBases, useKnowledgeStore } from '../knowledge/knowledgeStore';
import { useGenerateSummary } from './callSummary';
import { CallSummaryPanel } from './CallSummaryPanel';
import { liveAssistEmptyText, noSessionTitle, sessionHeader } from './liveAssist';
import { TranscriptCopyButton } from './TranscriptCopyButton';
import { LiveTranscriptView } from './TranscriptLists';
import { useTranscriptStore } from './transcriptStore';

const CARD = 'flex min-h-0 flex-col overflow-hidden rounded-xl border border-line bg-surface';

export function KnowledgeUnavailableCard({ className }: { className?: string }) {
  const disabled = useKnowledgeStore((s) => s.disabled);
  return (
    <div className={cn(CARD, 'items-center justify-center p-6 text-center', className)} data-kb-unavailable>
      <BookOpen size={28} strokeWidth={1.5} className="text-line-strong" aria-hidden="true" />
      <div className="mt-2 text-[13px] font-medium text-fg-2">Base de conhecimento</div>
      <p className="mt-1 max-w-[300px] text-[12.5px] text-fg-3">
        {disabled
          ? 'A empresa não tem a Base de conhecimento habilitada.'
          : 'Nenhuma base de conhecimento liberada para você. O administrador da empresa libera as bases no Portal, por usuário ou para todos os usuários.'}
      </p>
    </div>
  );
}

function AgentLabel() {
  const agent = useAgentStore((s) => s.agent);
  if (!agent) return null;
  return (
    <span className="text-fg-3">
      Agente{' '}
      <b className="text-fg">
        {agent.name} ({agent.agent_number})
      </b>
    </span>
  );
}

function Pill({ children, live = false }: { children: React.ReactNode; live?: boolean }) {
  return (
    <span
      className="inline-flex shrink-0 items-center gap-1.5 rounded-full bg-surface-2 px-2.5 py-0.5 text-[12px] text-fg-2"
      data-live-assist-status
    >
      {live ? <span className="h-1.5 w-1.5 rounded-full bg-call-red" aria-hidden="true" /> : null}
      {children}
    </span>
  );
}

export function LiveAssistPanel({ className }: { className?: string }) {
  const session = useTranscriptStore((s) => s.session);
  const { patch, toggleItem, reset } = useTranscriptStore.getState();
  const phone = usePhoneStore(
    useShallow((s) => ({
      callState: s.callState as string,
      remoteName: s.remoteName,
      remoteNumber: s.remoteNumber,
      queueLabel: s.queueLabel,
    })),
  );
  const liveOn = useAgentStore((s) => s.tanduRealtime);
  const ownExtension = useAgentStore((s) => s.agent?.extension_number ?? '');
  const hasBases = useKnowledgeStore(hasKnowledgeBases);
  const generate = useGenerateSummary(session, patch);
  const inCall = phone.callState !== 'idle';

  if (!session) {
    const empty = liveAssistEmptyText(inCall, liveOn, hasBases);
    const block = <EmptyState icon={Captions} title={empty.title} text={empty.text} />;
    if (!hasBases) {
      return (
        <div className={cn(CARD, 'items-center justify-center', className)} data-live-assist="empty">
          {block}
        </div>
      );
    }
    return (
      <div className={cn(CARD, className)} data-live-assist="waiting">
        <header className="flex flex-wrap items-center gap-x-4 gap-y-1 border-b border-line px-4 py-2.5 text-[13px]">
          <span className="font-semibold text-fg" data-live-assist-title>
            {noSessionTitle(phone)}
          </span>
          {inCall && phone.queueLabel ? (
            <span className="text-fg-3">
              Fila <b className="text-fg">{phone.queueLabel}</b>
            </span>
          ) : null}
          <AgentLabel />
          <span className="flex-1" />
          {inCall ? <Pill>{liveOn ? 'Aguardando a transcrição…' : 'Sem transcrição ao vivo'}</Pill> : null}
        </header>
        <div className="flex min-h-0 flex-1 flex-col lg:flex-row">
          <div className="flex min-w-0 flex-1 items-center justify-center">{block}</div>
          <KnowledgeAssistant className="min-h-[320px] border-line lg:w-[380px] lg:shrink-0 lg:border-l" />
        </div>
      </div>
    );
  }

  const h = sessionHeader(session, phone, ownExtension);
  const running = !session.ended && !session.unavailable;
  const over = session.ended || !!session.unavailable;
  return (
    <div className={cn('flex min-h-0 flex-col gap-3', className)} data-live-assist="session">
      <header className="flex flex-wrap items-center gap-x-4 gap-y-1 rounded-xl border border-line bg-surface px-4 py-2.5 text-[13px]">
        <span className="font-semibold text-fg" data-live-assist-title>
          {h.title}
        </span>
        {h.queue ? (
          <span className="text-fg-3">
            Fila <b className="text-fg">{h.queue}</b>
          </span>
        ) : null}
        <AgentLabel />
        {h.startTime ? (
          <span className="text-fg-3">
            {h.startWord} <b className="text-fg">{h.startTime}</b>
          </span>
        ) : null}
        <span className="flex-1" />
        <Pill live={running}>{h.status}</Pill>
        {over ? (
          <IconButton
            size={28}
            title="Fechar este atendimento"
            aria-label="Fechar este atendimento"
            onClick={reset}
          >
            <X size={14} aria-hidden="true" />
          </IconButton>
        ) : null}
      </header>
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto lg:grid lg:grid-cols-[minmax(0,1fr)_360px_340px] lg:overflow-hidden xl:grid-cols-[minmax(0,1fr)_380px_380px]">
        <section className={cn(CARD, 'min-h-[280px]')} aria-label="Transcrição" data-live-transcript>
          <header className="flex items-center gap-1.5 border-b border-line px-3 py-2 text-[13px]">
            <Captions size={15} className="text-primary-500" aria-hidden="true" />
            <span className="font-semibold text-fg">Transcrição</span>
            <span className="text-fg-3">· Tandu em Tempo Real</span>
            <span className="flex-1" />
            <TranscriptCopyButton session={session} labels={h.copied} />
          </header>
          <LiveTranscriptView session={session} labels={h.shown} className="min-h-0 flex-1" />
        </section>
        <CallSummaryPanel
          variant="full"
          session={session}
          onGenerate={generate}
          onToggleItem={toggleItem}
          className={cn(CARD, 'min-h-[280px]')}
        />
        {hasBases ? (
          <KnowledgeAssistant className={cn(CARD, 'min-h-[320px]')} />
        ) : (
          <KnowledgeUnavailableCard className="min-h-[200px]" />
        )}
      </div>
    </div>
  );
}
