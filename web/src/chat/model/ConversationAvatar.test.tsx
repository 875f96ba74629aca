import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { ChannelBadge } from './ChannelBadge';
import { ConversationAvatar } from './ConversationAvatar';

describe('ConversationAvatar', () => {
  it('marks a customer conversation with its channel, sized within 14 to 22 px', () => {
    const { container } = render(
      <ConversationAvatar
        conversation={{ name: 'Maria Souza', type: 'direct', channel_type: 'whatsapp' }}
        size={80}
      />,
    );
    const mark = container.querySelector<HTMLElement>('[data-channel-mark]');
    expect(mark).toHaveAttribute('title', 'WhatsApp');
    expect(mark).toHaveTextContent('W');
    expect(mark?.style.width).toBe('22px');
    expect(container).toHaveTextContent('MS');
  });

  it('draws a group with its icon and no presence, and internal chat without a mark', () => {
    const group = render(
      <ConversationAvatar
        conversation={{ name: 'Equipe', type: 'group', channel_type: 'whatsapp' }}
        presence="busy"
      />,
    );
    expect(group.container.querySelector('[data-channel-mark]')).toBeNull();
    expect(group.container.querySelector('[data-presence]')).toBeNull();
    expect(group.container.querySelector('svg')).not.toBeNull();
    const direct = render(
      <ConversationAvatar conversation={{ name: 'Ana', type: 'direct' }} presence="busy" />,
    );
    expect(direct.container.querySelector('[data-channel-mark]')).toBeNull();
    expect(direct.container.querySelector('[data-presence="busy"]')).not.toBeNull();
  });
});

describe('ChannelBadge', () => {
  it('names the channel, internal for anything unknown', () => {
    expect(render(<ChannelBadge channel="sms" />).container).toHaveTextContent('SMS');
    expect(render(<ChannelBadge channel="telegram" />).container).toHaveTextContent('Interno');
  });
});
