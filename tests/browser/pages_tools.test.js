// The month-end and reporting pages: audit and release, carry-forward into a new year,
// query and summary grids, the import pages and the backup page.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const s = require('./pages_support.js');

let program, browser, page, book;
const PAYEE = '远东钢构厂';
const fixtures = path.join(__dirname, '..', 'fixtures');

before(async () => {
  program = await s.startProgram();
  browser = await s.startBrowser();
  page = await s.openSession(browser, program.url);
  let mid = await s.openPage(page, 'lb9.htm');
  await mid.fill('input[name=LB2]', PAYEE);
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  await s.takeAlert(mid);
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
});

// Adds a payables line of 2026-03 on the entry page; answers the message box.
async function addLine(amount) {
  const mid = await s.openMenu(page, '财务付款录入');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '03');
  book = await mid.$eval('select[name=LB7]', (el) => el.options[1].value);
  await mid.selectOption('select[name=LB7]', book);
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.fill('input[name=XZYFK]', amount);
  await mid.click('input[name=btnAdd]');
  return s.takeAlert(mid);
}

async function lockPage() {
  const mid = await s.openMenu(page, '数据审核退审');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '03');
  await mid.selectOption('select[name=LB7]', book);
  await mid.selectOption('select[name=KM1]', '应付');
  return mid;
}

test('an audited month refuses new lines until it is released', async () => {
  assert.equal((await addLine('800')).kind, 'msg');
  let mid = await lockPage();
  await mid.selectOption('select[name=LB6]', '');
  await mid.click('input[name=btnSh]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '年份、月份、账套、科目不能有空值，请重新输入或选择...' });
  await mid.selectOption('select[name=LB6]', '03');
  await mid.click('input[name=btnSh]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '审核数据成功。' });

  assert.deepEqual(await addLine('120'), { kind: 'err', text: '增加失败，请核对数据,检查本月数据是否审核！！！' });

  mid = await lockPage();
  await mid.click('input[name=btnResh]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '退核数据成功。' });
  assert.equal((await addLine('120')).kind, 'msg');
});

test('a year is carried forward and its opening lines are found by the query', async () => {
  let mid = await s.openMenu(page, '跨年余额转入');
  await mid.selectOption('select[name=LB5]', '');
  await mid.click('input[name=btnKn]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '年份有空值，请重新选择...' });
  await mid.selectOption('select[name=LB5]', '2027');
  await mid.click('input[name=btnKn]');
  await s.workDone(mid);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '跨年数据转入成功，请查询“00”月份数据。' });

  mid = await s.openMenu(page, '付款收款查询');
  assert.equal(await mid.$eval('form[name=form2]', (f) => f.elements[0].name + '=' + f.elements[0].value), 'title=qz_select.htm');
  // The query page has the same criteria as the summary page but no grouping.
  assert.equal(await mid.$$eval('select[name^=HZTJ]', (xs) => xs.length), 0);
  await mid.selectOption('select[name=LB5]', '');
  await mid.click('input[name=btnQuery]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '年份不能为空，需要选择。请重新选择...' });
  await mid.selectOption('select[name=LB5]', '2027');
  await mid.selectOption('select[name=LB6]', '00');
  await mid.selectOption('select[name=KM1]', '应付');
  mid = await s.clickAndLoad(page, 'input[name=btnQuery]');
  assert.equal(await mid.title(), 'qz_select2.htm');
  const grid = await mid.textContent('#main');
  assert.ok(grid.includes(PAYEE) && grid.includes('920.00'), grid);
  assert.match(await mid.inputValue('input[name=SQL]'), /^select .* from B_CYFKB where .*LB5='2027'/);
});

test('the query and summary grids show the lines of the year; rows are marked on click', async () => {
  let mid = await s.openMenu(page, '付款收款查询');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '');
  await mid.selectOption('select[name=YF]', '03');
  mid = await s.clickAndLoad(page, 'input[name=btnQuery]');
  const rows = await mid.$$eval('#child tr', (trs) => trs.map((tr) => tr.textContent));
  assert.equal(rows.filter((r) => r.includes(PAYEE)).length, 2, rows.join('\n'));
  await mid.click('#child tr >> nth=1');
  await mid.click('#child tr >> nth=0');
  assert.deepEqual(await mid.$$eval('#child tr', (trs) => trs.slice(0, 2).map((tr) => tr.style.backgroundColor)),
    ['rgb(255, 247, 148)', 'rgb(245, 245, 245)']);
  // Exporting hands the statement over and says what it produced and where.
  await mid.click('input[name=btnExport]');
  await s.workDone(mid);
  assert.deepEqual(await s.takeAlert(mid),
    { kind: 'msg', text: `导出文件已生成并在表格程序中打开：${program.folder}/1.htm` });

  mid = await s.openMenu(page, '付款收款汇总');
  assert.deepEqual(await mid.$eval('form[name=form2]', (f) => [f.getAttribute('action'), f.elements[0].name, f.elements[0].value]),
    ['qz_sum2.htm', 'title', 'qz_sum.htm']);
  const groups = await mid.$$eval('select[name=HZTJ] option', (os) => os.map((o) => o.value));
  assert.deepEqual(groups, ['DW1', 'DW2', 'LB6', 'LB7', 'KM2', 'LB9', 'LB8', 'LB1', 'LB2', 'LB3', 'LB4']);
  assert.equal(await mid.$eval('select[name=HZTJ2]', (s) => s.options[0].value), '');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '');
  await mid.selectOption('select[name=HZTJ]', 'LB9');
  await mid.selectOption('select[name=HZTJ2]', 'LB6');
  mid = await s.clickAndLoad(page, 'input[name=btnQuery]');
  assert.equal(await mid.title(), 'qz_sum2.htm');
  const sums = await mid.$$eval('#child tr', (trs) => trs.map((tr) => tr.textContent));
  const line = sums.find((r) => r.includes(PAYEE));
  assert.ok(line && line.includes('920.00'), sums.join('\n'));
  assert.match(await mid.inputValue('input[name=SQL]'), /group by LB9,LB6/);
});

test('the import pages take a workbook; the payee import adds the names', async () => {
  let mid = await s.openMenu(page, '付款收款导入');
  assert.equal(await mid.$eval('form[name=form2]', (f) => [f.elements[0].name, f.elements[0].value, f.enctype].join()),
    'title,qz_import.htm,application/x-www-form-urlencoded');
  await mid.click('input[name=btnImport]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '没有选择导入文件，请重新选择...' });
  await mid.setInputFiles('input[name=EFile_Path]', path.join(fixtures, 'ledger_bad.xls'));
  mid = await s.workDone(await s.clickAndLoad(page, 'input[name=btnImport]'));
  assert.equal(await mid.title(), 'qz_import2.htm');
  assert.notEqual((await mid.innerHTML('#main')).trim(), '');
  // The delivered template holds captions only: the page says why nothing was imported.
  mid = await s.openMenu(page, '付款收款导入');
  await mid.setInputFiles('input[name=EFile_Path]', path.join(program.folder, '付(收)明细_导入格式.xls'));
  mid = await s.workDone(await s.clickAndLoad(page, 'input[name=btnImport]'));
  assert.equal((await mid.textContent('#main')).trim(),
    '导入文件中没有数据行（空文件或只有标题行的导入格式文件），没有导入任何数据。');

  mid = await s.openPage(page, 'lb9_pl.htm');
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '没有选择导入文件，请重新选择...' });
  await mid.setInputFiles('input[name=EFile_Path]', path.join(program.folder, '付(收)款方_导入格式.xls'));
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(await s.takeAlert(mid),
    { kind: 'err', text: '导入文件中没有付（收）款方（空文件或只有标题行），没有导入任何数据。' });
  await mid.setInputFiles('input[name=EFile_Path]', path.join(fixtures, 'payees.xls'));
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '批量更新，操作成功！' });
  mid = await s.openPage(page, 'lb9.htm');
  const payees = await mid.$$eval('select[name=LB] option', (os) => os.map((o) => o.value));
  for (const name of ['甲公司', '丙公司', '丁公司', PAYEE]) assert.ok(payees.includes(name), name);
});

test('the backup page lists ten slots, backs up into the chosen one and restores it', async () => {
  let mid = await s.openMenu(page, '数据备份恢复');
  const slots = (id) => mid.$$eval(`#${id} option`, (os) => os.map((o) => [o.value, o.textContent]));
  const before = await slots('bfList');
  assert.equal(before.length, 10);
  assert.deepEqual(before[0], ['qz_bak1.fdb', '备份一 (未使用)']);
  assert.deepEqual(await slots('reList'), before);
  await mid.click('input[name=btnBackup]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '没有选择备份名称，请重新选择...' });
  await mid.click('input[name=btnRestore]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '没有选择备份名称，请重新选择...' });

  // A slot that holds no backup cannot be restored.
  page.dialogs.length = 0;
  await mid.selectOption('#reList', 'qz_bak2.fdb');
  await mid.click('input[name=btnRestore]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '所选的备份位置还没有备份，不能恢复，请选择有备份时间的备份...' });
  assert.deepEqual(page.dialogs, []);

  await mid.selectOption('#bfList', 'qz_bak2.fdb');
  await mid.click('input[name=btnBackup]');
  await s.workDone(mid);
  assert.deepEqual(page.dialogs, [], 'an unused slot is written without asking');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '备份成功...' });
  assert.match((await slots('bfList'))[1][1], /^备份二 \(备份时间：\d{4}年\d{2}月\d{2}日  \d{2}:\d{2}:\d{2}\)$/);
  // Backing up over a used slot asks first; declined, the slot keeps its backup.
  const used = (await slots('bfList'))[1][1].replace(/\s+/g, ' ');  // as an option's text
  page.removeAllListeners('dialog');
  page.once('dialog', async (d) => { page.dialogs.push(d.message()); await d.dismiss(); });
  await mid.selectOption('#bfList', 'qz_bak2.fdb');
  await mid.click('input[name=btnBackup]');
  assert.deepEqual(page.dialogs, [`“${used}”已有备份，新的备份将覆盖它， 你确定吗？\n如果不能确定，请点击取消按钮。`]);
  assert.equal(await mid.$('#sAlertBox'), null);
  page.on('dialog', async (d) => { page.dialogs.push(d.message()); await d.accept(); });

  // Restoring asks first, then puts the backup back; the ledger is still there.
  page.dialogs.length = 0;
  await mid.selectOption('#reList', 'qz_bak2.fdb');
  await mid.click('input[name=btnRestore]');
  await s.workDone(mid);
  assert.equal(page.dialogs.length, 1);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '恢复成功...' });
  assert.match((await slots('reList'))[1][1], /^备份二 \(备份时间：/);

  // A copy of that backup cut at half is refused, and the data stays.
  const whole = path.join(program.folder, 'db', 'qz_bak2.fdb');
  const cut = path.join(program.folder, 'db', 'qz_bak3.fdb');
  fs.copyFileSync(whole, cut);
  fs.truncateSync(cut, Math.floor(fs.statSync(whole).size / 2));
  mid = await s.openMenu(page, '数据备份恢复');
  await mid.selectOption('#reList', 'qz_bak3.fdb');
  await mid.click('input[name=btnRestore]');
  await s.workDone(mid);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '恢复失败...' });
  mid = await s.openMenu(page, '付款收款查询');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '03');
  mid = await s.clickAndLoad(page, 'input[name=btnQuery]');
  assert.ok((await mid.textContent('#main')).includes(PAYEE));
});

test('the statement page needs the whole period; a file nobody could open is reported', async () => {
  const mid = await s.openMenu(page, '付款收款报表');
  const months = await mid.$$eval('select[name=LB6] option', (os) => os.map((o) => o.value));
  assert.deepEqual(months, ['', '01', '02', '03', '04', '05', '06', '07', '08', '09', '10', '11', '12']);
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '');
  await mid.click('input[name=btnRp]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '不能有空值，请重新输入或选择...' });
  await mid.selectOption('select[name=LB6]', '03');
  await mid.selectOption('select[name=LB7]', book);
  await mid.selectOption('select[name=KM1]', '应付');
  await mid.click('input[name=btnRp]');
  await s.workDone(mid);
  assert.deepEqual(await s.takeAlert(mid),
    { kind: 'msg', text: `报表已生成并在表格程序中打开：${program.folder}/1.htm` });

  // What the program leaves in openMsg is shown once and then cleared.
  await mid.evaluate(() => {
    document.getElementById('openMsg').innerHTML = '没有找到可以打开表格文件的程序，文件已保存为：/tmp/1.htm';
    showOpenMsg();
  });
  assert.deepEqual(await s.takeAlert(mid),
    { kind: 'err', text: '没有找到可以打开表格文件的程序，文件已保存为：/tmp/1.htm' });
  assert.equal(await mid.innerHTML('#openMsg'), '');
});
