/**
 * The hub's built-in consumers that live in the feature subsystems (chat, phone, offers, call history).
 * The realtime client calls them in a fixed order before any listener; each subsystem installs its
 * functions with `setBuiltinHubHandlers` when its module loads.
 */

export interface BuiltinHubHandlers {
  /** The chat slice's handling of the "chat." events the hub knows. */
  chatEvent(event: string, data: unknown): void;
  /** "agent.ringing": remembers the queue label of the call that follows. */
  agentRinging(data: unknown): void;
  /** "voicemail.update": the voicemail badge and its toast. */
  voicemailUpdate(data: unknown): void;
  /** One "omni.conversation." event for the offers store. */
  omniConversationEvent(event: string, data: Record<string, unknown>): void;
  /** One "call_history." event for the recent-calls store. */
  callHistoryEvent(event: string, data: Record<string, unknown>): void;
  /** Reload of the recent calls after every (re)connection. */
  refreshCallHistory(): void;
  /** Reload of the pending chat offers after every (re)connection. */
  loadOffers(): void;
  /**
   * After every connection, the first one too: what the chat slice holds may lack messages sent while there
   * was none (the first loads of the session run before the first connection is made).
   */
  chatConnected(): void;
}

const noop = () => undefined;

const installed: BuiltinHubHandlers = {
  chatEvent: noop,
  agentRinging: noop,
  voicemailUpdate: noop,
  omniConversationEvent: noop,
  callHistoryEvent: noop,
  refreshCallHistory: noop,
  loadOffers: noop,
  chatConnected: noop,
};

export function setBuiltinHubHandlers(handlers: Partial<BuiltinHubHandlers>): void {
  Object.assign(installed, handlers);
}

export function builtinHubHandlers(): BuiltinHubHandlers {
  return installed;
}
