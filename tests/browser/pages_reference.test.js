// Reference data as a bookkeeper maintains it: years, projects (with renaming), the
// account tree (add, delete, undo) and the users (add, change, delete; admin stays).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const s = require('./pages_support.js');

let program, browser, page;

before(async () => {
  program = await s.startProgram();
  browser = await s.startBrowser();
  page = await s.openSession(browser, program.url);
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
});

const names = (f, sel) => f.$$eval(`${sel} option`, (os) => os.map((o) => o.value).filter((v) => v !== ''));

test('every list page keeps its own list: form, buttons, the load call and the messages that name it', async () => {
  const cases = [
    ['lb1.htm', '1', '类别名称'], ['lb2.htm', '2', '类别名称'], ['lb3.htm', '3', '类别名称'],
    ['lb4.htm', '4', '类别名称'], ['lb5.htm', '5', '年份'], ['lb7.htm', '7', '账套'],
    ['lb8.htm', '8', '项目名称', true], ['lb9.htm', '9', '付（收）款方', true],
  ];
  for (const [file, list, name, rename] of cases) {
    const calls = [];
    const listen = (r) => { if (r.url().endsWith('/userBeans')) calls.push(JSON.parse(r.postData())); };
    page.on('request', listen);
    const mid = await s.openPage(page, file);
    page.off('request', listen);
    assert.deepEqual(calls.map((c) => [c.page, c.bean, c.method, c.param]), [[file, 'LB', 'option', list]], file);
    assert.deepEqual(await mid.$eval('form[name=form2]', (f) => [f.id, f.getAttribute('action'),
      Array.from(f.elements).map((e) => [e.name, e.type, e.value])]), ['form2', file, [
      ['LB', 'select-one', ''], ['LB2', 'text', ''], ['btnAdd', 'button', '增 加'],
      ...(rename ? [['btnUpd', 'button', '修 改']] : []), ['btnDel', 'button', '删 除']]], file);
    await mid.click('input[name=btnAdd]');
    assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: `要增加的${name}不能为空，请重新输入...` }, file);
    await mid.click('input[name=btnDel]');
    assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: `要删除的${name}不能为空，请重新选择...` }, file);
    if (rename) {
      await mid.click('input[name=btnUpd]');
      assert.deepEqual(await s.takeAlert(mid),
        { kind: 'err', text: `选择修改的${name}和输入要修改的名称，请重新选择或输入...` }, file);
    }
  }
});

test('a year is added and deleted on the year page, with the messages of the year list', async () => {
  let mid = await s.openPage(page, 'lb5.htm');
  assert.equal((await mid.$$eval('select[name=LB] option', (os) => os.length)) > 1, true);
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '要增加的年份不能为空，请重新输入...' });
  await mid.click('input[name=btnDel]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '要删除的年份不能为空，请重新选择...' });

  // Only four digits make a year; the page says so before any call.
  const calls = [];
  const listen = (r) => { if (r.url().endsWith('/userBeans')) calls.push(r.postData()); };
  page.on('request', listen);
  for (const bad of ['26', '20311', '２０３１', '2031年']) {
    await mid.fill('input[name=LB2]', bad);
    await mid.click('input[name=btnAdd]');
    assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '年份必须是四位数字，如：2026，请重新输入...' }, bad);
  }
  page.off('request', listen);
  assert.deepEqual(calls, []);
  await mid.fill('input[name=LB2]', '2031');
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '年份增加成功。' });
  assert.ok((await names(mid, 'select[name=LB]')).includes('2031'));
  // The same year twice is refused by the list.
  await mid.fill('input[name=LB2]', '2031');
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '年份增加失败，检查相同的年份...' });

  await mid.selectOption('select[name=LB]', '2031');
  mid = await s.clickAndLoad(page, 'input[name=btnDel]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '年份删除成功。' });
  assert.equal((await names(mid, 'select[name=LB]')).includes('2031'), false);
});

test('reference pages keep their place: the list has one size empty or full, no empty tile', async () => {
  let mid = await s.openPage(page, 'lb4.htm');
  const place = () => mid.evaluate(() => {
    const r = (sel) => { const b = document.querySelector(sel).getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; };
    return [r('select[name=LB]'), r('input[name=btnAdd]'), r('input[name=btnDel]')];
  });
  const empty = await place();
  assert.ok(empty[0][2] >= 200 && empty[0][3] >= 200, `list of ${empty[0]}`);
  await mid.fill('input[name=LB2]', '一个相当长的类别名称，比列表还要宽得多的名称');
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  await s.takeAlert(mid);
  assert.deepEqual(await place(), empty);

  mid = await s.openPage(page, 'base.htm');
  const tiles = await mid.$$eval('.links td', (tds) => tds.map((td) => [td.textContent.trim(), getComputedStyle(td).borderTopStyle]));
  assert.deepEqual(tiles.filter(([text, border]) => text === '' && border !== 'none'), []);
});

test('a project is added and renamed on the project page', async () => {
  let mid = await s.openPage(page, 'lb8.htm');
  await mid.fill('input[name=LB2]', '滨江花园一期');
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '项目名称增加成功。' });

  await mid.selectOption('select[name=LB]', '滨江花园一期');
  await mid.click('input[name=btnUpd]');
  assert.deepEqual(await s.takeAlert(mid),
    { kind: 'err', text: '选择修改的项目名称和输入要修改的名称，请重新选择或输入...' });
  await mid.selectOption('select[name=LB]', '滨江花园一期');
  await mid.fill('input[name=LB2]', '滨江花园二期');
  mid = await s.clickAndLoad(page, 'input[name=btnUpd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '项目名称修改成功。' });
  const list = await names(mid, 'select[name=LB]');
  assert.ok(list.includes('滨江花园二期') && !list.includes('滨江花园一期'), list.join());
});

test('a level-2 account is added under 应付, deleted with confirmation and restored', async () => {
  let mid = await s.openPage(page, 'km.htm');
  const items = () => mid.$$eval('#treeView .item', (xs) => xs.map((x) => [x.getAttribute('mc'), x.getAttribute('dm')]));
  const tree = await items();
  const payable = tree.find(([mc]) => mc === '1.应付');
  assert.ok(payable, JSON.stringify(tree));
  assert.match(payable[1], /^DM1[0-9A-F]{16}$/);

  await mid.click(`#treeView .item[dm="${payable[1]}"]`);
  assert.deepEqual(await mid.$$eval('select[name=GCXM] option', (os) => os.map((o) => [o.value, o.textContent])),
    [[payable[1], '应付']]);  // the key chosen, the name as shown
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '要增加的科目名称不能为空，请重新输入...' });
  await mid.fill('input[name=GCXM2]', '质保金');
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '科目名称增加成功。' });
  let added = (await items()).find(([mc]) => mc === '2.质保金');
  assert.ok(added);
  assert.match(added[1], /^DM2[0-9A-F]{16}$/);
  // It sits under 应付.
  assert.equal(await mid.$eval(`#treeView .item[dm="${added[1]}"]`,
    (x) => x.parentNode.parentNode.parentNode.querySelector('.item').getAttribute('mc')), '1.应付');

  // The same name under the same parent is refused.
  await mid.click(`#treeView .item[dm="${payable[1]}"]`);
  await mid.fill('input[name=GCXM2]', '质保金');
  await mid.click('input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '科目名称增加失败，检查相同的科目名称...' });

  page.dialogs.length = 0;
  await mid.click(`#treeView .item[dm="${added[1]}"]`);
  mid = await s.clickAndLoad(page, 'input[name=btnDel]');
  assert.deepEqual(page.dialogs, ['删除这个科目选框及全部子项目，请慎重！ 你确定吗？\n如果不能确定，请点击取消按钮。']);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '科目名称删除成功。' });
  assert.equal((await items()).some(([mc]) => mc === '2.质保金'), false);

  page.dialogs.length = 0;
  mid = await s.clickAndLoad(page, 'input[name=btnRe]');
  assert.deepEqual(page.dialogs, ['恢复上一步操作， 你确定吗？\n如果不能确定，请点击取消按钮。']);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '恢复上一步操作成功。' });
  assert.deepEqual((await items()).find(([mc]) => mc === '2.质保金'), added);

  // The entry page offers the new account under 应付.
  const entry = await s.openMenu(page, '财务付款录入');
  assert.ok((await names(entry, 'select[name=KM2]')).includes('质保金'));
});

test('units are kept to two levels: a top unit, a unit under it, nothing deeper', async () => {
  let mid = await s.openPage(page, 'dw.htm');
  const item = (mc) => mid.$eval(`#treeView .item[mc="${mc}"]`, (x) => x.getAttribute('dm'));
  await mid.click('#treeView .item[mc=""]');
  assert.equal(await mid.inputValue('select[name=GCXM]'), '');
  await mid.fill('input[name=GCXM2]', '三分公司');
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '单位名称增加成功。' });
  assert.match(await item('1.三分公司'), /^DM1/);
  // Names are shown without their level prefix, also when chosen.
  assert.equal(await mid.textContent('#treeView .item[mc="1.三分公司"]'), '三分公司');

  await mid.click('#treeView .item[mc="1.三分公司"]');
  await mid.fill('input[name=GCXM2]', '项目部');
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '单位名称增加成功。' });
  assert.match(await item('2.项目部'), /^DM2/);

  const calls = [];
  const listen = (r) => { if (r.url().endsWith('/userBeans')) calls.push(r.postData()); };
  page.on('request', listen);
  await mid.click('#treeView .item[mc="2.项目部"]');
  await mid.fill('input[name=GCXM2]', '第三级');
  await mid.click('input[name=btnAdd]');
  assert.equal((await s.takeAlert(mid)).kind, 'err');
  assert.deepEqual(calls, []);
  page.off('request', listen);

  // Folding hides the children.
  await mid.click('#treeView .item[mc="1.三分公司"] >> xpath=preceding-sibling::img');
  assert.equal(await mid.isVisible('#treeView .item[mc="2.项目部"]'), false);

  const entry = await s.openMenu(page, '财务付款录入');
  assert.ok((await names(entry, 'select[name=DW2]')).includes('项目部'));
});

test('admin adds, changes and deletes users; no password is ever shown; admin is never sent for deletion', async () => {
  const admin = await s.openSession(browser, program.url, 'admin', 'admin');
  let mid = await s.openMenu(admin, '用户密码修改');
  const users = async () => mid.$$eval('select[name=USER3] option', (os) => os.map((o) => o.textContent));
  const noPasswordShown = async (...passwords) => {
    const text = await mid.evaluate(() => document.body.innerText + document.body.innerHTML);
    for (const p of passwords) assert.equal(text.includes(p), false, `password ${p} shown`);
  };
  assert.ok((await users()).includes('用户名：admin'));
  assert.equal(await mid.isVisible('#pane1'), true);

  await mid.fill('input[name=newUserName]', 'zhang');
  await mid.fill('input[name=newPassword]', 'a1zz');
  await mid.fill('input[name=Password]', 'a2zz');
  await mid.click('input[name=btnInsert]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '新密码和确认密码不相同，请重新输入...' });
  for (const [first, second] of [['', ''], ['a1zz', ''], ['', 'a1zz']]) {
    await mid.fill('input[name=newPassword]', first);
    await mid.fill('input[name=Password]', second);
    await mid.click('input[name=btnInsert]');
    assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '密码不能为空，请重新输入...' });
  }
  await mid.fill('input[name=newPassword]', 'a1zz');
  await mid.fill('input[name=Password]', 'a1zz');
  await mid.click('input[name=btnInsert]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '用户和密码增加成功！' });
  assert.ok((await users()).includes('用户名：zhang'));
  await noPasswordShown('a1zz', '：admin，');
  await mid.fill('input[name=newUserName]', 'zhang');
  await mid.fill('input[name=newPassword]', 'x');
  await mid.fill('input[name=Password]', 'x');
  await mid.click('input[name=btnInsert]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '这个用户名系统已经存在，请更换用户名...' });

  // admin sets another user's password without the old one, and needs the old one for its own.
  await mid.click('#tab2');
  assert.equal(await mid.isVisible('#pane2'), true);
  assert.equal(await mid.isVisible('#pane1'), false);
  await mid.selectOption('select[name=USER3]', 'zhang');
  assert.equal(await mid.isVisible('input[name=oldPassword3]'), false);
  await mid.fill('input[name=newPassword3]', 'b2zz');
  await mid.fill('input[name=Password3]', 'b2zz');
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '用户和密码修改成功！' });
  await noPasswordShown('b2zz');
  await mid.selectOption('select[name=USER3]', 'admin');
  assert.equal(await mid.isVisible('input[name=oldPassword3]'), true);
  await mid.fill('input[name=oldPassword3]', 'wrong');
  await mid.fill('input[name=newPassword3]', 'admin');
  await mid.fill('input[name=Password3]', 'admin');
  await mid.click('input[name=btnUpdate]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: '原密码不对，请重新输入...' });

  // Another user sees only itself, changes its own password after the old one, and
  // manages nobody.
  const zhang = await s.openSession(browser, program.url, 'zhang', 'b2zz');
  const own = await s.openMenu(zhang, '用户密码修改');
  assert.deepEqual(await own.$$eval('select[name=USER3] option', (os) => os.map((o) => o.value)), ['zhang']);
  assert.equal(await own.isVisible('#pane2'), true);
  for (const tab of ['#tab1', '#tab3']) {
    await own.click(tab);
    assert.equal(await own.isVisible('form[name=form2]') || await own.isVisible('form[name=form4]'), false, tab);
  }
  await own.click('#tab2');
  const change = async (old, first, second) => {
    await own.fill('input[name=oldPassword3]', old);
    await own.fill('input[name=newPassword3]', first);
    await own.fill('input[name=Password3]', second);
    await own.click('input[name=btnUpdate]');
    return s.takeAlert(own);
  };
  assert.deepEqual(await change('nope', 'c3zz', 'c3zz'), { kind: 'err', text: '原密码不对，请重新输入...' });
  assert.deepEqual(await change('b2zz', '', ''), { kind: 'err', text: '密码不能为空，请重新输入...' });
  assert.deepEqual(await change('b2zz', 'c3zz', 'c3zz'), { kind: 'msg', text: '用户和密码修改成功！' });
  // Calls made around the page are refused by the program as well.
  assert.equal(await own.evaluate(() => external.userBeans('passwd.htm', 'Login', 'del', '')), false);
  await zhang.close();

  // The program acts for whoever logged in last: admin again.
  await admin.close();
  const again = await s.openSession(browser, program.url, 'admin', 'admin');
  mid = await s.openMenu(again, '用户密码修改');
  await mid.click('#tab3');
  const calls = [];
  const listen = (r) => { if (r.url().endsWith('/userBeans')) calls.push(r.postData()); };
  again.on('request', listen);
  await mid.selectOption('select[name=USER4]', 'admin');
  await mid.click('input[name=btnDel]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'err', text: 'admin是管理员权限，不能删除。' });
  assert.deepEqual(calls, []);
  again.off('request', listen);

  await mid.selectOption('select[name=USER4]', 'zhang');
  await mid.click('input[name=btnDel]');
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '用户和删除修改成功！' });
  assert.equal((await users()).some((u) => u.includes('zhang')), false);
  assert.equal((await mid.$$eval('select[name=USER4] option', (os) => os.map((o) => o.value))).includes('zhang'), false);
  await again.close();

  // The changed set of users is what the login page checks.
  const login = await browser.newPage();
  await login.goto(program.url);
  await login.fill('input[name=UserName]', 'zhang');
  await login.fill('input[name=Password]', 'c3zz');
  await login.click('#loginButton');
  assert.deepEqual(await s.takeAlert(login), { kind: 'err', text: '用户名或密码不对，请重新输入...' });
  await login.close();
});
