/** Stand-in: the offered customer conversations are shown once the messaging subsystem lands. */
export function IncomingOfferPopup() {
  return null;
}
