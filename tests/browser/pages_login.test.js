// Logging in, the frame layout, the menu and top bar, and the behaviour every page shares.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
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

test('the login page refuses empty and wrong credentials with its messages', async () => {
  const page = await browser.newPage();
  await page.goto(program.url);
  assert.equal(await page.title(), 'index.htm');
  assert.equal(await page.inputValue('input[name=UserName]'), 'qz');
  assert.equal(await page.inputValue('input[name=Password]'), 'qz');
  assert.equal(await page.$eval('form[name=form2]', (f) => f.elements[0].name + '=' + f.elements[0].value), 'title=index.htm');

  const cases = [
    ['', 'qz', '用户名或密码不能为空，请重新输入...'],
    ['qz', '', '用户名或密码不能为空，请重新输入...'],
    ['qz', 'QZ', '用户名或密码不对，请重新输入...'],
    ['nobody', 'qz', '用户名或密码不对，请重新输入...'],
  ];
  for (const [user, password, message] of cases) {
    await page.fill('input[name=UserName]', user);
    await page.fill('input[name=Password]', password);
    await page.click('#loginButton');
    assert.deepEqual(await s.takeAlert(page), { kind: 'err', text: message }, `${user}/${password}`);
    assert.match(page.url(), /index\.htm$/);
  }
  // Enter in a field submits nothing.
  await page.fill('input[name=UserName]', 'qz');
  await page.fill('input[name=Password]', 'qz');
  await page.press('input[name=Password]', 'Enter');
  await page.waitForTimeout(300);
  assert.match(page.url(), /index\.htm$/);
  await page.close();
});

test('after login the frameset shows top bar, menu and start page; the menu opens the pages', async () => {
  const page = await s.openSession(browser, program.url, 'admin', 'admin');
  const titles = await page.evaluate(() => [document.title, ...Array.from({ length: top.frames.length },
    (_, i) => top.frames[i].document.title)]);
  assert.deepEqual(titles, ['frame.htm', 'top.htm', 'menu', 'home.htm']);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('Main').rows, document.getElementById('m2').cols]),
    ['85,*', '216,*']);

  const top = s.frame(page, 'top');
  const d = new Date();
  const days = ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六'];
  assert.equal(await top.textContent('#today'), `${d.getFullYear()}年${d.getMonth() + 1}月${d.getDate()}日 ${days[d.getDay()]}`);

  const menu = s.frame(page, 'MenuFrame');
  assert.equal(await menu.textContent('#menuHead'), '系统菜单');
  const entries = [
    ['付款收款导入', 'qz_import.htm', '付款收款导入'], ['跨年余额转入', 'qz_kn.htm', '跨年余额转入'],
    ['数据审核退审', 'qz_lock.htm', '数据审核退审'], ['付款收款查询', 'qz_select.htm', '付款收款查询'],
    ['付款收款汇总', 'qz_sum.htm', '付款收款汇总'], ['付款收款报表', 'qz_rp.htm', '付款收款报表'],
    ['基础数据维护', 'base.htm', '基础数据维护'], ['数据备份恢复', 'dbbak.htm', '数据备份恢复'],
    ['用户密码修改', 'passwd.htm', '用户密码修改'],
  ];
  for (const [text, file, heading] of entries) {
    const mid = await s.openMenu(page, text);
    assert.equal(await mid.title(), file);
    assert.equal(await mid.textContent('h1'), heading);
  }
  // Back in history through the top bar.
  const mid = s.frame(page, 'mid');
  await Promise.all([mid.waitForNavigation(), top.click('#btnBack')]);
  assert.equal(await s.frame(page, 'mid').title(), 'dbbak.htm');

  // The base page links every reference page, each titled by its own name.
  let base = await s.openMenu(page, '基础数据维护');
  const links = await base.$$eval('a', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
  assert.deepEqual(links, [['年份', 'lb5.htm'], ['账套', 'lb7.htm'], ['科目', 'km.htm'], ['内部分类', 'dw.htm'],
    ['项目名称', 'lb8.htm'], ['付（收）款方', 'lb9.htm'], ['付（收）款方导入', 'lb9_pl.htm'],
    ['类别一', 'lb1.htm'], ['类别二', 'lb2.htm'], ['类别三', 'lb3.htm'], ['类别四', 'lb4.htm']]);
  const headings = { 'lb5.htm': '年份维护', 'lb7.htm': '账套维护', 'km.htm': '科目增加（维护到二级）',
    'dw.htm': '内部分类增加（维护到二级）', 'lb8.htm': '项目名称维护', 'lb9.htm': '付（收）款方维护',
    'lb9_pl.htm': '付（收）款方批量导入', 'lb1.htm': '类别一维护', 'lb4.htm': '类别四维护' };
  for (const [file, heading] of Object.entries(headings)) {
    const f = await s.openPage(page, file);
    assert.equal(await f.title(), file);
    assert.equal(await f.textContent('h1'), heading);
  }
  await page.close();
});

test('no page offers a context menu or lets Enter submit', async () => {
  const page = await s.openSession(browser, program.url);
  const mid = await s.openPage(page, 'lb7.htm');
  const prevented = await mid.evaluate(() => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    return !document.body.dispatchEvent(e);
  });
  assert.equal(prevented, true);
  await mid.fill('input[name=LB2]', '不应提交');
  await mid.press('input[name=LB2]', 'Enter');
  await page.waitForTimeout(300);
  assert.equal(await mid.inputValue('input[name=LB2]'), '不应提交');
  const options = await mid.$$eval('select[name=LB] option', (os) => os.map((o) => o.value));
  assert.equal(options.includes('不应提交'), false);
  await page.close();
});

test('the message box closes with its 确定 button, Enter or Esc, and gives the focus back', async () => {
  const page = await s.openSession(browser, program.url);
  const mid = await s.openPage(page, 'lb7.htm');
  const closers = [
    ['the button', () => mid.click('#sAlertOk')],
    ['Enter', () => page.keyboard.press('Enter')],
    ['Esc', () => page.keyboard.press('Escape')],
    ['the title bar', () => mid.click('#sAlertTitle')],
  ];
  for (const [how, close] of closers) {
    await mid.fill('input[name=LB2]', '');
    await mid.focus('input[name=btnAdd]');
    await page.keyboard.press('Space');  // the add button, refused for the empty name
    await mid.waitForSelector('#sAlertOk', { state: 'visible' });
    assert.equal(await mid.$eval('#sAlertOk', (b) => b.value.trim()), '确 定');
    await mid.waitForFunction(() => document.activeElement.id === 'sAlertOk');
    await close();
    assert.equal(await mid.$$eval('#sAlertBox, #sAlertBg', (b) => b.length), 0, how);
    assert.equal(await mid.evaluate(() => document.activeElement.name), 'btnAdd', how);
  }
  await page.close();
});

test('no page load asks for anything the program does not have (the icon included)', async () => {
  const page = await s.openSession(browser, program.url);
  const missing = [];
  page.on('response', (r) => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
  for (const name of ['qz_input.htm', 'base.htm', 'lb7.htm', 'dw.htm', 'passwd.htm', 'dbbak.htm']) await s.openPage(page, name);
  await page.goto(program.url);
  await page.waitForTimeout(300);
  assert.deepEqual(missing, []);
  const icon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
  const answer = await page.request.get(icon);
  assert.equal(answer.headers()['content-type'], 'image/png');
  await page.close();
});

test('the help button says whether it opened the help document', async () => {
  // A stand-in for the desktop's opener, so that the test opens nothing.
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-opener-'));
  fs.writeFileSync(path.join(bin, 'xdg-open'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  const own = await s.startProgram({ env: { PATH: `${bin}:${process.env.PATH}` } });
  try {
    const page = await s.openSession(browser, own.url);
    const mid = s.frame(page, 'mid');
    await s.frame(page, 'top').click('#btnHelp');
    assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '帮助文档已在新窗口中打开。' });
    fs.rmSync(path.join(own.folder, 'help'), { recursive: true, force: true });
    await s.frame(page, 'top').click('#btnHelp');
    assert.deepEqual(await s.takeAlert(mid),
      { kind: 'err', text: '没有找到帮助文档：程序文件夹中没有 help.chm，也没有 help/index.htm。' });
    await page.close();
  } finally {
    await own.stop();
    fs.rmSync(bin, { recursive: true, force: true });
  }
});
