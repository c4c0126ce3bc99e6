// Exports and statements reach the spreadsheet opener as files of the program folder;
// when no opener can be started, the page says so.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const s = require('./pages_support.js');

const PAYEE = '华东建材公司';
let scratch, record, browser;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-opener-'));
  record = path.join(scratch, 'opened.txt');
  // The opener keeps a copy of the file, then records the path it was given (the record
  // comes last, so a test that sees it also sees the copy).
  const opener = path.join(scratch, 'open.sh');
  fs.writeFileSync(opener,
    `#!/bin/sh\ncp "$1" '${scratch}/copy'\nprintf '%s\\n' "$1" > '${record}.part'\nmv '${record}.part' '${record}'\n`);
  fs.chmodSync(opener, 0o755);
  browser = await s.startBrowser();
});

after(async () => {
  if (browser) await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Adds a payee and one payables line of 2026-03 of 1234.5.
async function enterLine(page) {
  let mid = await s.openPage(page, 'lb9.htm');
  await mid.fill('input[name=LB2]', PAYEE);
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  await s.takeAlert(mid);
  mid = await s.openMenu(page, '财务付款录入');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '03');
  const book = await mid.$eval('select[name=LB7]', (el) => el.options[1].value);
  await mid.selectOption('select[name=LB7]', book);
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.fill('input[name=XZYFK]', '1234.5');
  await mid.click('input[name=btnAdd]');
  assert.equal((await s.takeAlert(mid)).kind, 'msg');
  return book;
}

function opened() {
  const text = fs.existsSync(record) ? fs.readFileSync(record, 'utf8') : '';
  fs.rmSync(record, { force: true });
  return text.trim().split('\n').filter(Boolean);
}

// The copy the opener took, as text (GBK bytes shown as latin1 are enough to find ASCII).
function copied() { return fs.readFileSync(path.join(scratch, 'copy')); }

async function waitFor(predicate) {
  for (let i = 0; i < 50 && !predicate(); i++) await new Promise((r) => setTimeout(r, 100));
}

test('the query export and the statement are written as 1.htm and handed to the opener', async () => {
  const program = await s.startProgram({ env: { QZ_SPREADSHEET: path.join(scratch, 'open.sh') } });
  try {
    const page = await s.openSession(browser, program.url);
    const book = await enterLine(page);

    let mid = await s.openMenu(page, '付款收款查询');
    await mid.selectOption('select[name=LB5]', '2026');
    await mid.selectOption('select[name=LB6]', '');
    mid = await s.clickAndLoad(page, 'input[name=btnQuery]');
    await mid.click('input[name=btnExport]');
    await s.workDone(mid);
    await waitFor(() => fs.existsSync(record));
    assert.deepEqual(opened(), [path.join(program.folder, '1.htm')]);
    const exported = copied();
    assert.equal(exported[exported.length - 1], 0);  // the text ends with one zero byte
    const text = exported.subarray(0, exported.length - 1).toString('latin1');
    assert.ok(text.endsWith('</TBODY></TABLE></BODY></HTML>'));
    assert.match(text, /<TD {3}class=xl26 align=left >2026<\/TD>/);
    assert.match(text, /<TD {2}class=xl28 align=right x:num >1234.500000<\/TD>/);
    assert.deepEqual(await s.takeAlert(mid),
      { kind: 'msg', text: `导出文件已生成并在表格程序中打开：${program.folder}/1.htm` });

    mid = await s.openMenu(page, '付款收款报表');
    await mid.selectOption('select[name=LB5]', '2026');
    await mid.selectOption('select[name=LB6]', '03');
    await mid.selectOption('select[name=LB7]', book);
    await mid.selectOption('select[name=KM1]', '应付');
    await mid.click('input[name=btnRp]');
    await s.workDone(mid);
    await waitFor(() => fs.existsSync(record));
    assert.deepEqual(opened(), [path.join(program.folder, '1.htm')]);
    const statement = copied().toString('latin1');
    assert.match(statement, /class=xl33/);  // one counterparty line
    assert.match(statement, /class=xl32/);  // the totals line
    assert.match(statement, /x:num="1234.500000" sdval="1234.500000" sdnum="1033;0;#,##0.00">1,234.50</);
  } finally {
    await program.stop();
  }
});

test('when no opener can be started the page says where the file was saved', async () => {
  // No configured command and nothing on the search path: nothing can be started.
  const program = await s.startProgram({ env: { QZ_SPREADSHEET: '', PATH: scratch } });
  try {
    const page = await s.openSession(browser, program.url);
    const book = await enterLine(page);
    const mid = await s.openMenu(page, '付款收款报表');
    await mid.selectOption('select[name=LB5]', '2026');
    await mid.selectOption('select[name=LB6]', '03');
    await mid.selectOption('select[name=LB7]', book);
    await mid.selectOption('select[name=KM1]', '应付');
    await mid.click('input[name=btnRp]');
    await s.workDone(mid);
    const shown = await s.takeAlert(mid);
    assert.equal(shown.kind, 'err');
    assert.equal(shown.text,
      '没有找到可以打开表格文件的程序，文件已保存为：' + path.join(program.folder, '1.htm'));
  } finally {
    await program.stop();
  }
});
