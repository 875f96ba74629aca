import { isRecord } from '../../core/guard/shape';

/** The chat switches the server grants. */
export interface ChatCaps {
  reactions: boolean;
  pins: boolean;
  stars: boolean;
  forward: boolean;
  deleteScopes: boolean;
}

/** What the server allows in chat, in the client's form. */
export interface ChatCapabilities {
  caps: ChatCaps;
  pinsPerConversation: number;
  forwardTargets: number;
  deleteForEveryoneHours: number;
  searchPaging: boolean;
}

export const NO_CHAT_CAPS: ChatCaps = Object.freeze({
  reactions: false,
  pins: false,
  stars: false,
  forward: false,
  deleteScopes: false,
});

function positive(value: unknown, fallback: number): number {
  return typeof value === 'number' && value > 0 ? value : fallback;
}

/** Only the value true switches a feature on, and only positive numbers replace a default limit. */
export function parseChatCapabilities(data: unknown): ChatCapabilities {
  const raw: Record<string, unknown> = isRecord(data) ? data : {};
  const limits: Record<string, unknown> = isRecord(raw.limits) ? raw.limits : {};
  return {
    caps: {
      reactions: raw.reactions === true,
      pins: raw.pins === true,
      stars: raw.stars === true,
      forward: raw.forward === true,
      deleteScopes: raw.delete_scopes === true,
    },
    pinsPerConversation: positive(limits.pins_per_conversation, 3),
    forwardTargets: positive(limits.forward_targets, 5),
    deleteForEveryoneHours: positive(limits.delete_for_everyone_hours, 48),
    searchPaging: raw.search_paging === true,
  };
}
