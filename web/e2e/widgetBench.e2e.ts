import { expect, test } from '@playwright/test';
import { signInSupervisor } from './supervisorSupport';

// The widget bench over the signed-in supervisor's dashboard data.
test('the bench draws the card at the size of the address and names a type it lacks', async ({
  page,
  request,
}) => {
  await request.post(`http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}/__control/reset`);
  await signInSupervisor(page, request, '/dev/bench?type=nonexistent&w=420&h=240');
  const card = page.getByTestId('bench-card');
  await expect(card).toContainText('Nenhuma vista registrada para o tipo “nonexistent”.');
  const box = (await card.boundingBox())!;
  expect([Math.round(box.width), Math.round(box.height)]).toEqual([420, 240]);
  await expect(page.getByTestId('bench-widget')).toContainText('"type":"nonexistent"');
});
