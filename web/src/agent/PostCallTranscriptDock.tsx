/** Stand-in: the post-call transcript shows once the agent workspace lands; until then the dock is empty. */
export function PostCallTranscriptDock() {
  return null;
}
