// The host in a real browser: the external object in every frame, the bridge's writes,
// form capture before a post, and closeWindow ending the program.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startProgram, launchBrowser, contentFrame, logIn, frameNamed } = require('./lib/qz');

test('host bridge in Chromium', async (t) => {
  const program = await startProgram();
  const browser = await launchBrowser();
  t.after(async () => {
    await browser.close();
    await program.stop();
  });
  const page = await browser.newPage();

  await t.test('the login page has the external object and the login check reaches the program', async () => {
    await page.goto(program.url);
    assert.strictEqual(await page.evaluate(() => typeof external.userBeans), 'function');
    assert.strictEqual(await page.evaluate(() => external.userBeans('', 'Login', 'loginCheck', 'qz|wrong')), false);
    await logIn(page, program.url);
    for (const name of ['top', 'MenuFrame', 'mid']) {
      const frame = frameNamed(page, name);
      assert.ok(frame, name);
      assert.deepStrictEqual(await frame.evaluate(() => [typeof external.userBeans,
        typeof external.closeWindow, typeof external.help]), ['function', 'function', 'function'], name);
    }
  });

  await t.test('a call outside the table answers false and changes nothing', async () => {
    const mid = await contentFrame(page);
    const before = await mid.evaluate(() => document.documentElement.outerHTML);
    assert.strictEqual(await mid.evaluate(() => external.userBeans('', 'DeCustom', 'tmp', '')), false);
    assert.strictEqual(await mid.evaluate(() => document.documentElement.outerHTML), before);
  });

  await t.test('a posted form is captured, session set keeps it and ysMsg writes it into the first msgDiv', async () => {
    let mid = await contentFrame(page);
    const title = await mid.evaluate(() => document.title);
    // The posting page carries its own title first in the form, like the criteria pages.
    await Promise.all([
      page.waitForResponse((r) => r.request().method() === 'POST' && r.url().endsWith('/' + title)),
      mid.evaluate((t) => {
        const form = document.createElement('form');
        form.method = 'post';
        form.action = t;
        form.innerHTML = '<input type=hidden name=title><input name=LIST><input type=password name=PW value=x>';
        form.title.value = t;
        form.LIST.value = 'DM0001 应付&<b>';
        document.body.appendChild(form);
        form.submit();
      }, title),
    ]);
    mid = await contentFrame(page);
    await mid.evaluate(() => {
      document.body.insertAdjacentHTML('beforeend',
        '<span name="msgDiv">first</span><div id="msgDiv">second</div>');
    });
    assert.strictEqual(await mid.evaluate(() => external.userBeans('', 'session', 'set', '')), false);
    assert.strictEqual(await mid.evaluate(() => external.userBeans('', 'session', 'ysMsg', '')), false);
    const [first, second] = await mid.evaluate(() => {
      const els = [...document.querySelectorAll('body > [name=msgDiv], body > #msgDiv')];
      return [els[0].innerHTML, els[1].innerHTML];
    });
    assert.strictEqual(first, '<div id="msgDiv">DM0001 应付&amp;&lt;b&gt;</div>');
    assert.strictEqual(second, 'second');
  });

  await t.test('a call or an upload too large for the host is refused with a message shown', async () => {
    const mid = await contentFrame(page);
    const messages = [];
    const onDialog = async (d) => { messages.push(d.message()); await d.accept(); };
    page.on('dialog', onDialog);
    try {
      const answer = await mid.evaluate(() => external.userBeans('', 'session', 'set', 'x'.repeat(33 << 20)));
      assert.strictEqual(answer, false);
      assert.deepStrictEqual(messages, ['提交的内容大于 32 MB，程序没有接收。']);
      // A file chosen in a file input is uploaded at once; one over the limit is refused.
      await mid.evaluate(() => {
        document.body.insertAdjacentHTML('beforeend', '<input type=file id=bigFile>');
      });
      const big = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'qz-big-')), '大.xlsx');
      fs.writeFileSync(big, '');
      fs.truncateSync(big, (256 << 20) + 1);  // sparse: no disk taken
      try {
        await mid.setInputFiles('#bigFile', big);
      } finally {
        fs.rmSync(path.dirname(big), { recursive: true, force: true });
      }
      assert.deepStrictEqual(messages.slice(1), ['所选文件大于 256 MB，不能上传。']);
    } finally {
      page.off('dialog', onDialog);
    }
  });

  await t.test('closeWindow ends the program with status 0', async () => {
    const top = frameNamed(page, 'top');
    await top.evaluate(() => external.closeWindow());
    const { code } = await program.exited;
    assert.strictEqual(code, 0, program.stderr());
  });
});
