// The entry page as a bookkeeper uses it: a payee is set up, a payables line is added,
// found again, changed, looked at in the detail grid and deleted; the receivables page
// shows its own wording; amounts and dates are checked as they are typed.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const s = require('./pages_support.js');

let program, browser, page;
const PAYEE = '华东建材公司';

before(async () => {
  program = await s.startProgram();
  browser = await s.startBrowser();
  page = await s.openSession(browser, program.url);
  // A payee of one's own, entered on the payee page.
  let mid = await s.openPage(page, 'lb9.htm');
  await mid.fill('input[name=LB2]', PAYEE);
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '付（收）款方增加成功。' });
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
});

async function payablesPage() {
  const mid = await s.openMenu(page, '财务付款录入');
  await mid.selectOption('select[name=LB5]', '2026');
  await mid.selectOption('select[name=LB6]', '03');
  const book = await mid.$eval('select[name=LB7]', (el) => el.options[1].value);
  await mid.selectOption('select[name=LB7]', book);
  await mid.selectOption('select[name=KM2]', '工程款');
  await mid.fill('input[name=LB9]', PAYEE);
  return { mid, book };
}

const listTexts = (mid) => mid.$$eval('select[name=LIST] option', (os) => os.map((o) => [o.value, o.textContent]));
// The grid of the lines as shown: its headings and the cells of each row.
const gridHeadings = (mid) => mid.$$eval('#lineGridBox th', (ths) => ths.map((th) => th.textContent));
const gridRows = (mid) => mid.$$eval('#lineGridBox tbody tr[data-index]',
  (trs) => trs.map((tr) => Array.from(tr.cells, (td) => td.textContent)));
const lineCells = (book, payable, paid) =>
  ['2026', '03', book, '工程款', PAYEE, '', '', '', '', '', '', '', '', '', payable, paid];

test('a payables line is added, listed, loaded, changed, detailed and deleted', async () => {
  const { mid, book } = await payablesPage();
  assert.equal(await mid.textContent('#pageTitle'), '财务付款录入');
  assert.equal(await mid.inputValue('input[name=KM1]'), '应付');

  // The type-ahead list offers the payee while it is typed (the program searches the
  // list); the mouse or Down and Enter choose it, Esc closes the list.
  const offered = async () => {
    await mid.waitForSelector('#showOptionsBox .optionItem');
    return mid.$$eval('#showOptionsBox .optionItem', (d) => d.map((x) => x.textContent));
  };
  assert.equal(await mid.$$eval('select[name=LB9_List] option', (o) => o.length), 1, 'the names stay on the server');
  await mid.fill('input[name=LB9]', '华东');
  assert.deepEqual(await offered(), [PAYEE]);
  await mid.dispatchEvent('#showOptionsBox .optionItem', 'mouseup');
  assert.equal(await mid.inputValue('input[name=LB9]'), PAYEE);
  await mid.fill('input[name=LB9]', '');
  await mid.type('input[name=LB9]', '东建');
  assert.deepEqual(await offered(), [PAYEE]);
  await mid.press('input[name=LB9]', 'Escape');
  assert.equal(await mid.isVisible('#showOptionsBox'), false);
  await mid.press('input[name=LB9]', 'ArrowDown');
  await offered();
  await mid.press('input[name=LB9]', 'ArrowDown');
  await mid.press('input[name=LB9]', 'Enter');
  assert.equal(await mid.inputValue('input[name=LB9]'), PAYEE);
  assert.equal(await mid.isVisible('#showOptionsBox'), false);

  await mid.fill('input[name=XZYFK]', '1000');
  await mid.fill('input[name=XZFK]', '300');
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '增加成功，请点击[下一条]录入新数据。' });
  const dm = await mid.inputValue('input[name=DM]');
  assert.match(dm, /^DM-n\d{15}$/);
  assert.deepEqual((await listTexts(mid)).pop(), [dm, `2026, 03, ${book}, 工程款, ${PAYEE}, 0, 0, 0, 1000, 300, `]);
  // The grid shows the line under its headings, amounts in one format.
  assert.deepEqual(await gridHeadings(mid), ['年份', '月份', '账套', '科目二级', '收款方', '项目名称', '内部分类二级',
    '类别一', '类别二', '类别三', '类别四', '合同金额', '结算金额', '上年结转_应付款', '新增_应付款', '新增_已付款']);
  assert.deepEqual(await gridRows(mid), [lineCells(book, '1,000.00', '300.00')]);
  assert.equal(await mid.getAttribute('#lineGridBox tbody tr[data-index]', 'class'), 'chosen');

  // Cleared for the next line, then found again through the list.
  await mid.click('input[name=btnNext]');
  for (const f of ['LB9', 'XZYFK', 'XZFK', 'DM']) assert.equal(await mid.inputValue(`input[name=${f}]`), '');
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.click('input[name=btnFind]');
  assert.deepEqual(await listTexts(mid), [['', ''], [dm, `2026, 03, ${book}, 工程款, ${PAYEE}, 1000.00, 300.00, `]]);
  // Found lines show in the grid exactly as added ones.
  assert.deepEqual(await gridRows(mid), [lineCells(book, '1,000.00', '300.00')]);
  await mid.fill('input[name=LB9]', '');
  // One click on a line loads it once; a second click on it loads it again.
  const searches = [];
  const listen = (r) => { if (r.url().endsWith('/userBeans') && r.postData().includes('"method":"search"')) searches.push(1); };
  page.on('request', listen);
  const row = '#lineGridBox tbody tr[data-index] >> nth=0';
  await mid.click(row);
  assert.equal(searches.length, 1);
  assert.equal(await mid.inputValue('select[name=LIST]'), dm);
  await mid.fill('input[name=XZYFK]', '5');
  await mid.click(row);
  assert.equal(searches.length, 2);
  page.off('request', listen);
  assert.equal(await mid.inputValue('input[name=LB9]'), PAYEE);
  assert.equal(await mid.inputValue('input[name=XZYFK]'), '1000.00');
  assert.equal(await mid.inputValue('input[name=XZFK]'), '300.00');
  assert.equal(await mid.inputValue('select[name=KM2]'), '工程款');
  assert.equal(await mid.inputValue('input[name=DM]'), dm);
  // Running sums were fetched after loading.
  assert.equal(await mid.inputValue('input[name=YFK_LJ]'), '1000.00');
  assert.equal(await mid.inputValue('input[name=FK_HJ]'), '300.00');
  assert.equal(await mid.inputValue('input[name=QMYE_HJ]'), '700.00');

  // Changed: the list entry follows, and so do the sums.
  await mid.fill('input[name=XZFK]', '400');
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '修改成功，请点击[下一条]录入新数据。' });
  assert.deepEqual((await listTexts(mid)).find((o) => o[0] === dm),
    [dm, `2026, 03, ${book}, 工程款, ${PAYEE}, 0, 0, 0, 1000.00, 400, `]);
  assert.deepEqual(await gridRows(mid), [lineCells(book, '1,000.00', '400.00')]);
  await mid.click('input[name=btnSum]');
  assert.equal(await mid.inputValue('input[name=FK_HJ]'), '400.00');
  assert.equal(await mid.inputValue('input[name=YFK_HJ]'), '1000.00');
  assert.equal(await mid.inputValue('input[name=QMYE_HJ]'), '600.00');

  // The detail grid replaces the form until the way back is taken.
  await mid.click('input[name=btnMx]');
  assert.equal(await mid.isVisible('#divInput'), false);
  assert.equal(await mid.isVisible('input[name=btnBack]'), true);
  const grid = await mid.textContent('#main');
  assert.ok(grid.includes(PAYEE) && grid.includes('工程款'), grid);
  await mid.click('#main #child tr >> nth=0');
  assert.equal(await mid.$eval('#main #child tr', (tr) => tr.style.backgroundColor), 'rgb(255, 247, 148)');
  await mid.click('input[name=btnBack]');
  assert.equal(await mid.isVisible('#divInput'), true);
  assert.equal(await mid.isVisible('#main'), false);

  // Deleted after the question is answered.
  page.dialogs.length = 0;
  await mid.click('input[name=btnDel]');
  assert.deepEqual(page.dialogs, ['你要删除这条记录， 你确定吗？\n如果不能确定，请点击取消按钮。']);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '删除成功，请继续其它操作。' });
  assert.equal((await listTexts(mid)).some((o) => o[0] === dm), false);
  assert.deepEqual(await gridRows(mid), []);
  assert.equal(await mid.textContent('#lineGridBox tbody'), '没有记录');
  assert.equal(await mid.inputValue('input[name=XZYFK]'), '');
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.click('input[name=btnFind]');
  assert.deepEqual(await listTexts(mid), [['', '']]);
});

// Finds the payee's lines of a month and loads the one with key `dm`.
async function loadLine(mid, month, dm) {
  await mid.selectOption('select[name=LB6]', month);
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.click('input[name=btnFind]');
  const index = await mid.$eval('select[name=LIST]', (l, key) => Array.from(l.options).findIndex((o) => o.value === key), dm);
  await mid.click(`#lineGridBox tr[data-index="${index}"]`);
}

test('a line of an audited month is neither moved by 修改 nor deleted, and the page says why', async () => {
  let { mid, book } = await payablesPage();
  await mid.selectOption('select[name=LB6]', '05');
  await mid.fill('input[name=XZYFK]', '250');
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '增加成功，请点击[下一条]录入新数据。' });
  const dm = await mid.inputValue('input[name=DM]');

  const lock = await s.openMenu(page, '数据审核退审');
  await lock.selectOption('select[name=LB5]', '2026');
  await lock.selectOption('select[name=LB6]', '05');
  await lock.selectOption('select[name=LB7]', book);
  await lock.selectOption('select[name=KM1]', '应付');
  await lock.click('input[name=btnSh]');
  assert.deepEqual(await s.takeAlert(lock), { kind: 'msg', text: '审核数据成功。' });

  ({ mid } = await payablesPage());
  await loadLine(mid, '05', dm);
  assert.equal(await mid.inputValue('input[name=XZYFK]'), '250.00');
  await mid.selectOption('select[name=LB6]', '06');
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '修改失败，请核对数据,检查本月数据是否审核！！！' });
  // Exactly one line: still in May, none in June.
  await mid.click('input[name=btnFind]');
  assert.deepEqual(await listTexts(mid), [['', '']]);
  await loadLine(mid, '05', dm);
  assert.deepEqual((await listTexts(mid)).map((o) => o[0]), ['', dm]);

  page.dialogs.length = 0;
  await mid.click('input[name=btnDel]');
  assert.equal(page.dialogs.length, 1);
  assert.deepEqual(await s.takeAlert(mid),
    { kind: 'err', text: '删除失败，请检查数据。这条记录所在月份的数据已经审核，不能删除。' });
  assert.deepEqual((await listTexts(mid)).map((o) => o[0]), ['', dm]);
  assert.equal(await mid.inputValue('input[name=XZYFK]'), '250.00');
});

test('a recalled line is saved unchanged: its date, texts that look like numbers and a "|" come back as stored', async () => {
  const { mid } = await payablesPage();
  await mid.selectOption('select[name=LB6]', '07');
  await mid.fill('input[name=LB8]', '2014-05');
  await mid.fill('input[name=XZYFK]', '80');
  await mid.fill('input[name=FKRQ]', '2026-11-05');
  await mid.fill('input[name=BZ]', '付50%|尾款');
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '增加成功，请点击[下一条]录入新数据。' });
  const dm = await mid.inputValue('input[name=DM]');

  await mid.click('input[name=btnNext]');
  await loadLine(mid, '07', dm);
  const loaded = {};
  for (const f of ['LB8', 'XZYFK', 'FKRQ', 'BZ', 'DM']) loaded[f] = await mid.inputValue(`input[name=${f}]`);
  assert.deepEqual(loaded, { LB8: '2014-05', XZYFK: '80.00', FKRQ: '2026-11-05', BZ: '付50%|尾款', DM: dm });

  page.dialogs.length = 0;
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '修改成功，请点击[下一条]录入新数据。' });
  await mid.click('input[name=btnNext]');
  await loadLine(mid, '07', dm);
  assert.deepEqual((await listTexts(mid)).map((o) => o[0]), ['', dm]);
  assert.equal(await mid.inputValue('input[name=BZ]'), '付50%|尾款');
  assert.equal(await mid.inputValue('input[name=FKRQ]'), '2026-11-05');
});

test('lines are refused in script without period, payee or amount; an opening line needs no amount', async () => {
  const { mid } = await payablesPage();
  const calls = [];
  page.on('request', (r) => { if (r.url().endsWith('/userBeans')) calls.push(r.postData()); });

  await mid.fill('input[name=LB9]', '');
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '年份，月份，账套，收款方不能为空，请重新选择...' });
  await mid.click('input[name=btnMx]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '年份，月份，账套，付(收)款方不能为空，请重新选择...' });
  await mid.click('input[name=XZYFK]');  // sums only when the period and payee are set
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '没有输入金额，请重新输入...' });
  await mid.click('input[name=btnDel]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '修改项没有选择，请重新选择...' });
  assert.equal(calls.filter((c) => !c.includes('"method":"getList"')).length, 0, calls.join('\n'));
  page.removeAllListeners('request');

  await mid.selectOption('select[name=LB6]', '00');
  await mid.fill('input[name=SNYE]', '500');
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '增加成功，请点击[下一条]录入新数据。' });
});

test('an unknown key loads as all "*": text fields are cleared and lists kept', async () => {
  const { mid } = await payablesPage();
  await mid.fill('input[name=XZYFK]', '77');
  await mid.evaluate(() => loadRecord(Array(19).fill('*').join('|')));
  assert.equal(await mid.inputValue('input[name=XZYFK]'), '');
  assert.equal(await mid.inputValue('input[name=LB9]'), '');
  assert.equal(await mid.inputValue('select[name=LB6]'), '03');
  assert.equal(await mid.inputValue('select[name=KM2]'), '工程款');
});

test('the receivables page speaks of receipts', async () => {
  const mid = await s.openMenu(page, '财务收款录入');
  assert.match(mid.url(), /LB8=%D3%A6%CA%D5$/);
  assert.equal(await mid.inputValue('input[name=KM1]'), '应收');
  const caps = await mid.evaluate(() => ['pageTitle', 'capLB9', 'capSNYE', 'capYFK_LJ', 'capYFK_HJ', 'capXZYFK',
    'capFK_HJ', 'capXZFK', 'capQMYE_HJ', 'capFKZL', 'capFKRQ'].map((id) => document.getElementById(id).textContent));
  assert.deepEqual(caps, ['财务收款录入', '付款方（条件）：', '上年结转_应收款：', '本年累计_应收款：', '合计_应收款：',
    '新增_应收款：', '本年累计_已收款：', '新增_已收款：', '本年累计_期末余额：', '收款折扣(%)：', '收款日期：']);
  // Second-level accounts under "应收".
  const accounts = await mid.$$eval('select[name=KM2] option', (os) => os.map((o) => o.value));
  assert.equal(accounts[0], '');
  // The menu marks the chosen entry.
  const menu = s.frame(page, 'MenuFrame');
  assert.equal(await menu.$eval('p:text-is("财务收款录入")', (p) => p.style.color), 'rgb(255, 150, 0)');
  assert.equal(await menu.$eval('p:text-is("财务付款录入")', (p) => p.style.color), 'rgb(31, 63, 96)');
});

test('a refused amount or date shows one message and puts the user back into the field', async () => {
  const { mid } = await payablesPage();
  const cases = [
    ['XZYFK', '12.3.4', '输入有误（正确输入如：“123.21”或“12365”），请重新输入：'],
    ['XZFK', '12a', '输入有误（正确输入如：“123.21”或“12365”），请重新输入：'],
    ['XZFK', '-12.50', null],
    ['HTJE', '12365', null],
    ['FKRQ', '2014-1-1', '请输入10位日期格式,如:2014-01-01'],
    ['FKRQ', '2014/01/01', '日期必须为数字,如:2014-01-01'],
    ['FKRQ', '2014-13-01', '输入的月份无效,请重新输入'],
    ['FKRQ', '2014-12-32', '输入的天数无效,请重新输入'],
    ['FKRQ', '2014-12-31', null],
  ];
  const boxes = () => mid.$$eval('#sAlertBox', (b) => b.length);
  const focused = () => mid.evaluate(() => {
    const el = document.activeElement;
    return [el.name, el.selectionStart, el.selectionEnd];
  });
  for (const [i, [field, value, message]] of cases.entries()) {
    page.dialogs.length = 0;
    await mid.fill(`input[name=${field}]`, value);
    await mid.click('input[name=BZ]');  // leaving the field as a user does
    await mid.waitForTimeout(100);
    assert.deepEqual(page.dialogs, [], 'no native dialog');
    if (!message) {
      assert.equal(await boxes(), 0, `${field} ${value}`);
      continue;
    }
    assert.equal(await boxes(), 1, `${field} ${value}`);
    assert.equal((await mid.textContent('#sAlertMsg')).trim(), message);
    // Closed by Enter or Esc, it stays closed, and the field has the focus with its text
    // selected, so typing replaces it.
    await page.keyboard.press(i % 2 ? 'Escape' : 'Enter');
    await mid.waitForTimeout(200);
    assert.equal(await boxes(), 0);
    assert.deepEqual(await focused(), [field, 0, value.length]);
    await page.keyboard.type(field === 'FKRQ' ? '2014-12-01' : '15');
    await mid.click('input[name=BZ]');
    await mid.waitForTimeout(100);
    assert.equal(await boxes(), 0);
    await mid.fill(`input[name=${field}]`, '');
  }
  // The calendar writes the picked day padded.
  await mid.click('input[name=FKRQ]');
  await mid.click('#celeBox .celeDay:text-is("5")');
  assert.match(await mid.inputValue('input[name=FKRQ]'), /^\d{4}-\d{2}-05$/);
});

test('a line is entered from the keyboard: Enter moves on, skips what cannot be typed in, saves with Ctrl+S', async () => {
  const { mid, book } = await payablesPage();
  const focused = () => mid.evaluate(() => document.activeElement.name);
  // Enter walks the fields of the form in their order; read-only sums are skipped.
  await mid.focus('input[name=HTJE]');
  const walk = [];
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press('Enter');
    walk.push(await focused());
  }
  assert.deepEqual(walk, ['JSJE', 'SNYE', 'XZYFK', 'XZFK', 'FKZL', 'FKRQ', 'BZ', 'btnAdd']);
  assert.deepEqual(await mid.$$eval('input[readonly]', (els) => els.map((e) => e.tabIndex)), [-1, -1, -1, -1]);

  // A new line: typed, Enter on the add button adds it.
  await mid.fill('input[name=XZYFK]', '250');
  await mid.focus('input[name=BZ]');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '增加成功，请点击[下一条]录入新数据。' });
  const dm = await mid.inputValue('input[name=DM]');
  assert.notEqual(dm, '');

  // Ctrl+S saves the loaded line as a change.
  await mid.fill('input[name=XZYFK]', '260');
  await mid.focus('input[name=XZYFK]');
  await page.keyboard.press('Control+s');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '修改成功，请点击[下一条]录入新数据。' });
  assert.equal(await mid.$eval(`select[name=LIST] option[value="${dm}"]`, (o) => o.getAttribute('data-cells').split('\t')[14]), '260.00');

  // 下一条 keeps the period and the date, clears the line and goes on with the payee.
  await mid.fill('input[name=FKRQ]', '2026-03-15');
  await mid.click('input[name=btnNext]');
  assert.equal(await mid.inputValue('input[name=FKRQ]'), '2026-03-15');
  assert.equal(await mid.inputValue('input[name=XZYFK]'), '');
  assert.equal(await mid.inputValue('select[name=LB7]'), book);
  assert.equal(await focused(), 'LB9');
  // After it, Ctrl+S adds a new line rather than changing the last one.
  await mid.fill('input[name=LB9]', PAYEE);
  await mid.fill('input[name=XZFK]', '10');
  await page.keyboard.press('Control+s');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '增加成功，请点击[下一条]录入新数据。' });
  assert.notEqual(await mid.inputValue('input[name=DM]'), dm);
});

test('the calendar of an empty date opens on the booking month', async () => {
  const { mid } = await payablesPage();  // 2026, month 03
  await mid.fill('input[name=FKRQ]', '');
  await mid.click('input[name=FKRQ]');
  assert.equal(await mid.textContent('#celeTitle'), '2026年3月');
  await mid.click('#celeBox .celeDay:text-is("9")');
  assert.equal(await mid.inputValue('input[name=FKRQ]'), '2026-03-09');
  // A typed date decides the month it opens on.
  await mid.fill('input[name=FKRQ]', '2025-11-30');
  await mid.click('input[name=FKRQ]');
  assert.equal(await mid.textContent('#celeTitle'), '2025年11月');
});
