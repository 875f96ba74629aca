#!/usr/bin/env node
// Starts the stand-in contact-centre server: node devserver/server.mjs [--port 4010] [--host 127.0.0.1] [--quiet]
// [--tls-cert FILE --tls-key FILE] [--sso-hub https://sso.hub.test] [--sso-discovery-server https://qev.test]
// [--sip-trace-port 5888] [--load-agents 200 --load-queues 20 (the supervisor's load mode)]
// [--state-file FILE (what a run made, kept there for the next run)]
import { readFileSync } from 'node:fs';
import { createDevServer } from './src/app.mjs';
import { DEMO_PASSWORD, USERS } from './src/seed.mjs';

function argValue(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const port = Number(argValue('--port') ?? process.env.PORT ?? 4010);
const host = argValue('--host') ?? process.env.DEVSERVER_HOST ?? '127.0.0.1';
const accessTtl = argValue('--access-ttl') ?? process.env.DEVSERVER_ACCESS_TTL_S;

const traceArg = argValue('--sip-trace-port') ?? process.env.DEVSERVER_SIP_TRACE_PORT;
const loadAgents = argValue('--load-agents') ?? process.env.DEVSERVER_LOAD_AGENTS;
const loadQueues = argValue('--load-queues') ?? process.env.DEVSERVER_LOAD_QUEUES;
const tlsCert = argValue('--tls-cert') ?? process.env.DEVSERVER_TLS_CERT;
const tlsKey = argValue('--tls-key') ?? process.env.DEVSERVER_TLS_KEY;

const dev = createDevServer({
  port,
  host,
  quiet: process.argv.includes('--quiet'),
  accessTtlMs: accessTtl ? Number(accessTtl) * 1000 : undefined,
  sipServer: argValue('--sip-server') ?? process.env.DEVSERVER_SIP_SERVER,
  sipDomain: argValue('--sip-domain') ?? process.env.DEVSERVER_SIP_DOMAIN,
  tls: tlsCert && tlsKey ? { cert: readFileSync(tlsCert), key: readFileSync(tlsKey) } : undefined,
  ssoHub: argValue('--sso-hub') ?? process.env.DEVSERVER_SSO_HUB,
  ssoDiscoveryServer: argValue('--sso-discovery-server') ?? process.env.DEVSERVER_SSO_DISCOVERY_SERVER,
  sipTracePort: traceArg ? Number(traceArg) : undefined,
  supervisorLoad: loadAgents ? { agents: loadAgents, queues: loadQueues ?? 20 } : undefined,
  stateFile: argValue('--state-file') ?? process.env.DEVSERVER_STATE_FILE,
});

await dev.start();
console.log(`[devserver] ouvindo em ${dev.url} (hub ${dev.hubUrl})`);
console.log(`[devserver] usuários de demonstração (senha ${DEMO_PASSWORD}):`);
for (const u of USERS.filter((x) => x.status === 'active')) {
  const notes = [u.role, u.sip ? `ramal ${u.sip.extension}` : null, u.twoFactor ? 'código por e-mail (mostrado aqui)' : null]
    .filter(Boolean)
    .join(', ');
  console.log(`[devserver]   ${u.email}  (${notes})`);
}

const stop = async () => {
  await dev.close();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
