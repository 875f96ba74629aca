#!/usr/bin/env node
// The SIP accounts of the demo seed, for the SIP server's configuration (sip/start.sh).
//   node devserver/sip-accounts.mjs --db-text DIR [--domain 127.0.0.1]   writes db_text tables into DIR
//   node devserver/sip-accounts.mjs                                      prints the accounts as JSON
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { sipAccounts } from './src/seed.mjs';

function argValue(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

// db_text separates columns with ':'; escape what could break a row.
const cell = (value) => String(value).replace(/\\/g, '\\\\').replace(/:/g, '\\:').replace(/\n/g, '\\n');

const accounts = sipAccounts();
const dir = argValue('--db-text');
if (!dir) {
  console.log(JSON.stringify(accounts, null, 2));
} else {
  const domain = argValue('--domain') ?? '127.0.0.1';
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'version'), 'table_name(string) table_version(int)\nsubscriber:7\nlocation:9\n');
  const rows = accounts.map((a, i) => [i + 1, a.username, domain, a.password, '', ''].map(cell).join(':'));
  writeFileSync(
    join(dir, 'subscriber'),
    `id(int,auto) username(string) domain(string) password(string) ha1(string,null) ha1b(string,null)\n${rows.join('\n')}\n`,
  );
  writeFileSync(
    join(dir, 'location'),
    'id(int,auto) ruid(string) username(string) domain(string,null) contact(string) received(string,null) path(string,null) expires(int) q(double) callid(string) cseq(int) last_modified(int) flags(int) cflags(int) user_agent(string) socket(string,null) methods(int,null) instance(string,null) reg_id(int) server_id(int) connection_id(int) keepalive(int) partition(int)\n',
  );
}
