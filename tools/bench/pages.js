// End-to-end page timings in headless Chromium against a running `qz --serve` on a
// generated ledger: each step from the click to the moment its result is visible, and the
// tab's peak resident memory and the program's meanwhile. Usage: node pages.js URL QZ_PID
// Results are recognised by what a person sees (visible rows, a message, a filled field),
// not by exact markup, so the steps keep working while the pages change.
'use strict';
const fs = require('node:fs');
const { chromium } = require('playwright-core');

const url = process.argv[2];
const programPid = process.argv[3];
const stepTimeout = 180000;              // milliseconds a step may take
const memoryCap = 4 * 1024 * 1024 * 1024;  // a tab above this is stopped (shared machine)

// Resident bytes of a process, 0 once it has ended.
function residentBytes(pid) {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) * 1024 : 0;
  } catch (e) {
    return 0;
  }
}

// Resident bytes of the browser's renderer processes (the tab and its frames).
async function rendererBytes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  let total = 0;
  for (const p of processInfo) {
    if (p.type !== 'renderer') continue;
    total += residentBytes(p.id);
  }
  return total;
}

// Runs `action` and waits for `visible`; the time between and the peak memory meanwhile.
async function measure(cdp, rows, name, action, visible) {
  let peak = await rendererBytes(cdp);
  const programBefore = programPid ? residentBytes(programPid) : 0;
  let programPeak = programBefore;
  let stopped = false, capped = false;
  const sampler = (async () => {
    while (!stopped) {
      const bytes = await rendererBytes(cdp).catch(() => 0);
      peak = Math.max(peak, bytes);
      if (programPid) programPeak = Math.max(programPeak, residentBytes(programPid));
      if (bytes > memoryCap) { capped = true; stopped = true; }
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  const start = process.hrtime.bigint();
  let outcome = 'ok', result;
  try {
    await action();
    let timer;
    result = await Promise.race([
      visible(),
      new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('timeout')), stepTimeout); }),
      (async () => {
        while (!capped && !stopped) await new Promise((r) => setTimeout(r, 50));
        if (capped) throw new Error('cap');
      })(),
    ]).finally(() => { clearTimeout(timer); stopped = true; });
  } catch (e) {
    outcome = e.message === 'cap' ? 'stopped above 4 GB' : e.message === 'timeout' ? 'no result in 180 s' : e.message.split('\n')[0];
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  stopped = true;
  await sampler;
  rows.push({ name, ms, peak, programBefore, programPeak, outcome });
  process.stderr.write(`  ${name}: ${ms.toFixed(0)} ms, ${mb(peak)}, program ${mb(programBefore)} to ${mb(programPeak)} ${outcome}\n`);
  if (outcome !== 'ok') throw new Error(`${name}: ${outcome}`);
  return result;
}

const mb = (bytes) => `${(bytes / 1048576).toFixed(0)} MB`;

const mid = (page) => page.frame({ name: 'mid' });

// The work frame has loaded the page titled `title`.
async function pageLoaded(page, title) {
  await page.waitForFunction((t) => {
    const f = top.frames.mid;
    return f && f.document.readyState === 'complete' && f.document.title === t;
  }, title, { timeout: stepTimeout, polling: 'raf' });
  return mid(page);
}

// Visible rows with text in the work frame (a table's or a grid's), at least `count`.
async function rowsVisible(page, count) {
  await page.waitForFunction((n) => {
    const doc = top.frames.mid.document;
    if (doc.readyState !== 'complete') return false;
    const view = top.frames.mid.innerHeight;
    let seen = 0;
    for (const r of doc.querySelectorAll('#main tr, [role=row]')) {
      const box = r.getBoundingClientRect();
      if (box.height > 0 && box.bottom > 0 && box.top < view && r.textContent.trim() !== '') seen++;
      if (seen >= n) return true;
    }
    return false;
  }, count, { timeout: stepTimeout, polling: 'raf' });
}

// Scrolls the result (its scrolling box, else the document) to its end; resolves when the
// rows shown there have text and the position stays at the end.
async function scrollToEnd(page) {
  return mid(page).evaluate(() => new Promise((resolve) => {
    const doc = document;
    let box = doc.scrollingElement;
    for (const el of doc.querySelectorAll('div, tbody, section')) {
      if (el.scrollHeight - el.clientHeight > box.scrollHeight - box.clientHeight &&
          getComputedStyle(el).overflowY !== 'visible') box = el;
    }
    box.scrollTop = box.scrollHeight;
    let last = null, steady = 0;
    const check = () => {
      const rows = doc.querySelectorAll('#main tr, [role=row]');
      const bottom = box === doc.scrollingElement ? innerHeight : box.getBoundingClientRect().bottom;
      let shown = '';
      for (let i = rows.length - 1; i >= 0; i--) {
        const b = rows[i].getBoundingClientRect();
        if (b.height > 0 && b.top < bottom && rows[i].textContent.trim() !== '') { shown = rows[i].textContent; break; }
      }
      const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 2;
      steady = shown !== '' && shown === last && atEnd ? steady + 1 : 0;
      last = shown;
      if (steady >= 2) resolve(shown); else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }));
}

// A visible element (not a field) whose text starts with `prefix`: the type-ahead's offer.
async function offerVisible(page, prefix) {
  const handle = await page.waitForFunction((p) => {
    const doc = top.frames.mid.document;
    for (const el of doc.querySelectorAll('body *')) {
      if (el.children.length || el.tagName === 'INPUT' || el.tagName === 'OPTION') continue;
      const text = el.textContent.trim();
      const box = el.getBoundingClientRect();
      if (text.startsWith(p) && box.height > 0 && box.width > 0) return text;
    }
    return false;
  }, prefix, { timeout: stepTimeout, polling: 'raf' });
  return handle.jsonValue();
}

// The page's message (the message box, or a dialog the page opened) after long or short work.
async function messageShown(page) {
  await page.waitForFunction(() => {
    const doc = top.frames.mid.document;
    return !doc.getElementById('progressBox') && (doc.getElementById('sAlertBox') || window.__dialogs > 0);
  }, null, { timeout: stepTimeout, polling: 'raf' });
}

async function workDone(page) {
  await page.waitForFunction(() => !top.frames.mid.document.getElementById('progressBox'),
    null, { timeout: stepTimeout, polling: 'raf' });
}

async function openMenu(page, text, title) {
  await page.frame({ name: 'MenuFrame' }).click(`p:text-is("${text}")`);
  return pageLoaded(page, title);
}

const optionValues = (f, name) => f.$$eval(`select[name=${name}] option`, (os) => os.map((o) => o.value).filter((v) => v !== ''));

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.QZ_CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const cdp = await browser.newBrowserCDPSession();
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('dialog', async (d) => { await page.evaluate(() => { window.__dialogs = (window.__dialogs || 0) + 1; }).catch(() => {}); await d.accept(); });
  const rows = [];
  try {
    await page.goto(url);
    await page.fill('input[name=UserName]', 'qz');
    await page.fill('input[name=Password]', 'qz');
    await measure(cdp, rows, 'login', () => page.click('#loginButton'), async () => {
      await page.waitForFunction(() =>
        top.frames.length === 3 && top.frames.mid && top.frames.mid.document.readyState === 'complete',
      null, { timeout: stepTimeout, polling: 'raf' });
      // The menu is shown once its entries are there, the landing page once its overview
      // has drawn the balances.
      while (!page.frame({ name: 'MenuFrame' })) await new Promise((r) => setTimeout(r, 10));
      await page.frame({ name: 'MenuFrame' }).waitForSelector('p:text-is("财务付款录入")', { timeout: stepTimeout });
      await page.waitForFunction(() => !!top.frames.mid.document.getElementById('balance-0'),
        null, { timeout: stepTimeout, polling: 'raf' });
    });

    // Entry: open, type-ahead, save a line.
    let f;
    await measure(cdp, rows, 'entry page open', () => page.frame({ name: 'MenuFrame' }).click('p:text-is("财务付款录入")'),
      async () => { f = await pageLoaded(page, 'qz_input.htm'); await f.waitForFunction(() => document.querySelectorAll('select[name=LB7] option').length > 1, null, { polling: 'raf' }); });
    const years = await optionValues(f, 'LB5');
    const year = years[years.length - 2];
    const book = (await optionValues(f, 'LB7'))[0];
    await f.selectOption('select[name=LB5]', year);
    await f.selectOption('select[name=LB6]', '05');
    await f.selectOption('select[name=LB7]', book);
    await f.selectOption('select[name=KM2]', (await optionValues(f, 'KM2'))[0]);
    const name = await measure(cdp, rows, 'type-ahead (two characters)', () => f.type('input[name=LB9]', '华信'),
      () => offerVisible(page, '华信'));
    await f.fill('input[name=LB9]', name);
    await f.fill('input[name=XZYFK]', '1234.56');
    await f.fill('input[name=XZFK]', '200');
    await measure(cdp, rows, 'save a line', () => f.click('input[name=btnAdd]'),
      () => f.waitForFunction(() => document.getElementsByName('DM')[0].value !== '', null, { polling: 'raf' }));

    // Query of a whole year and side, then its last row.
    f = await openMenu(page, '付款收款查询', 'qz_select.htm');
    await f.selectOption('select[name=LB5]', year);
    await f.selectOption('select[name=KM1]', '应付');
    await measure(cdp, rows, `query first screen (${year}, 应付)`, () => f.click('input[name=btnQuery]'),
      () => rowsVisible(page, 10));
    await measure(cdp, rows, 'scroll to the last row', async () => {}, () => scrollToEnd(page));

    f = await openMenu(page, '付款收款汇总', 'qz_sum.htm');
    await f.selectOption('select[name=LB5]', year);
    await f.selectOption('select[name=LB6]', '');
    await f.selectOption('select[name=KM1]', '应付');
    await f.selectOption('select[name=HZTJ]', 'LB9');
    await measure(cdp, rows, 'summary by counterparty', () => f.click('input[name=btnQuery]'), () => rowsVisible(page, 10));

    f = await openMenu(page, '付款收款报表', 'qz_rp.htm');
    await f.selectOption('select[name=LB5]', year);
    await f.selectOption('select[name=LB6]', '06');
    await f.selectOption('select[name=LB7]', book);
    await f.selectOption('select[name=KM1]', '应付');
    await measure(cdp, rows, 'statement (month 06)', () => f.click('input[name=btnRp]'), () => workDone(page));

    f = await openMenu(page, '跨年余额转入', 'qz_kn.htm');
    await f.selectOption('select[name=LB5]', years[years.length - 1]);
    await measure(cdp, rows, `carry-forward (${year} into ${years[years.length - 1]})`, () => f.click('input[name=btnKn]'),
      () => messageShown(page));
  } catch (e) {
    process.stderr.write(`  stopped: ${e.message}\n`);
  } finally {
    await browser.close();
  }
  console.log('| page step (headless Chromium)                | click to visible | tab peak memory | program memory (before, peak) |');
  console.log('|----------------------------------------------|------------------|-----------------|-------------------------------|');
  for (const r of rows) {
    const time = r.outcome === 'ok' ? `${r.ms.toFixed(0)} ms` : r.outcome;
    const program = `${mb(r.programBefore)}, ${mb(r.programPeak)}`;
    console.log(`| ${r.name.padEnd(44)} | ${time.padStart(16)} | ${mb(r.peak).padStart(15)} | ${program.padStart(29)} |`);
  }
}

main();
