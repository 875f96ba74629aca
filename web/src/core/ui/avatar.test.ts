import { describe, expect, it } from 'vitest';
import { AVATAR_PALETTE, avatarColorFor, avatarInitials } from './avatar';
import { normalizePresence } from './presence';

describe('avatarColorFor', () => {
  // Indices worked out separately with exact integer arithmetic.
  it.each([
    ['', 0],
    ['A', 1],
    ['Ana', 4],
    ['Ana Souza', 4],
    ['João da Silva Pereira', 5],
    ['Carlos Eduardo', 6],
    // Here the running value leaves the 32-bit range; reducing it each step would give index 5.
    ['Beatriz', 3],
    // A surrogate pair counts as two code units; reducing would give index 2.
    ['🙂 Zé', 6],
  ])('%j → palette entry %i', (name, index) => {
    expect(avatarColorFor(name)).toBe(AVATAR_PALETTE[index]);
  });

  it('gives the same entry for the same name every time', () => {
    expect(avatarColorFor('Fernanda Lima')).toBe(avatarColorFor('Fernanda Lima'));
  });
});

describe('avatarInitials', () => {
  it.each([
    ['  maria   eduarda  santos ', 'MS'],
    ['joão', 'J'],
    ['Érica Lima', 'ÉL'],
    ['+55 (11) 91234-5678', '#'],
    ['1001', '#'],
    ['Ramal 1001', 'R1'],
    ['', '?'],
    ['   ', '?'],
    ['🙂 Zé', '🙂Z'],
  ])('%j → %j', (name, initials) => {
    expect(avatarInitials(name)).toBe(initials);
  });
});

describe('normalizePresence', () => {
  it.each([
    ['InUse', 'busy'],
    ['RINGING', 'busy'],
    ['onhold', 'busy'],
    ['in_use', 'busy'],
    ['DND', 'away'],
    ['paused', 'away'],
    ['Unavailable', 'offline'],
    ['unknown', 'offline'],
    ['', 'offline'],
    [undefined, 'offline'],
    [null, 'offline'],
    ['idle', 'available'],
    ['available', 'available'],
  ])('%j → %s', (raw, state) => {
    expect(normalizePresence(raw)).toBe(state);
  });
});
