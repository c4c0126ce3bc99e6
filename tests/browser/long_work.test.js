// Long work beside the pages: a carry-forward over a generated ledger shows its progress
// while the page stays usable, refuses a second start while it runs, and carries exactly
// the engine's closing balances.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const qz = require('./lib/qz.js');
const s = require('./pages_support.js');

const bench = path.join(qz.buildDir, 'qz-bench');
let folder, program, browser, page;

before(async () => {
  // A ledger of 240,000 lines over 2013-2015 (about 80,000 groups to carry into 2016): the
  // carry-forward lasts long enough to be watched while it runs.
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-long-work-'));
  execFileSync(bench, ['--folder', folder, '--lines', '240000', '--counterparties', '400',
    '--generate-only'], { stdio: 'ignore' });
  for (const name of fs.readdirSync(path.join(qz.repo, 'program'))) {
    const from = path.join(qz.repo, 'program', name);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(folder, name));
  }
  program = await s.startProgram({ folder });
  browser = await s.startBrowser();
  page = await s.openSession(browser, program.url);
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('a carry-forward shows its progress, leaves the pages usable and carries the balances', async () => {
  const mid = await s.openMenu(page, '跨年余额转入');
  await mid.selectOption('select[name=LB5]', '2016');
  await mid.click('input[name=btnKn]');

  // The box shows the work as the program reports it while it runs.
  await mid.waitForSelector('#progressTitle:text-is("跨年余额转入")');
  assert.equal(await mid.textContent('#progressPhase'), '正在汇总上一年的期末余额并写入新年份的期初数据');
  assert.match(await mid.textContent('#progressText'), /^已用时 \d+ 秒$/);

  // Meanwhile other calls are answered: the page draws a list...
  const years = await mid.evaluate(() => {
    external.userBeans('', 'LB', 'option2', '5');
    return Array.from(document.querySelectorAll('#lb5Div option')).map((o) => o.value);
  });
  assert.ok(years.includes('2016'), years.join());
  // ...but a second start of the same work is refused with a message.
  await mid.selectOption('select[name=LB5]', '2016');
  await mid.click('input[name=btnKn]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '跨年余额转入正在进行，请等它完成后再试。' });
  assert.notEqual(await mid.$('#progressBox'), null, 'the work had ended before the checks');

  await mid.waitForSelector('#progressBox', { state: 'detached', timeout: 120000 });
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '跨年数据转入成功，请查询“00”月份数据。' });

  await browser.close();
  browser = null;
  await program.stop();
  program = null;
  const check = JSON.parse(execFileSync(bench, ['--folder', folder, '--carry-check', '2016']));
  assert.ok(check.groups > 10000, JSON.stringify(check));
  assert.equal(check.opening, check.groups);
  assert.equal(check.openingTotal, check.groupTotal);
  assert.equal(check.differingCounterparties, 0);
});
