// Support for the page tests: a program on a fresh delivered database, a browser, and the
// steps a bookkeeper takes (log in, open a menu entry, read the message box).
'use strict';
const qz = require('./lib/qz.js');

// The program on a fresh delivered database, and Chromium; both from the harness.
const startProgram = (options) => qz.startProgram(options);
const startBrowser = () => qz.launchBrowser();

// A logged-in session: the frameset, with helpers for its frames.
// `prepare` runs on the new page before it loads anything (a fixed clock, say).
async function openSession(browser, url, user = 'qz', password = 'qz', prepare = null) {
  const page = await browser.newPage();
  if (prepare) await prepare(page);
  page.dialogs = [];
  page.on('dialog', async (d) => { page.dialogs.push(d.message()); await d.accept(); });
  await page.goto(url);
  await page.fill('input[name=UserName]', user);
  await page.fill('input[name=Password]', password);
  await Promise.all([page.waitForURL(/frame\.htm/), page.click('#loginButton')]);
  await page.waitForFunction(() => top.frames.length === 3 && top.frames[2].document.readyState === 'complete');
  return page;
}

function frame(page, name) { return page.frame({ name }); }

// Opens a page in the work frame through the menu (or directly by name) and waits for it.
async function openMenu(page, text) {
  const menu = frame(page, 'MenuFrame');
  const mid = frame(page, 'mid');
  await Promise.all([
    mid.waitForNavigation({ waitUntil: 'load' }),
    menu.click(`p:text-is("${text}")`),
  ]);
  return frame(page, 'mid');
}

async function openPage(page, name) {
  const mid = frame(page, 'mid');
  await Promise.all([mid.waitForNavigation({ waitUntil: 'load' }), mid.evaluate((n) => { location.href = n; }, name)]);
  return frame(page, 'mid');
}

// Clicks a button that reloads or navigates the work frame.
async function clickAndLoad(page, selector) {
  const mid = frame(page, 'mid');
  await Promise.all([mid.waitForNavigation({ waitUntil: 'load' }), mid.click(selector)]);
  return frame(page, 'mid');
}

// Long work started from the page (progress.js): waits until its progress box is gone.
async function workDone(f) {
  await f.waitForSelector('#progressBox', { state: 'detached', timeout: 120000 });
  return f;
}

// The message box: its kind ("msg" or "err") and its text; closes it.
async function takeAlert(f) {
  const box = await f.$('#sAlertBox');
  if (!box) return null;
  const kind = await box.getAttribute('data-type');
  const text = (await f.textContent('#sAlertMsg')).trim();
  await f.click('#sAlertTitle');
  return { kind, text };
}

module.exports = {
  startProgram, startBrowser, openSession, frame, openMenu, openPage, clickAndLoad, workDone, takeAlert,
};
