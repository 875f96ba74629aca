/** The call history store lives in history/; this path stays for the shell and older imports. */
export * from './history/callHistoryStore';
