// Results of a generated ledger of 50,000 lines in the query and summary pages: the grid
// shows every row without laying all of them out; its header stands over its columns, the
// last row and the totals hold the engine's values, a marked row stays marked, and the
// export still holds every row.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const s = require('./pages_support.js');

const buildDir = process.env.QZ_BUILD_DIR || path.join(__dirname, '..', '..', 'build');
const YEAR = '2014';
const WHERE = `from B_CYFKB where LB5='${YEAR}' and KM1='应付'`;
const AMOUNTS = ['HTJE', 'JSJE', 'SNYE', 'XZYFK', 'XZFK', 'QMYE', 'SFJE'];
let folder, engine, program, browser;

// The values of one statement of the engine, one line a row, fields split at "|".
function isql(sql) {
  const script = path.join(folder, 'q.sql');
  fs.writeFileSync(script, new TextEncoder().encode(`set heading off;\n${sql};\n`));
  const bytes = execFileSync('iconv', ['-f', 'UTF-8', '-t', 'GBK', script]);
  fs.writeFileSync(script, bytes);
  const out = execFileSync('isql-fb', ['-q', '-u', 'SYSDBA', path.join(folder, 'qz.fdb'), '-i', script]);
  return new TextDecoder('gbk').decode(out).split('\n').map((l) => l.trim()).filter(Boolean)
    .map((l) => l.split('|'));
}

// An amount as the grid shows it: blank when zero, else grouped by thousands.
function shown(text) {
  if (Number(text) === 0) return '\u00a0';
  const [whole, decimals] = Number(text).toFixed(2).split('.');
  return whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',') + '.' + decimals;
}

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-grid-'));
  execFileSync(path.join(buildDir, 'qz-bench'), ['--folder', folder, '--lines', '50000', '--only', 'none'],
    { stdio: 'ignore' });
  // The engine's own answers, read before the program holds the database.
  const sums = AMOUNTS.map((a) => `coalesce(cast(sum(${a}) as varchar(40)),'0')`).join("||'|'||");
  const lines = Number(isql(`select count(*) ${WHERE}`)[0][0]);
  engine = {
    lines,
    sums: isql(`select ${sums} ${WHERE}`)[0],
    last: isql(`select lb6||'|'||lb9||'|'||coalesce(cast(HTJE as varchar(40)),'0') ${WHERE}` +
               ` order by lb6,lb9,dm rows ${lines} to ${lines}`)[0],
    payees: Number(isql(`select count(distinct lb9) ${WHERE}`)[0][0]),
    lastPayee: isql(`select max(lb9) ${WHERE}`)[0][0],
  };
  program = await s.startProgram({ folder });
  browser = await s.startBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});

// Runs a criteria page with the year, every month and the given choices; the result frame.
async function run(page, menu, choices = {}) {
  let mid = await s.openMenu(page, menu);
  await mid.selectOption('select[name=LB5]', YEAR);
  await mid.selectOption('select[name=LB6]', '');
  for (const [name, value] of Object.entries(choices)) await mid.selectOption(`select[name=${name}]`, value);
  mid = await s.clickAndLoad(page, 'input[name=btnQuery]');
  await mid.waitForSelector('#child tr[ln="0"]');
  return mid;
}

// Left and right edges of the header cells and of the first shown row's cells.
function edges(mid) {
  return mid.evaluate(() => {
    const head = document.querySelector('.gridHead tr').cells;
    const row = document.querySelector('#child tr[ln]').cells;
    const sides = (cells) => Array.from(cells, (c) => {
      const r = c.getBoundingClientRect();
      return [Math.round(r.left), Math.round(r.right)];
    });
    return { head: sides(head), row: sides(row) };
  });
}

// Scrolls the body to its end and answers the cell texts of the last row.
async function lastRow(mid, rows) {
  await mid.evaluate(() => { const c = document.getElementById('child'); c.scrollTop = c.scrollHeight; });
  const row = await mid.waitForSelector(`#child tr[ln="${rows - 1}"]`);
  return row.evaluate((tr) => Array.from(tr.cells, (c) => c.textContent));
}

test('the query of a year shows every line a screen at a time, with the engine\'s values', async () => {
  const page = await s.openSession(browser, program.url);
  const mid = await run(page, '付款收款查询');
  assert.equal(await mid.getAttribute('#rowCount', 'data-rows'), String(engine.lines));
  assert.ok(await mid.$$eval('#child tr[ln]', (rows) => rows.length) < 1000, 'only the rows in view are laid out');

  const { head, row } = await edges(mid);
  assert.deepEqual(head, row);

  // A marked row stays marked when it is drawn again after scrolling away.
  await mid.click('#child tr[ln="2"] td');
  const last = await lastRow(mid, engine.lines);
  assert.equal(last[0].trim(), String(engine.lines));
  assert.deepEqual([last[2].trim(), last[6].trim(), last[14]], [engine.last[0], engine.last[1], shown(engine.last[2])]);
  await mid.evaluate(() => { document.getElementById('child').scrollTop = 0; });
  const marked = await mid.waitForSelector('#child tr[ln="2"]');
  assert.equal(await marked.evaluate((tr) => tr.style.backgroundColor), 'rgb(255, 247, 148)');

  const totals = await mid.$$eval('.gridFoot td', (cells) => cells.map((c) => c.textContent));
  assert.deepEqual([14, 15, 16, 17, 18, 19, 22].map((i) => totals[i]), engine.sums.map(shown));

  // The export is the whole result, as before.
  const exported = path.join(folder, '1.htm');
  fs.rmSync(exported, { force: true });
  await mid.click('input[name=btnExport]');
  await s.workDone(mid);
  const text = fs.readFileSync(exported).toString('latin1');
  assert.equal(text.split("<TR style='HEIGHT: 23.25pt").length - 1, engine.lines);
  await page.close();
});

test('the summary by counterparty of a year reaches its last group', async () => {
  const page = await s.openSession(browser, program.url);
  const mid = await run(page, '付款收款汇总', { HZTJ: 'LB9' });
  assert.equal(await mid.getAttribute('#rowCount', 'data-rows'), String(engine.payees));
  const { head, row } = await edges(mid);
  assert.deepEqual(head, row);
  const last = await lastRow(mid, engine.payees);
  assert.equal(last[1], '\u00a0' + engine.lastPayee);
  const totals = await mid.$$eval('.gridFoot td', (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(totals.slice(2), engine.sums.map(shown));
  await page.close();
});
