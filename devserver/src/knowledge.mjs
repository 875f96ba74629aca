// The knowledge bases each user may ask and the answers they give: a small seeded table of passages, matched
// by keyword against the question and narrowed to the bases asked. Every question is kept for the tests.
import { HttpError, ok } from './http.mjs';
import { authenticate } from './rest.mjs';

const BASES = [
  { id: 3, name: 'Produtos e entregas', ready: true, sources_count: 12, description: 'Prazos, fretes e trocas' },
  { id: 5, name: 'Regras de atendimento', ready: true, sources_count: 1, description: '' },
  { id: 9, name: 'Novidades de janeiro', ready: false, sources_count: 0, description: '' },
  { id: 11, name: 'Manual do supervisor', ready: true, sources_count: 4, description: 'Escalas e metas' },
];

// Who may ask which bases; a user missing here has none.
const ALLOWED = {
  'u-ana': [3, 5, 9],
  'u-carlos': [11],
  'u-marcos': [3],
  'u-fernanda': [5],
};

const PASSAGES = [
  {
    base: 3,
    keywords: ['entrega', 'prazo', 'frete'],
    answer: 'O prazo de entrega é de 3 a 7 dias úteis após a confirmação do pagamento.\nPara capitais, até 3 dias úteis.',
    sources: [
      { source_id: 301, title: 'Política de entregas', kind: 'document', page_start: 3, page_end: 7 },
      { source_id: 302, title: 'Prazos no site', url: 'https://ajuda.quilmo.test/entregas', kind: 'website' },
      { source_id: 303, title: 'Página antiga de fretes', kind: 'website' },
      { source_id: 304, title: 'Atalho da intranet', url: 'javascript:alert(document.cookie)', kind: 'website' },
    ],
  },
  {
    base: 3,
    keywords: ['troca', 'devolução', 'devolucao'],
    answer: 'Trocas são aceitas em até 30 dias, com a nota fiscal.',
    sources: [{ source_id: 305, kind: 'document', page_start: 12, page_end: 12 }],
  },
  {
    base: 5,
    keywords: ['protocolo', 'cordialidade', 'saudação', 'saudacao'],
    answer: 'Informe o número do protocolo ao cliente antes de encerrar a chamada.',
    sources: [{ source_id: 501, title: 'Roteiro de atendimento', kind: 'document', page_start: 2 }],
  },
  {
    base: 11,
    keywords: ['escala', 'meta'],
    answer: 'As metas de nível de serviço são revistas toda segunda-feira.',
    sources: [{ source_id: 1101, title: 'Metas da equipe', kind: 'document' }],
  },
];

const NOT_FOUND_TEXT = 'Não encontrei essa informação nas bases consultadas.';

class Knowledge {
  constructor(state) {
    this.state = state;
    this.reset();
    state.onReset(() => this.reset());
  }

  reset() {
    this.allowed = new Map(Object.entries(ALLOWED).map(([k, v]) => [k, [...v]]));
    this.bases = new Map(BASES.map((b) => [b.id, { ...b }]));
    this.asked = [];
    this.tenantsOff = new Set();
  }

  basesOf(userId) {
    return (this.allowed.get(userId) ?? []).map((id) => this.bases.get(id)).filter(Boolean);
  }

  answer(userId, question, baseIds) {
    const mine = this.basesOf(userId);
    if (mine.length === 0) throw new HttpError(403, 'KB_NO_ACCESS', 'No knowledge base for this user');
    const wanted = baseIds.length ? mine.filter((b) => baseIds.includes(b.id)) : mine;
    if (baseIds.length && wanted.length !== baseIds.length) {
      throw new HttpError(403, 'KB_NO_ACCESS', 'A base asked is not allowed to this user');
    }
    const ready = wanted.filter((b) => b.ready);
    if (ready.length === 0) throw new HttpError(422, 'KB_NO_BASES', 'No ready base to ask');
    const text = question.toLowerCase();
    const hit = PASSAGES.find((p) => ready.some((b) => b.id === p.base) && p.keywords.some((k) => text.includes(k)));
    if (!hit) return { answer: NOT_FOUND_TEXT, found: false, sources: [] };
    const baseName = this.bases.get(hit.base)?.name ?? '';
    return { answer: hit.answer, found: true, sources: hit.sources.map((s) => ({ ...s, base_name: baseName })) };
  }
}

export function installKnowledge({ state, rest, control }) {
  const kb = new Knowledge(state);

  const knowledgeOn = (session) =>
    state.tenant(session.tenantId)?.features?.knowledge === true && !kb.tenantsOff.has(session.tenantId);

  rest.add('GET', '/knowledge/bases/mine', ({ req, res }) => {
    const { user, session } = authenticate(state, req);
    if (!knowledgeOn(session)) throw new HttpError(403, 'KB_FEATURE_OFF', 'Knowledge is off for this tenant');
    ok(res, kb.basesOf(user.id));
  });

  rest.add('POST', '/knowledge/ask', ({ req, res, body }) => {
    const { user, session } = authenticate(state, req);
    if (!knowledgeOn(session)) throw new HttpError(403, 'KB_FEATURE_OFF', 'Knowledge is off for this tenant');
    const question = typeof body?.question === 'string' ? body.question.trim() : '';
    if (question.length < 1 || question.length > 1000) {
      throw new HttpError(422, 'VALIDATION_ERROR', 'question must have 1 to 1000 characters', [
        { field: 'question', message: '1 to 1000 characters' },
      ]);
    }
    const history = Array.isArray(body?.history) ? body.history : [];
    if (history.length > 6 || history.some((h) => typeof h?.content !== 'string' || h.content.length > 3000)) {
      throw new HttpError(422, 'VALIDATION_ERROR', 'history holds at most 6 items of 3000 characters');
    }
    const baseIds = Array.isArray(body?.base_ids) ? body.base_ids.filter((id) => Number.isInteger(id)) : [];
    const data = kb.answer(user.id, question, baseIds);
    kb.asked.push({
      user: user.email,
      question,
      base_ids: baseIds,
      history,
      linked_id: typeof body?.linked_id === 'string' ? body.linked_id : null,
      client: body?.client ?? null,
    });
    ok(res, data);
  });

  // {to, base_ids}: the bases the user may ask from now on (ids of the seeded bases).
  control.add('POST', '/knowledge/bases', ({ res, body }) => {
    const user = state.userByRef(body?.to);
    if (!user) throw new HttpError(404, 'NOT_FOUND', `Unknown user ${body?.to ?? ''}`);
    const ids = Array.isArray(body.base_ids) ? body.base_ids.filter((id) => kb.bases.has(id)) : [];
    kb.allowed.set(user.id, ids);
    ok(res, kb.basesOf(user.id));
  });

  // {id, ready}: a base gains or loses its indexed content.
  control.add('POST', '/knowledge/base', ({ res, body }) => {
    const base = kb.bases.get(body?.id);
    if (!base) throw new HttpError(404, 'NOT_FOUND', `Unknown base ${body?.id ?? ''}`);
    if (typeof body.ready === 'boolean') base.ready = body.ready;
    ok(res, base);
  });

  // {tenant_id, enabled}: the tenant's knowledge feature as this server answers it (until the next reset).
  control.add('POST', '/knowledge/tenant', ({ res, body }) => {
    const id = String(body?.tenant_id ?? '');
    if (!state.tenant(id)) throw new HttpError(404, 'NOT_FOUND', `Unknown tenant ${id}`);
    if (body.enabled === false) kb.tenantsOff.add(id);
    else kb.tenantsOff.delete(id);
    ok(res, { tenant_id: id, enabled: !kb.tenantsOff.has(id) });
  });

  control.add('GET', '/knowledge/asked', ({ res }) => ok(res, kb.asked));

  return kb;
}
