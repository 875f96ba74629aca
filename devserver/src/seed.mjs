// Demo data the stand-in server starts with (and returns to on reset). Everything lives in memory.

export const DEMO_PASSWORD = 'Quilmo@2024';

export const TENANT = {
  id: 't-atlantico',
  name: 'Atlântico Atendimento',
  features: { knowledge: true, wfm: true, teams: true, reports: true },
};

export const OTHER_TENANT = {
  id: 't-horizonte',
  name: 'Horizonte Cobranças',
  features: { knowledge: false, wfm: false },
};

const AGENT_FEATURES = ['softphone', 'call_history', 'voicemail', 'chat', 'contacts', 'agent', 'settings'];
const SUPERVISOR_FEATURES = ['softphone', 'call_history', 'voicemail', 'chat', 'contacts', 'supervisor', 'settings'];

const tenantContext = (tenant) => ({ type: 'tenant', tenant_id: tenant.id, name: tenant.name });

/**
 * Users of the demo. `sip` is the extension's account on the SIP server (sip/); its password
 * is what the SIP registrar checks and what the profile call hands out wrapped.
 */
export const USERS = [
  {
    id: 'u-ana',
    email: 'ana.souza@demo.quilmo.test',
    name: 'Ana Souza',
    role: 'agent',
    status: 'active',
    twoFactor: false,
    contexts: [tenantContext(TENANT)],
    features: AGENT_FEATURES,
    agentNumber: '2001',
    quilmoApps: ['desktop', 'teams'],
    updateChannel: 'stable',
    department: 'Atendimento',
    sip: { extension: '1001', username: '1001', password: 'sip-1001-Vx7q' },
  },
  {
    id: 'u-carlos',
    email: 'carlos.pereira@demo.quilmo.test',
    name: 'Carlos Pereira',
    role: 'supervisor',
    status: 'active',
    twoFactor: false,
    contexts: [tenantContext(TENANT)],
    features: SUPERVISOR_FEATURES,
    agentNumber: null,
    quilmoApps: ['desktop'],
    updateChannel: 'beta',
    department: 'Supervisão',
    sip: { extension: '1002', username: '1002', password: 'sip-1002-Kd3m' },
  },
  {
    id: 'u-beatriz',
    email: 'beatriz.lima@demo.quilmo.test',
    name: 'Beatriz Lima',
    role: 'agent',
    status: 'active',
    twoFactor: true,
    contexts: [tenantContext(TENANT)],
    features: AGENT_FEATURES,
    agentNumber: '2003',
    quilmoApps: ['desktop'],
    updateChannel: 'stable',
    department: 'Atendimento',
    sip: { extension: '1003', username: '1003', password: 'sip-1003-Pw8z' },
  },
  {
    id: 'u-rafael',
    email: 'rafael.costa@demo.quilmo.test',
    name: 'Rafael Costa',
    role: 'agent',
    status: 'active',
    twoFactor: false,
    // Several contexts: the sign-in asks for a choice, and the platform one comes first.
    contexts: [{ type: 'platform', tenant_id: null, name: 'Plataforma' }, tenantContext(TENANT), tenantContext(OTHER_TENANT)],
    features: AGENT_FEATURES,
    agentNumber: '2004',
    quilmoApps: ['desktop'],
    updateChannel: 'stable',
    department: 'Retenção',
    sip: { extension: '1004', username: '1004', password: 'sip-1004-Hs2n' },
  },
  {
    id: 'u-juliana',
    email: 'juliana.alves@demo.quilmo.test',
    name: 'Juliana Alves',
    role: 'admin',
    status: 'active',
    twoFactor: false,
    contexts: [{ type: 'platform', tenant_id: null, name: 'Plataforma' }],
    features: ['settings'],
    agentNumber: null,
    quilmoApps: [],
    updateChannel: 'stable',
    department: 'TI',
    sip: null,
  },
  {
    id: 'u-marcos',
    email: 'marcos.rocha@demo.quilmo.test',
    name: 'Marcos Rocha',
    role: 'agent',
    status: 'locked',
    twoFactor: false,
    contexts: [tenantContext(TENANT)],
    features: AGENT_FEATURES,
    agentNumber: '2005',
    quilmoApps: ['desktop'],
    updateChannel: 'stable',
    department: 'Atendimento',
    sip: { extension: '1005', username: '1005', password: 'sip-1005-Tr6c' },
  },
  {
    id: 'u-fernanda',
    email: 'fernanda.dias@demo.quilmo.test',
    name: 'Fernanda Dias',
    role: 'agent',
    status: 'disabled',
    twoFactor: false,
    contexts: [tenantContext(TENANT)],
    features: AGENT_FEATURES,
    agentNumber: '2006',
    quilmoApps: ['desktop'],
    updateChannel: 'stable',
    department: 'Atendimento',
    sip: { extension: '1006', username: '1006', password: 'sip-1006-Lm4b' },
  },
];

/** SIP accounts that belong to no app user: far ends for call tests (a customer line, a colleague's desk phone). */
export const EXTRA_SIP_ACCOUNTS = [
  { extension: '1090', username: '1090', password: 'sip-1090-Qa1x', name: 'Linha de teste A' },
  { extension: '1091', username: '1091', password: 'sip-1091-Qb2y', name: 'Linha de teste B' },
  { extension: '1092', username: '1092', password: 'sip-1092-Qc3z', name: 'Linha de teste C' },
];

export function sipAccounts() {
  return [
    ...USERS.filter((u) => u.sip).map((u) => ({ ...u.sip, name: u.name })),
    ...EXTRA_SIP_ACCOUNTS,
  ];
}

/** Directory contacts of the tenant (the profile users plus a few colleagues without the app). */
export function seedContacts() {
  const fromUsers = USERS.filter((u) => u.sip && u.status === 'active').map((u, i) => ({
    id: 100 + i,
    display_name: u.name,
    extension_number: u.sip.extension,
    department_name: u.department,
    email: u.email,
  }));
  return [
    ...fromUsers,
    { id: 120, display_name: 'Paulo Mendes', extension_number: '1010', department_name: 'Financeiro', email: 'paulo.mendes@demo.quilmo.test' },
    { id: 121, display_name: 'Luciana Ferreira', extension_number: '1011', department_name: 'Recursos Humanos', email: 'luciana.ferreira@demo.quilmo.test' },
    { id: 122, display_name: 'Thiago Ribeiro', extension_number: '1012', department_name: '', email: 'thiago.ribeiro@demo.quilmo.test' },
    { id: 123, display_name: 'Recepção', extension_number: '1090', department_name: 'Administrativo', email: '' },
  ];
}

/** Raw presence states as the telephony side reports them. */
export function seedPresence() {
  return {
    '1001': 'idle',
    '1002': 'idle',
    '1003': 'unavailable',
    '1004': 'inuse',
    '1010': 'idle',
    '1011': 'dnd',
    '1012': 'unavailable',
    '1090': 'idle',
  };
}

function isoMinutesAgo(now, minutes) {
  return new Date(now - minutes * 60_000).toISOString();
}

/** A few recent calls per extension, as the history answer reports them. */
export function seedCallHistory(now) {
  const calls = [];
  let id = 5000;
  const add = (extension, entry) => {
    id += 1;
    calls.push({ id, extension, ...entry });
  };
  for (const ext of ['1001', '1002', '1003', '1004']) {
    add(ext, {
      started_at: isoMinutesAgo(now, 240),
      status: 'missed',
      direction: 'inbound',
      remote_number: '21998877665',
      remote_name: 'João Carvalho',
      via_kind: 'queue',
      via_name: 'Vendas',
      via_number: '8002',
      talk_seconds: 0,
    });
    add(ext, {
      started_at: isoMinutesAgo(now, 90),
      status: 'answered',
      direction: 'outbound',
      remote_number: '1010',
      remote_name: 'Paulo Mendes',
      remote_extension_number: '1010',
      talk_seconds: 62,
    });
    add(ext, {
      started_at: isoMinutesAgo(now, 35),
      status: 'answered',
      direction: 'inbound',
      remote_number: '11987654321',
      remote_name: 'Mariana Gomes',
      via_kind: 'queue',
      via_name: 'Suporte',
      via_number: '8001',
      talk_seconds: 184,
    });
  }
  // A queue call another agent took while it rang here too.
  add('1001', {
    started_at: isoMinutesAgo(now, 150),
    status: 'answered_elsewhere',
    direction: 'inbound',
    remote_number: '11955554444',
    remote_name: 'Renata Duarte',
    via_kind: 'queue',
    via_name: 'Suporte',
    via_number: '8001',
    talk_seconds: 0,
  });
  return calls;
}

/** Two messages in Ana's box; `seconds` is the length of the audio made for each (the duration is read from it). */
export function seedVoicemail(now) {
  return [
    {
      id: 700,
      extension: '1001',
      caller_name: 'Mariana Gomes',
      caller_number: '11987654321',
      received_at: isoMinutesAgo(now, 50),
      seconds: 21,
      is_read: false,
      is_urgent: true,
    },
    {
      id: 701,
      extension: '1001',
      caller_name: 'Paulo Mendes',
      caller_number: '1010',
      received_at: isoMinutesAgo(now, 600),
      seconds: 9,
      is_read: true,
      is_urgent: false,
    },
  ];
}

export const PASSWORD_POLICY = {
  min_length: 8,
  require_uppercase: true,
  require_lowercase: true,
  require_number: true,
  require_special: false,
};
