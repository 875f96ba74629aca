import { describe, expect, it } from 'vitest';
import { parseChatCapabilities } from './capabilities';

describe('parseChatCapabilities', () => {
  it('switches on only the value true and takes only positive limits', () => {
    const parsed = parseChatCapabilities({
      reactions: 'true',
      pins: true,
      stars: 1,
      forward: true,
      delete_scopes: true,
      search_paging: true,
      limits: { pins_per_conversation: 0, forward_targets: 8, delete_for_everyone_hours: '72' },
    });
    expect(parsed).toEqual({
      caps: { reactions: false, pins: true, stars: false, forward: true, deleteScopes: true },
      pinsPerConversation: 3,
      forwardTargets: 8,
      deleteForEveryoneHours: 48,
      searchPaging: true,
    });
  });

  it.each([null, undefined, 'yes', [true], { limits: [1, 2] }])(
    'falls back to the defaults for %o',
    (data) => {
      expect(parseChatCapabilities(data)).toEqual({
        caps: { reactions: false, pins: false, stars: false, forward: false, deleteScopes: false },
        pinsPerConversation: 3,
        forwardTargets: 5,
        deleteForEveryoneHours: 48,
        searchPaging: false,
      });
    },
  );
});
