/**
 * The voicemail box: the messages in the server's order, one message at a time in a small player, a message
 * counted as heard once its playback has begun, and deletion after an inline confirmation.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { LoaderCircle, Pause, Play, Trash2, Voicemail } from 'lucide-react';
import { portalApi } from '../../auth/portalApi';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { EmptyState, RetryNotice } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { formatCallDuration } from '../../core/format/duration';
import { applySinkId } from '../engine/audio';
import { usePhoneStore } from '../engine/phoneStore';
import { VoicemailPlayer } from './VoicemailPlayer';
import {
  fetchVoicemailAudio,
  formatVoicemailTime,
  lowerVoicemailUnread,
  normalizeVoicemailList,
  voicemailCountText,
  voicemailDisplayName,
  type VoicemailMessage,
} from './voicemailModel';

type Filter = 'all' | 'unread';
type Id = VoicemailMessage['id'];
const TICK_MS = 100;

const sameId = (a: Id | null, b: Id | null) => a != null && b != null && String(a) === String(b);

export function VoicemailPage() {
  const { on, off } = useCoordination();
  const compact = useIsCompact();
  const [messages, setMessages] = useState<VoicemailMessage[]>([]);
  const [firstLoad, setFirstLoad] = useState(true);
  // The last load got no list that could be read: an empty box then says so rather than "no messages".
  const [failed, setFailed] = useState(false);
  const [filter, setFilter] = useState<Filter>('all');
  const [loadedId, setLoadedId] = useState<Id | null>(null);
  const [playerMessage, setPlayerMessage] = useState<VoicemailMessage | null>(null);
  const [audioLoading, setAudioLoading] = useState(false);
  const [confirmId, setConfirmId] = useState<Id | null>(null);
  const [playing, setPlaying] = useState(false);
  const [elapsed, setElapsed] = useState(0);
  const [duration, setDuration] = useState(0);
  const [muted, setMuted] = useState(false);

  const audioRef = useRef<HTMLAudioElement | null>(null);
  const urlRef = useRef<string | null>(null);
  const timerRef = useRef<ReturnType<typeof setInterval> | null>(null);
  // Every start, stop and leave moves it on, so an audio fetch that answers late knows it was abandoned.
  const attemptRef = useRef(0);
  const mountedRef = useRef(true);
  const loadedIdRef = useRef<Id | null>(null);
  loadedIdRef.current = loadedId;
  // "voicemail.update" carries the server's count itself; one that arrives while a delete is on its way
  // already counts that delete, and lowering the badge again would count it twice.
  const updatesRef = useRef(0);

  const load = useCallback(() => {
    portalApi.voicemailMessages().then(
      (answer) => {
        if (!mountedRef.current) return;
        if (answer && answer.data != null) {
          const list = normalizeVoicemailList(answer.data);
          if (list) setMessages(list);
          else console.warn('Failed to load voicemail: an answer that cannot be read');
          setFailed(!list);
        }
        setFirstLoad(false);
      },
      (e: unknown) => {
        console.warn('Failed to load voicemail:', e);
        if (!mountedRef.current) return;
        setFailed(true);
        setFirstLoad(false);
      },
    );
  }, []);

  useEffect(() => {
    mountedRef.current = true;
    load();
    const onUpdate = () => {
      updatesRef.current += 1;
      load();
    };
    on('voicemail.update', onUpdate);
    return () => {
      mountedRef.current = false;
      off('voicemail.update', onUpdate);
    };
  }, [load, on, off]);

  const stopTimer = useCallback(() => {
    if (timerRef.current !== null) clearInterval(timerRef.current);
    timerRef.current = null;
  }, []);

  const startTimer = useCallback(() => {
    stopTimer();
    timerRef.current = setInterval(() => {
      const el = audioRef.current;
      if (el && !el.paused) setElapsed(el.currentTime);
    }, TICK_MS);
  }, [stopTimer]);

  const revokeUrl = useCallback(() => {
    if (urlRef.current) URL.revokeObjectURL(urlRef.current);
    urlRef.current = null;
  }, []);

  const stopPlayback = useCallback(() => {
    attemptRef.current += 1;
    const el = audioRef.current;
    if (el) {
      el.pause();
      try {
        el.currentTime = 0;
      } catch {
        // An element without media cannot seek; it has nothing to rewind either.
      }
    }
    stopTimer();
    setLoadedId(null);
    setPlayerMessage(null);
    setPlaying(false);
    setElapsed(0);
    setDuration(0);
    setMuted(false);
  }, [stopTimer]);

  const closePlayer = useCallback(() => {
    stopPlayback();
    revokeUrl();
    setAudioLoading(false);
  }, [stopPlayback, revokeUrl]);

  // Leaving the page ends the sound and frees its buffer.
  useEffect(
    () => () => {
      attemptRef.current += 1;
      audioRef.current?.pause();
      if (timerRef.current !== null) clearInterval(timerRef.current);
      if (urlRef.current) URL.revokeObjectURL(urlRef.current);
      urlRef.current = null;
    },
    [],
  );

  const play = async (m: VoicemailMessage) => {
    if (sameId(loadedIdRef.current, m.id)) {
      setPlayerMessage(m);
      return;
    }
    stopPlayback();
    revokeUrl();
    const attempt = attemptRef.current;
    setLoadedId(m.id);
    setPlayerMessage(m);
    setAudioLoading(true);
    const current = () => attempt === attemptRef.current && mountedRef.current;
    let url: string;
    try {
      url = await fetchVoicemailAudio(m.id);
    } catch (e) {
      if (!current()) return;
      console.warn('Failed to load voicemail audio:', e);
      closePlayer();
      return;
    }
    if (!current()) {
      URL.revokeObjectURL(url);
      return;
    }
    urlRef.current = url;
    const el = new Audio(url);
    el.muted = false;
    audioRef.current = el;
    void applySinkId(el, usePhoneStore.getState().audioOutputDevice);
    el.addEventListener('loadedmetadata', () => {
      if (audioRef.current === el && Number.isFinite(el.duration)) setDuration(el.duration);
    });
    el.addEventListener('ended', () => {
      if (audioRef.current !== el) return;
      setPlaying(false);
      setElapsed(0);
      stopTimer();
    });
    try {
      await el.play();
    } catch (e) {
      if (!current()) return;
      console.warn('Voicemail playback refused:', e);
      closePlayer();
      return;
    }
    if (!current()) return;
    setPlaying(true);
    setAudioLoading(false);
    startTimer();
    if (!m.is_read) {
      portalApi
        .voicemailMarkRead(m.id)
        .catch((e: unknown) => console.warn('Failed to mark voicemail read:', e));
      setMessages((list) => list.map((x) => (sameId(x.id, m.id) ? { ...x, is_read: true } : x)));
      lowerVoicemailUnread();
    }
  };

  const togglePlay = () => {
    const el = audioRef.current;
    if (!el || audioLoading) return;
    if (el.paused) {
      el.play().catch((e: unknown) => console.warn('Voicemail playback refused:', e));
      setPlaying(true);
      startTimer();
    } else {
      el.pause();
      setPlaying(false);
      stopTimer();
    }
  };

  const seekTo = (seconds: number) => {
    const el = audioRef.current;
    if (!el) return;
    el.currentTime = seconds;
    setElapsed(seconds);
  };

  const skip = (delta: number) => {
    const el = audioRef.current;
    if (!el) return;
    seekTo(delta < 0 ? Math.max(0, el.currentTime + delta) : Math.min(duration, el.currentTime + delta));
  };

  const toggleMute = () => {
    const el = audioRef.current;
    if (!el) return;
    el.muted = !el.muted;
    setMuted(el.muted);
  };

  const remove = async (m: VoicemailMessage) => {
    const wasUnread = messages.some((x) => sameId(x.id, m.id) && !x.is_read);
    const updatesBefore = updatesRef.current;
    try {
      await portalApi.voicemailDelete(m.id);
    } catch (e) {
      console.warn('Failed to delete voicemail:', e);
      return;
    }
    if (!mountedRef.current) return;
    setMessages((list) => list.filter((x) => !sameId(x.id, m.id)));
    if (wasUnread && updatesRef.current === updatesBefore) lowerVoicemailUnread();
    if (sameId(loadedIdRef.current, m.id)) closePlayer();
    setConfirmId(null);
  };

  const unread = messages.filter((m) => !m.is_read).length;
  const visible = filter === 'unread' ? messages.filter((m) => !m.is_read) : messages;
  const countText =
    firstLoad && messages.length === 0
      ? 'Carregando…'
      : failed && messages.length === 0
        ? ''
        : voicemailCountText(visible.length);

  let body;
  if (firstLoad && messages.length === 0) {
    body = (
      <div className="flex flex-1 items-center justify-center" aria-label="Carregando">
        <LoaderCircle size={24} className="animate-spin text-fg-3" aria-hidden="true" />
      </div>
    );
  } else if (failed && messages.length === 0) {
    body = <RetryNotice icon={Voicemail} className="flex-1" onRetry={load} />;
  } else if (messages.length === 0) {
    body = (
      <EmptyState
        icon={Voicemail}
        title="Nenhuma mensagem"
        text="Mensagens de voz aparecerão aqui"
        className="flex-1"
      />
    );
  } else if (visible.length === 0) {
    body = (
      <EmptyState
        icon={Voicemail}
        title="Nenhuma mensagem não ouvida"
        text="Todas as mensagens já foram ouvidas"
        className="flex-1"
      />
    );
  } else {
    body = (
      <ul className="min-h-0 flex-1 overflow-y-auto px-3 py-2" data-voicemail-list>
        {visible.map((m) => (
          <VoicemailRow
            key={String(m.id)}
            message={m}
            compact={compact}
            loaded={sameId(loadedId, m.id)}
            loading={sameId(loadedId, m.id) && audioLoading}
            confirming={sameId(confirmId, m.id)}
            onPlay={() => void play(m)}
            onAskDelete={() => setConfirmId(m.id)}
            onDelete={() => void remove(m)}
            onCancelDelete={() => setConfirmId(null)}
          />
        ))}
      </ul>
    );
  }

  return (
    <div className="flex min-h-0 flex-1 flex-col" data-page="voicemail">
      <div className="flex shrink-0 items-center gap-2 px-6 py-3">
        <FilterChip active={filter === 'all'} onClick={() => setFilter('all')}>
          Todas
        </FilterChip>
        <FilterChip active={filter === 'unread'} onClick={() => setFilter('unread')}>
          {`Não ouvidas (${unread})`}
        </FilterChip>
        <span className="ml-auto text-[12px] text-fg-3" data-voicemail-count>
          {countText}
        </span>
      </div>
      {body}
      {playerMessage && (
        <VoicemailPlayer
          message={playerMessage}
          loading={audioLoading}
          playing={playing}
          elapsed={elapsed}
          duration={duration}
          muted={muted}
          canSeek={duration > 0 && audioRef.current !== null}
          onClose={closePlayer}
          onTogglePlay={togglePlay}
          onSkip={skip}
          onSeek={seekTo}
          onToggleMute={toggleMute}
        />
      )}
    </div>
  );
}

function FilterChip({
  active,
  onClick,
  children,
}: {
  active: boolean;
  onClick: () => void;
  children: string;
}) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={cn(
        'h-7 rounded-full px-3 text-[12.5px] font-medium transition-colors',
        active ? 'bg-primary-500 text-white' : 'bg-surface-2 text-fg-2 hover:bg-hover',
      )}
    >
      {children}
    </button>
  );
}

interface VoicemailRowProps {
  message: VoicemailMessage;
  compact: boolean;
  loaded: boolean;
  loading: boolean;
  confirming: boolean;
  onPlay(): void;
  onAskDelete(): void;
  onDelete(): void;
  onCancelDelete(): void;
}

function VoicemailRow({
  message: m,
  compact,
  loaded,
  loading,
  confirming,
  onPlay,
  onAskDelete,
  onDelete,
  onCancelDelete,
}: VoicemailRowProps) {
  const name = voicemailDisplayName(m);
  const hasName = m.caller_name !== '';
  const time = formatVoicemailTime(m.received_at);
  const length = formatCallDuration(m.duration);
  const subline = [hasName ? m.caller_number : '', time, length].filter(Boolean).join(' · ');
  return (
    <li
      className="flex items-center gap-3 rounded-lg px-3 py-2.5 hover:bg-hover"
      data-voicemail-id={String(m.id)}
      data-unread={m.is_read ? undefined : ''}
    >
      <Avatar name={hasName ? m.caller_name : '#'} neutral={!hasName} icon={hasName ? undefined : '#'} />
      <div className="min-w-0 flex-1">
        <div className="flex min-w-0 items-center gap-1.5">
          {!m.is_read && (
            <span
              role="img"
              title="Não ouvida"
              aria-label="Não ouvida"
              className="h-2 w-2 shrink-0 rounded-full bg-primary-500"
            />
          )}
          <span className={cn('truncate text-[13.5px] text-fg', m.is_read ? 'font-medium' : 'font-semibold')}>
            {name}
          </span>
          {m.is_urgent && <Chip tone="danger">Urgente</Chip>}
        </div>
        {compact ? (
          <div className="truncate text-[11.5px] text-fg-3">{subline}</div>
        ) : (
          hasName &&
          m.caller_number && <div className="truncate text-[11.5px] text-fg-3">{m.caller_number}</div>
        )}
      </div>
      {!compact && (
        <>
          <span className="w-[110px] shrink-0 text-[12px] text-fg-2">{time}</span>
          <span className="w-[70px] shrink-0 font-mono text-[12px] text-fg-2">{length}</span>
        </>
      )}
      <div className="flex shrink-0 items-center gap-1">
        {confirming ? (
          <>
            <Button variant="danger" size="sm" onClick={onDelete}>
              Excluir
            </Button>
            <Button variant="ghost" size="sm" onClick={onCancelDelete}>
              Não
            </Button>
          </>
        ) : (
          <>
            <IconButton
              tone="primary"
              title={loaded ? 'Abrir player' : 'Ouvir'}
              aria-label={loaded ? 'Abrir player' : 'Ouvir'}
              disabled={loading}
              className={cn(loaded && 'bg-primary-500 text-white dark:text-white')}
              onClick={onPlay}
            >
              {loading ? (
                <LoaderCircle size={15} className="animate-spin" aria-hidden="true" />
              ) : loaded ? (
                <Pause size={15} aria-hidden="true" />
              ) : (
                <Play size={15} aria-hidden="true" />
              )}
            </IconButton>
            <IconButton tone="danger" title="Excluir" aria-label="Excluir" onClick={onAskDelete}>
              <Trash2 size={15} aria-hidden="true" />
            </IconButton>
          </>
        )}
      </div>
    </li>
  );
}
