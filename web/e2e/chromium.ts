// Debian's Chromium as every browser run of the UI starts it.
export const CHROMIUM_PATH = '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // The page (127.0.0.1:4173) talks to the stand-in server on another loopback port.
  '--disable-features=LocalNetworkAccessChecks',
];
