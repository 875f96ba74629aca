/**
 * The call dock as the shell mounts it: the active call panel with the transfer picker and the
 * participants area plugged into its slots.
 */
import { useCallback } from 'react';
import { ActiveCallPanel as CallPanel } from './call-ui/ActiveCallPanel';
import { ParticipantsArea } from './call-ui/ParticipantsArea';
import { TransferDialog } from './call-ui/TransferDialog';
import { usePhoneStore } from './engine/phoneStore';
import type { SipControls } from './engine/sipControls';

export function ActiveCallPanel({ sip }: { sip: SipControls }) {
  const intent = usePhoneStore((s) => s.consultIntent);
  const closePicker = useCallback(() => {
    const store = usePhoneStore.getState();
    store.setTransferMode('none');
    store.setConsultIntent(null);
  }, []);
  const blind = useCallback(
    async (number: string) => {
      try {
        await sip.transfer(number);
      } finally {
        closePicker();
      }
    },
    [sip, closePicker],
  );
  const attended = useCallback(
    async (number: string) => {
      try {
        // On success the engine moves to "consulting", which takes the picker away and keeps the intent.
        await sip.startAttendedTransfer(number);
      } catch (e) {
        console.error('Attended transfer failed:', e);
        closePicker();
      }
    },
    [sip, closePicker],
  );
  return (
    <CallPanel
      sip={sip}
      participants={<ParticipantsArea sip={sip} />}
      picker={
        intent ? (
          <TransferDialog
            key={intent}
            intent={intent}
            onClose={closePicker}
            onBlindTransfer={blind}
            onAttendedTransfer={attended}
          />
        ) : null
      }
    />
  );
}
