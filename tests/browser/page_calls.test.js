// What pages ask of the program: lists asked once in a session are used again until the
// user changes a list, and calls that read no field send no form fields.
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

// The bridge calls a step makes: [route, param, whether its view carries form fields].
async function callsOf(page, step) {
  const calls = [];
  const seen = (request) => {
    if (!request.url().endsWith('/~host/userBeans')) return;
    const body = JSON.parse(request.postData());
    const fields = body.view.frames.some((f) => f.forms.length > 0 || f.frames.some((g) => g.forms.length > 0));
    calls.push([`${body.bean}.${body.method}`, body.param, fields]);
  };
  page.on('request', seen);
  try {
    await step();
  } finally {
    page.off('request', seen);
  }
  return calls;
}

const books = (mid) => mid.$$eval('select[name=LB7] option', (os) => os.map((o) => o.value));

test('the entry page asks for its lists once a session, and again after a list changed', async () => {
  const page = await s.openSession(browser, program.url);
  const first = await callsOf(page, () => s.openMenu(page, '财务付款录入'));
  const lists = first.filter(([route]) => /\.(option2|option3|optionPoint2)$/.test(route));
  assert.ok(lists.length >= 8, JSON.stringify(first));
  assert.deepEqual(lists.filter(([, , fields]) => fields), [], 'list calls send no form fields');

  let mid;
  const again = await callsOf(page, async () => { mid = await s.openMenu(page, '财务付款录入'); });
  assert.deepEqual(again.filter(([route]) => /\.(option2|option3|optionPoint2)$/.test(route)), []);
  const before = await books(mid);
  assert.ok(before.length > 1);

  // A new book: the next page open asks for the lists again and shows it.
  mid = await s.openPage(page, 'lb7.htm');
  await mid.fill('input[name=LB2]', '新账套');
  mid = await s.clickAndLoad(page, 'input[name=btnAdd]');
  const after = await callsOf(page, async () => { mid = await s.openMenu(page, '财务付款录入'); });
  assert.ok(after.some(([route, param]) => route === 'LB.option2' && param === '7'));
  assert.deepEqual((await books(mid)).sort(), [...before, '新账套'].sort());

  // Calls that read the page still send its fields.
  const find = await callsOf(page, () => mid.click('input[name=btnFind]'));
  assert.deepEqual(find, [['QzFk.getList', '', true]]);
});
