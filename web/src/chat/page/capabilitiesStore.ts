import { create } from 'zustand';
import { portalApi } from '../../auth/portalApi';
import { httpStatusOf } from '../../auth/authApi';
import { parseChatCapabilities, type ChatCapabilities } from '../model/capabilities';

export const DEFAULT_CHAT_CAPABILITIES: ChatCapabilities = parseChatCapabilities(null);

interface CapabilitiesState extends ChatCapabilities {
  load(): Promise<void>;
}

let inFlight: Promise<void> | null = null;

/** What the server allows in chat; one request at a time for the whole UI. */
export const useChatCapabilitiesStore = create<CapabilitiesState>()((set) => ({
  ...DEFAULT_CHAT_CAPABILITIES,
  load: () => {
    if (inFlight) return inFlight;
    inFlight = portalApi
      .chatCapabilities()
      .then(
        (answer) => set(parseChatCapabilities(answer?.data)),
        (error: unknown) => {
          // A server without the feature answers 404: everything off. Any other failure keeps what we had.
          if (httpStatusOf(error) === 404) set(DEFAULT_CHAT_CAPABILITIES);
        },
      )
      .finally(() => {
        inFlight = null;
      });
    return inFlight;
  },
}));
