// The backup page on a ledger that lives on a Firebird server (QZ_TEST_SERVER, from
// tools/fbserver.sh env): backup into a slot on the server, a restore refused with its reason
// while another program is attached, and done once it has gone. Skipped without a server.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const qz = require('./lib/qz.js');
const s = require('./pages_support.js');

const server = process.env.QZ_TEST_SERVER;
const skip = server ? false : 'QZ_TEST_SERVER is not set (tools/fbserver.sh start; eval "$(tools/fbserver.sh env)")';
const user = process.env.QZ_TEST_SERVER_USER || 'SYSDBA';
const password = process.env.QZ_TEST_SERVER_PASSWORD || '';
const database = `${server}:${process.env.QZ_TEST_SERVER_DIR}/browser-${process.pid}.fdb`;

let program, browser, folder;

// Another program attached to the database until its input is closed.
function attachOther() {
  const isql = spawn('isql-fb', ['-q', '-user', user, '-password', password, database],
    { stdio: ['pipe', 'ignore', 'ignore'] });
  const ended = new Promise((resolve) => isql.on('exit', resolve));
  return { close: () => { isql.stdin.end(); return ended; } };
}

function attachments() {
  const out = execFileSync('isql-fb', ['-q', '-user', user, '-password', password, database],
    { input: 'select count(*) from mon$attachments where mon$system_flag = 0;\n' }).toString();
  return Number(out.match(/(\d+)\s*$/)[1]) - 1;  // without this query's own attachment
}

async function waitForAttachments(count) {
  for (let i = 0; i < 100 && attachments() !== count; i++) await new Promise((r) => setTimeout(r, 100));
  assert.equal(attachments(), count);
}

before(async () => {
  if (skip) return;
  execFileSync(path.join(qz.buildDir, 'qz-mkdb'), ['--user', user, '--password', password, database]);
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-browser-server-'));
  fs.writeFileSync(path.join(folder, 'qz.conf'),
    `database = ${database}\nuser = ${user}\npassword = ${password}\n`);
  program = await s.startProgram({ folder });
  browser = await s.startBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (program) await program.stop();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
  if (!skip) {
    execFileSync('isql-fb', ['-q', '-user', user, '-password', password, database],
      { input: 'drop database;\n', stdio: ['pipe', 'ignore', 'ignore'] });
  }
});

test('a restore on the server is refused while another program is attached', { skip }, async () => {
  const page = await s.openSession(browser, program.url);
  const mid = await s.openMenu(page, '数据备份恢复');
  await mid.selectOption('#bfList', 'qz_bak1.fdb');
  await mid.click('input[name=btnBackup]');
  await s.workDone(mid);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '备份成功...' });
  assert.match(await mid.textContent('#reList option[value="qz_bak1.fdb"]'), /^备份一 \(备份时间：/);

  const other = attachOther();
  try {
    await waitForAttachments(2);  // the program and the other one
    await mid.selectOption('#reList', 'qz_bak1.fdb');
    await mid.click('input[name=btnRestore]');
    await s.workDone(mid);
    const refused = await s.takeAlert(mid);
    assert.equal(refused.kind, 'err');
    assert.match(refused.text, /^恢复失败\.\.\.恢复没有进行：还有 1 个其他连接正在使用这个数据库/);
  } finally {
    await other.close();
  }
  await waitForAttachments(1);
  await mid.selectOption('#reList', 'qz_bak1.fdb');
  await mid.click('input[name=btnRestore]');
  await s.workDone(mid);
  assert.deepEqual(await s.takeAlert(mid), { kind: 'msg', text: '恢复成功...' });
  await page.close();
});
