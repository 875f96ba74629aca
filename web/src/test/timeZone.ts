import { afterAll, beforeAll } from 'vitest';

/** Runs the file's tests in `zone` (the date texts depend on the local zone) and puts the zone back after. */
export function inTimeZone(zone: string): void {
  let saved: string | undefined;
  beforeAll(() => {
    saved = process.env.TZ;
    process.env.TZ = zone;
  });
  afterAll(() => {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  });
}
