/**
 * The reports harness runs report definitions against the stand-in for development and the browser runs;
 * the build the host embeds leaves it out (the condition is fixed at build time, so its code is dropped).
 */
export const REPORTS_HARNESS_ENABLED: boolean = import.meta.env.DEV || import.meta.env.MODE === 'e2e';
