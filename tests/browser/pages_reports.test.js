// The report pages: ageing of balances, statement of account, overview.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const s = require('./pages_support.js');

let program, browser, page, book;
const PAYEE = '远东钢构厂';

// A payables line of 2026 on the entry page; answers the message box.
async function addLine(month, due, paid) {
  const mid = await s.openMenu(page, '财务付款录入');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', month);
  book = await mid.$eval('select[name=LB7]', (el) => el.options[1].value);
  await mid.selectOption('select[name=LB7]', book);
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.fill('input[name=XZYFK]', due);
  await mid.fill('input[name=XZFK]', paid);
  await mid.click('input[name=btnAdd]');
  return s.takeAlert(mid);
}

before(async () => {
  program = await s.startProgram({ env: { QZ_PDF_VIEWER: '/bin/true' } });
  browser = await s.startBrowser();
  page = await s.openSession(browser, program.url);
  const mid = await s.openPage(page, 'lb9.htm');
  await mid.fill('input[name=LB2]', PAYEE);
  await s.takeAlert(await s.clickAndLoad(page, 'input[name=btnAdd]'));
  for (const [month, due, paid] of [['01', '50', ''], ['03', '200', '120'], ['05', '30', '']])
    assert.equal((await addLine(month, due, paid)).kind, 'msg');
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
});

async function agingPage() {
  const mid = await s.openMenu(page, '账龄分析');
  assert.equal(await mid.title(), 'qz_aging.htm');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '05');
  await mid.selectOption('select[name=LB7]', book);
  return mid;
}

function tableRows(mid) {
  return mid.$$eval('#agingTable tr', (trs) =>
    trs.map((tr) => Array.from(tr.cells, (c) => c.textContent.replace(/\u00a0/g, '').trim())));
}

test('the ageing page shows each balance by age, newest amounts first, and its totals', async () => {
  const mid = await agingPage();
  assert.equal(await mid.inputValue('input[name=ZL]'), '1,3,6,12');
  await mid.click('input[name=btnAging]');
  assert.equal(await s.takeAlert(mid), null);
  // Balance 160 as of 05: 30 of month 05, then 130 of the 200 of month 03.
  assert.deepEqual(await tableRows(mid), [
    ['付（收）款方', '余额', '1个月内', '1-3个月', '3-6个月', '6-12个月', '12个月以上', '预付'],
    [PAYEE, '160.00', '30.00', '130.00', '', '', '', ''],
    ['合 计', '160.00', '30.00', '130.00', '', '', '', ''],
  ]);

  await mid.fill('input[name=ZL]', '2,4');
  await mid.click('input[name=btnAging]');
  assert.deepEqual((await tableRows(mid))[1], [PAYEE, '160.00', '30.00', '130.00', '', '']);
});

test('the ageing page refuses missing fields and bad edges with the message box', async () => {
  const mid = await agingPage();
  await mid.fill('input[name=ZL]', '6,3');
  await mid.click('input[name=btnAging]');
  assert.deepEqual(await s.takeAlert(mid),
    { kind: 'err', text: '账龄区间应为由小到大、用逗号分隔的正整数月数，例如：1,3,6,12。' });
  assert.equal(await mid.$('#agingTable'), null);
  await mid.selectOption('select[name=LB6]', '');
  await mid.click('input[name=btnAging]');
  assert.equal((await s.takeAlert(mid)).kind, 'err');
});

test('the ageing export writes the table for the spreadsheet program', async () => {
  const file = path.join(program.folder, '1.htm');
  fs.rmSync(file, { force: true });
  const mid = await agingPage();
  await mid.click('input[name=btnExcel]');
  assert.equal(await s.takeAlert(mid), null);
  const text = new TextDecoder('gbk').decode(fs.readFileSync(file));
  assert.match(text, new RegExp(`<TD class=xl26>${PAYEE}</TD><TD class=xl28 align=right x:num>160.00</TD>`));
});

async function statementPage() {
  const mid = await s.openMenu(page, '对账单');
  assert.equal(await mid.title(), 'qz_dzd.htm');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '05');
  await mid.selectOption('select[name=LB7]', book);
  await mid.fill('input[name=LB9]', PAYEE);
  return mid;
}

test('the statement lists the lines with the running balance; its company line is kept', async () => {
  let mid = await statementPage();
  await mid.fill('input[name=GSMC]', '本公司');
  await mid.click('input[name=btnCompany]');
  assert.equal((await s.takeAlert(mid)).kind, 'msg');
  mid = await statementPage();
  assert.equal(await mid.inputValue('input[name=GSMC]'), '本公司');
  await mid.click('input[name=btnDzd]');
  assert.equal(await s.takeAlert(mid), null);
  assert.equal(await mid.textContent('#statement .company'), '本公司');
  const rows = await mid.$$eval('#statementTable tr', (trs) =>
    trs.map((tr) => Array.from(tr.cells, (c) => c.textContent.replace(/\u00a0/g, '').trim())));
  assert.deepEqual(rows.slice(1), [
    ['期初余额', '0.00'],
    ['2026-01', '', '', '50.00', '', '50.00'],
    ['2026-03', '', '', '200.00', '120.00', '130.00'],
    ['2026-05', '', '', '30.00', '', '160.00'],
    ['本期合计', '280.00', '120.00', '160.00'],
  ]);
  assert.equal(await mid.textContent('#closingBalance'), '160.00');

  await mid.fill('input[name=LB9]', '');
  await mid.click('input[name=btnDzd]');
  assert.equal((await s.takeAlert(mid)).kind, 'err');
});

test('the statement PDF is saved under statements/ with the counterparty and closing balance', async () => {
  const mid = await statementPage();
  await mid.click('input[name=btnPdf]');
  assert.equal(await s.takeAlert(mid), null);
  const folder = path.join(program.folder, 'statements');
  const files = fs.readdirSync(folder);
  assert.deepEqual(files, [`对账单_${PAYEE}_202601-05.pdf`]);
  const text = execFileSync('pdftotext', [path.join(folder, files[0]), '-']).toString();
  assert.match(text, new RegExp(PAYEE));
  assert.match(text, /期末余额：160\.00/);
  assert.match(text, /往来对账单/);
});

test('the overview draws the ledger\'s sums for the chosen year and book', async () => {
  const mid = await s.openMenu(page, '总览');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB7]', book);
  await mid.click('input[name=btnOverview]');
  assert.equal(await mid.textContent('#balance-0'), '160.00');
  assert.equal(await mid.textContent('#balance-1'), '0.00');
  const amounts = (selector) => mid.$$eval(selector, (els) => els.map((e) => e.getAttribute('data-amount')));
  assert.deepEqual(await amounts('#months-0 rect.due'),
    ['50.00', '0', '200.00', '0', '30.00', '0', '0', '0', '0', '0', '0', '0']);
  assert.deepEqual(await amounts('#months-0 rect.paid'),
    ['0', '0', '120.00', '0', '0', '0', '0', '0', '0', '0', '0', '0']);
  assert.deepEqual(await mid.$$eval('#top-0 td', (tds) => tds.map((td) => td.textContent)), [PAYEE, '160.00']);
  assert.deepEqual(await mid.$$eval('#aging-0 text.bucketAmount', (ts) => ts.map((t) => t.textContent)),
    ['30.00', '130.00', '0.00', '0.00', '0.00', '0.00']);
});

test('pages of one year open on the latest listed year when the current year is not listed', async () => {
  const later = await s.openSession(browser, program.url, 'qz', 'qz',
    (p) => p.clock.install({ time: new Date('2061-06-15T09:00:00') }));
  try {
    const years = async (mid) => mid.$eval('select[name=LB5]', (el) => ({
      chosen: el.value, last: el.options[el.options.length - 1].value,
      listed: Array.from(el.options, (o) => o.value) }));
    for (const menu of ['总览', '账龄分析', '对账单']) {
      const { chosen, last, listed } = await years(await s.openMenu(later, menu));
      assert.ok(!listed.includes('2061'), menu);
      assert.equal(chosen, last, menu);
      assert.notEqual(chosen, '', menu);
    }
  } finally {
    await later.close();
  }
});
