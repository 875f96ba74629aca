/**
 * The gallery draws the dashboard pieces from fixed data for development and the browser runs; the build
 * the host embeds leaves it out (the condition is fixed at build time, so its code is dropped).
 */
export const GALLERY_ENABLED: boolean = import.meta.env.DEV || import.meta.env.MODE === 'e2e';
