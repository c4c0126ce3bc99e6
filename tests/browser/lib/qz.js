// Harness of the browser tests: the program in serve mode on a fresh program folder (the
// files of program/ and a new delivered database), and Chromium driven by playwright-core.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '..', '..', '..');
const buildDir = process.env.QZ_BUILD_DIR || path.join(repo, 'build');

const chromiumArgs = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

function copyTree(from, to) {
  fs.mkdirSync(to, { recursive: true });
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const src = path.join(from, entry.name);
    const dst = path.join(to, entry.name);
    if (entry.isDirectory()) copyTree(src, dst);
    else if (entry.isFile()) fs.copyFileSync(src, dst);
  }
}

// A program folder in a new temporary directory: program/ copied, qz.fdb delivered.
function makeProgramFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-browser-'));
  copyTree(path.join(repo, 'program'), folder);
  execFileSync(path.join(buildDir, 'qz-mkdb'), [path.join(folder, 'qz.fdb')], { stdio: 'ignore' });
  return folder;
}

// Starts `qz --serve --port 0` on a fresh folder (or `options.folder`). Resolves to
// { url, folder, child, stderr(), stop() }; stop() ends the program with SIGTERM, waits
// for it and removes the folder it made. The environment's extra entries go in options.env.
async function startProgram(options = {}) {
  const ownFolder = !options.folder;
  const folder = options.folder || makeProgramFolder();
  const env = {
    ...process.env,
    QZ_LOG_DIR: path.join(folder, 'log'),
    QZ_SPREADSHEET: '/bin/true',  // nothing is really opened during tests
    ...(options.env || {}),
  };
  const child = spawn(path.join(buildDir, 'qz'), ['--serve', '--port', '0', '--folder', folder],
    { stdio: ['ignore', 'pipe', 'pipe'], env });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const end = out.indexOf('\n');
      if (end >= 0) resolve(out.slice(0, end).trim());
    });
    exited.then(({ code }) => reject(new Error(`qz ended with ${code} before serving: ${errors}`)));
  });
  let stopped = null;
  return {
    url,
    folder,
    child,
    exited,
    stderr: () => errors,
    stop() {
      if (!stopped) {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
        stopped = exited.then((result) => {
          if (ownFolder) fs.rmSync(folder, { recursive: true, force: true });
          return result;
        });
      }
      return stopped;
    },
  };
}

async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.QZ_CHROMIUM || '/usr/bin/chromium',
    args: chromiumArgs,
  });
}

// The frame named `name` (top, MenuFrame, mid) of the frameset page.
function frameNamed(page, name) {
  return page.frames().find((f) => f.name() === name) || null;
}

// The content frame "mid", once its document has loaded.
async function contentFrame(page) {
  await page.waitForFunction(() => window.frames.mid && window.frames.mid.document.readyState === 'complete');
  return frameNamed(page, 'mid');
}

// Logs in with the delivered account (the login page's pre-filled fields) and waits for
// the frameset.
async function logIn(page, url) {
  await page.goto(url);
  await page.evaluate(() => { if (typeof loginCheck === 'function') loginCheck(); else document.forms[0].submit(); });
  // Every frame loaded (each gets the host script only once its document is there).
  await page.waitForFunction(() => window.frames.length === 3 && window.frames.mid &&
    Array.from({ length: 3 }, (_, i) => window.frames[i]).every((f) =>
      f.document.readyState === 'complete' && typeof f.external?.userBeans === 'function'));
}

module.exports = {
  repo, buildDir, chromiumArgs, makeProgramFolder, startProgram, launchBrowser,
  frameNamed, contentFrame, logIn,
};
