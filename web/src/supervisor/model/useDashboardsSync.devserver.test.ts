/**
 * The dashboards document's synchronisation with the real REST client against the stand-in server.
 */
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import { signInDemo, startDevserver, type Devserver } from '../../test/devserver';
import { installHostStub } from '../../test/hostStub';
import type { DashboardsModel } from './dashboardModel';
import { defaultDashboardsModel } from './readyDashboards';
import { dashboardsUserKey, useDashboardsStore } from './dashboardsStore';
import { startDashboardsSync } from './useDashboardsSync';

const CARLOS = 'carlos.pereira@demo.quilmo.test';
const PATH = '/api/v1/portal/supervisor/dashboards';

interface Write {
  received_at: string;
  finished_at: string | null;
  model: DashboardsModel;
}

let dev: Devserver;
let key: string;
let stops: Array<() => void> = [];

const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));
async function until(what: string, check: () => boolean | Promise<boolean>, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await wait(20);
  }
}
const writes = async () =>
  (await dev.control<{ dashboard_writes: Write[] }>('/supervisor', undefined, 'GET')).dashboard_writes;
const reads = async () => (await dev.control<unknown[]>(`/requests?path=${PATH}`, undefined, 'GET')).length;
const stored = () => useDashboardsStore.getState().byUser[key];
const named = (name: string): DashboardsModel => {
  const model = defaultDashboardsModel();
  model.dashboards[0].name = name;
  return model;
};
const rename = (name: string) => {
  const copy = JSON.parse(JSON.stringify(stored())) as DashboardsModel;
  copy.dashboards[0].name = name;
  useDashboardsStore.getState().save(key, copy);
};
const run = () => {
  const stop = startDashboardsSync(key);
  stops.push(stop);
  return () => {
    stops = stops.filter((s) => s !== stop);
    stop();
  };
};

beforeAll(async () => {
  dev = await startDevserver();
});
afterAll(() => dev.stop());

beforeEach(async () => {
  await dev.control('/reset');
  installHostStub();
  const session = await signInDemo(dev, CARLOS);
  useSessionStore.setState({ apiBaseUrl: dev.url, accessToken: session.token, userEmail: CARLOS });
  key = dashboardsUserKey(dev.url, CARLOS);
  useDashboardsStore.setState({ byUser: { [key]: defaultDashboardsModel() }, unsaved: {} });
});

afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
});

describe('dashboards synchronisation against the stand-in', () => {
  it('takes a valid server copy over an untouched local default', async () => {
    const info = vi.spyOn(appLog, 'info');
    await dev.control('/supervisor/dashboards', { model: named('Do servidor') });
    run();
    await until('the server copy', () => stored().dashboards[0].name === 'Do servidor');
    expect(info).toHaveBeenCalledWith('dashboard_loaded_from_server', { tabs: 4 });
    await wait(1700);
    expect(await writes()).toHaveLength(0);
  });

  it('writes the local copy when an edit came while the read was in flight', async () => {
    await dev.control('/supervisor/dashboards', { model: named('Do servidor') });
    await dev.control('/fault', { path: PATH, method: 'GET', delay_ms: 300 });
    run();
    rename('Minha edição');
    await until('the write', async () => (await writes()).length === 1);
    expect((await writes())[0].model.dashboards[0].name).toBe('Minha edição');
    expect(stored().dashboards[0].name).toBe('Minha edição');
  });

  it('writes a burst once, 1.5 s after its last change, and an undone change never', async () => {
    await dev.control('/supervisor/dashboards', { model: named('Base') });
    run();
    await until('the server copy', () => stored().dashboards[0].name === 'Base');
    rename('Um');
    await wait(500);
    rename('Dois');
    await wait(1200);
    expect(await writes()).toHaveLength(0);
    await until('the write', async () => (await writes()).length === 1);
    expect((await writes())[0].model.dashboards[0].name).toBe('Dois');

    rename('Três');
    rename('Dois');
    await wait(1800);
    expect(await writes()).toHaveLength(1);
    expect(useDashboardsStore.getState().unsaved[key]).toBeUndefined();
  });

  it('stops the run on a 404: nothing is read again or written', async () => {
    await dev.control('/fault', { path: PATH, method: 'GET', status: 404 });
    run();
    await until('the read', async () => (await reads()) === 1);
    rename('Local');
    await wait(1800);
    expect(await reads()).toBe(1);
  });

  it('delivers an edit whose flush at unmount was refused, at the next mount', async () => {
    await dev.control('/supervisor/dashboards', { model: named('Antigo') });
    const stop = run();
    await until('the server copy', () => stored().dashboards[0].name === 'Antigo');
    await dev.control('/fault', { path: PATH, method: 'PUT', status: 500 });
    rename('Não perder');
    stop();
    await until('the refused flush', async () => (await reads()) === 2);
    expect(useDashboardsStore.getState().unsaved[key]).toBe(true);

    run();
    await until('the second write', async () => (await writes()).length === 1);
    expect((await writes())[0].model.dashboards[0].name).toBe('Não perder');
    expect(stored().dashboards[0].name).toBe('Não perder');
    await until('the mark cleared', () => !useDashboardsStore.getState().unsaved[key]);
  });

  it('never runs two writes at once; the change made meanwhile is written after', async () => {
    await dev.control('/supervisor/dashboards', { model: named('Base'), write_delay_ms: 2000 });
    run();
    await until('the server copy', () => stored().dashboards[0].name === 'Base');
    rename('Primeira');
    await until('the first write', async () => (await writes()).length === 1);
    rename('Segunda');
    await until(
      'the second write done',
      async () => {
        const list = await writes();
        return list.length === 2 && list[1].finished_at != null;
      },
      8000,
    );
    const [first, second] = await writes();
    expect(Date.parse(second.received_at)).toBeGreaterThanOrEqual(Date.parse(first.finished_at ?? ''));
    expect(second.model.dashboards[0].name).toBe('Segunda');
  }, 12_000);
});
