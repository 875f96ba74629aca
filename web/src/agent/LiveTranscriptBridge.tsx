/** Stand-in: live transcripts are followed once the agent workspace lands. */
export function LiveTranscriptBridge() {
  return null;
}
