import { useEffect } from 'react';
import { UpdateDialog } from './UpdateDialog';
import { useUpdaterStore } from './updaterStore';

/** Mounted by the session shell: one automatic check each time a signed-in shell starts. */
export function UpdateChecker() {
  useEffect(() => {
    void useUpdaterStore.getState().check(false);
  }, []);
  return <UpdateDialog />;
}
