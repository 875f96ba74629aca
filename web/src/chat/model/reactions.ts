import type { ChatReaction } from '../../session/records/chat';

export const QUICK_REACTIONS = ['👍', '❤️', '😂', '😮', '😢', '🙏'] as const;

/** One chip under a bubble. */
export interface ReactionChip {
  emoji: string;
  count: number;
  mine: boolean;
  /** Who reacted, in reaction order. */
  names: string[];
}

export interface ReactionNames {
  /** The user's own name, such as "Você". */
  you: string;
  /** The customer's name. */
  customer: string;
  /** The label of a business reaction, given its reactor: the "you" name when it is the user, else its name. */
  business: (reactor: string, isMe: boolean) => string;
}

function isMyExtension(reaction: ChatReaction, mySipExtension: string | null | undefined): boolean {
  return !!mySipExtension && reaction.ext_number === mySipExtension;
}

/**
 * On WhatsApp the business account has one reaction per message, whoever set it, so every business reaction
 * is the user's own; elsewhere only the user's extension reaction is.
 */
function isOwnReaction(
  reaction: ChatReaction,
  mySipExtension: string | null | undefined,
  onWhatsApp: boolean,
) {
  if (onWhatsApp) return reaction.actor_kind === 'business';
  return reaction.actor_kind === 'extension' && isMyExtension(reaction, mySipExtension);
}

export function myReaction(
  reactions: readonly ChatReaction[] | null | undefined,
  mySipExtension: string | null | undefined,
  onWhatsApp: boolean,
): string | null {
  const own = (reactions ?? []).find((r) => isOwnReaction(r, mySipExtension, onWhatsApp));
  return own ? own.emoji : null;
}

/** Drops every own reaction and, given an emoji, appends the record `make` builds for it. */
export function replaceMyReaction(
  reactions: readonly ChatReaction[] | null | undefined,
  mySipExtension: string | null | undefined,
  emoji: string | null | undefined,
  onWhatsApp: boolean,
  make: (emoji: string) => ChatReaction,
): ChatReaction[] {
  const others = (reactions ?? []).filter((r) => !isOwnReaction(r, mySipExtension, onWhatsApp));
  return emoji ? [...others, make(emoji)] : others;
}

/** One chip per emoji, in order of first appearance. */
export function aggregateReactions(
  reactions: readonly ChatReaction[] | null | undefined,
  mySipExtension: string | null | undefined,
  onWhatsApp: boolean,
  names: ReactionNames,
): ReactionChip[] {
  const chips = new Map<string, ReactionChip>();
  for (const r of reactions ?? []) {
    if (!r.emoji) continue;
    let chip = chips.get(r.emoji);
    if (!chip) {
      chip = { emoji: r.emoji, count: 0, mine: false, names: [] };
      chips.set(r.emoji, chip);
    }
    chip.count += 1;
    if (isOwnReaction(r, mySipExtension, onWhatsApp)) chip.mine = true;
    const me = isMyExtension(r, mySipExtension);
    if (r.actor_kind === 'customer') chip.names.push(names.customer);
    else if (r.actor_kind === 'business')
      chip.names.push(names.business(me ? names.you : (r.name ?? ''), me));
    else chip.names.push(me ? names.you : r.name || r.ext_number || '');
  }
  return [...chips.values()];
}

/** The pin shown after a press on the pinned bar: the next one, wrapping. */
export function nextPinIndex(count: number, shownIndex: number): number {
  if (count <= 0) return 0;
  return (shownIndex + 1) % count;
}
