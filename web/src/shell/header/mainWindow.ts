import { getCurrentWindow } from '../../core/host/index';

/** The window this document runs in; the header's buttons act on it. */
export const mainWindow = getCurrentWindow();
