// The log page (操作日志): admin's alone, newest first, narrowed by its filters, paged when
// the record is long.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const s = require('./pages_support.js');

let program, browser;

before(async () => {
  program = await s.startProgram();
  browser = await s.startBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
});

// Adds the names to list `n` on its page through the page's own call, one change each.
async function addNames(page, n, names) {
  const mid = await s.openPage(page, `lb${n}.htm`);
  return mid.evaluate(([list, all]) => all.filter((name) => {
    document.getElementsByName('LB2')[0].value = name;
    return external.userBeans(`lb${list}.htm`, 'LB', 'add', list);
  }).length, [n, names]);
}

// The shown rows of the log grid, each as its cells' texts (row number first).
async function shownRows(mid) {
  await mid.waitForSelector('#main #child');
  return mid.$$eval('#child tr[ln]', (rows) => rows.map((tr) =>
    Array.from(tr.cells, (td) => td.textContent.trim())));
}

async function query(mid, filters) {
  await mid.fill('input[name=CZRQ1]', filters.from || '');
  await mid.fill('input[name=CZRQ2]', filters.to || '');
  await mid.fill('input[name=CZDM]', filters.key || '');
  await mid.selectOption('select[name=CZYH]', filters.user || '');
  await mid.selectOption('select[name=CZLX]', filters.action || '');
  await mid.evaluate(() => { document.getElementById('main').innerHTML = ''; });
  await mid.click('input[name=btnLog]');
}

test('a bookkeeper has no log menu and is refused the page', async () => {
  const page = await s.openSession(browser, program.url);
  assert.equal(await addNames(page, 1, ['甲类']), 1);
  const menu = s.frame(page, 'MenuFrame');
  assert.equal(await menu.isVisible('p:text-is("操作日志")'), false);
  const mid = await s.openPage(page, 'qz_log.htm');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '只有管理员admin可以查看操作日志。' });
  assert.equal(await mid.isVisible('form[name=form2]'), false);
  await page.close();
});

test('admin lists the changes newest first and narrows them by date, user, action and key', async () => {
  const page = await s.openSession(browser, program.url, 'admin', 'admin');
  assert.equal(await addNames(page, 2, ['乙类']), 1);
  const mid = await s.openMenu(page, '操作日志');
  const today = await mid.evaluate(() => {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  });

  await query(mid, {});
  const rows = await shownRows(mid);
  assert.equal(rows.length, 2);
  // Row number, time, user, workstation, action, key, before, after.
  assert.deepEqual(rows.map((r) => [r[2], r[4], r[5], r[6], r[7]]), [
    ['admin', '增加类别', 'LB2/乙类', '', 'LB=乙类'],
    ['qz', '增加类别', 'LB1/甲类', '', 'LB=甲类'],
  ]);
  assert.match(rows[0][1], new RegExp(`^${today} \\d\\d:\\d\\d:\\d\\d$`));

  const cases = [
    [{ user: 'qz' }, ['LB1/甲类']],
    [{ key: 'LB2/' }, ['LB2/乙类']],
    [{ action: 'LIST_ADD', from: today, to: today }, ['LB2/乙类', 'LB1/甲类']],
    [{ action: 'ADD' }, []],
    [{ to: '2000-01-01' }, []],
  ];
  for (const [filters, keys] of cases) {
    await query(mid, filters);
    assert.deepEqual((await shownRows(mid)).map((r) => r[5]), keys, JSON.stringify(filters));
  }

  await query(mid, { from: '2024/01/01' });
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '日期要写成 年-月-日，例如 2024-03-01。' });
  await page.close();
});

test('a long record is shown as a paged grid, newest first to the oldest', async () => {
  const page = await s.openSession(browser, program.url, 'admin', 'admin');
  const names = Array.from({ length: 520 }, (_, i) => `名称${i}`);
  assert.equal(await addNames(page, 3, names), names.length);
  const mid = await s.openMenu(page, '操作日志');
  await query(mid, { key: 'LB3/' });
  await mid.waitForSelector('#rowCount');
  assert.equal(await mid.getAttribute('#rowCount', 'data-rows'), '520');
  await mid.waitForSelector('#child tr[ln="0"]');
  assert.equal((await shownRows(mid))[0][5], 'LB3/名称519');
  await mid.$eval('#child', (body) => { body.scrollTop = body.scrollHeight; });
  await mid.waitForSelector('#child tr[ln="519"]');
  const last = await mid.$eval('#child tr[ln="519"]', (tr) => tr.cells[5].textContent.trim());
  assert.equal(last, 'LB3/名称0');
  await page.close();
});
