const pad2 = (n: number) => String(n).padStart(2, '0');

/**
 * Seconds as HH:MM:SS (hours grow past two digits rather than wrapping). Halves round up;
 * absent, non-finite and negative values show as zero.
 */
export function formatDuration(seconds?: number | null): string {
  const value = typeof seconds === 'number' && Number.isFinite(seconds) ? seconds : 0;
  const total = Math.max(0, Math.floor(value + 0.5));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  return `${pad2(hours)}:${pad2(minutes)}:${pad2(total % 60)}`;
}

/** A call's length as HH:MM:SS from whole seconds; anything not finite or not above 0 is 00:00:00. */
export function formatCallDuration(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds <= 0) return '00:00:00';
  const total = Math.floor(seconds);
  return `${pad2(Math.floor(total / 3600))}:${pad2(Math.floor((total % 3600) / 60))}:${pad2(total % 60)}`;
}
