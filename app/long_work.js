// Long work from a page (carry-forward, import, backup, restore, statement, export):
// external.startWork(page, bean, method, param, onStatus, onDone) sends the call with what
// the page shows and answers at once: '' when the work started, else why it cannot run now.
// The run is then polled without blocking the page: onStatus({title, phase, done, total,
// seconds}) while it runs; when it is done its writes are applied and onDone(result) runs.
(function () {
  'use strict';
  var host = window.qzHost;
  if (!host || !window.external) return;
  var pollEvery = 250;  // milliseconds

  function text(v) { return v === undefined || v === null ? '' : String(v); }

  // Work that changes the lists or the whole database: the list answers the host script
  // keeps for the session are dropped once it is done.
  var CHANGES_LISTS = { 'QzFk.insertPL2': 1, 'SQLTools.Restore': 1 };
  function forgetKeptAnswers() {
    try { top.qzKeptAnswers = {}; } catch (e) { }
  }

  function poll(job, onStatus, onDone, changesLists) {
    var xhr = new XMLHttpRequest();
    xhr.open('POST', host.base + 'workStatus', true);
    xhr.setRequestHeader('Content-Type', 'application/json; charset=utf-8');
    xhr.onload = function () {
      var status = xhr.status === 200 ? JSON.parse(xhr.responseText) : { state: 'unknown' };
      if (status.state === 'running') {
        if (onStatus) onStatus(status);
        setTimeout(function () { poll(job, onStatus, onDone, changesLists); }, pollEvery);
        return;
      }
      if (changesLists) forgetKeptAnswers();
      if (status.state === 'done') host.applyWrites(status.writes || []);
      if (onDone) onDone(status.result === true);
    };
    xhr.onerror = function () { if (onDone) onDone(false); };
    xhr.send(JSON.stringify({ job: job }));
  }

  window.external.startWork = function (page, bean, method, param, onStatus, onDone) {
    var answer = host.post('startWork', JSON.stringify({
      page: text(page), bean: text(bean), method: text(method), param: text(param),
      view: host.buildView(true)  // with the forms' fields: the work reads them
    }));
    if (typeof answer.job !== 'number') return text(answer.refused) || '未能开始。';
    poll(answer.job, onStatus, onDone, CHANGES_LISTS[text(bean) + '.' + text(method)] === 1);
    return '';
  };
})();
