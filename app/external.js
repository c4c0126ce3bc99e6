// Host script: gives the page (and so every frame) the object "external" through which
// page scripts call the program, reports form posts before they leave, and uploads the
// files chosen in file inputs. Calls are synchronous, as the pages expect an answer at once.
(function () {
  'use strict';
  var script = document.currentScript;
  // The bridge lives beside this script: .../TOKEN/~host/
  var base = script && script.src ? script.src.replace(/external\.js([?#].*)?$/, '')
                                  : location.href.replace(/[^\/]*$/, '') + '~host/';
  var uploaded = new WeakMap();  // file input -> path that the host answered

  function post(endpoint, body, headers) {
    var xhr = new XMLHttpRequest();
    xhr.open('POST', base + endpoint, false);
    if (headers) {
      for (var h in headers) xhr.setRequestHeader(h, headers[h]);
    } else {
      xhr.setRequestHeader('Content-Type', 'application/json; charset=utf-8');
    }
    xhr.send(body);
    if (xhr.status !== 200) {
      var error = new Error('host answered ' + xhr.status);
      // A refusal of the host (too large, for example) carries a message for the user.
      if (xhr.status === 413 || xhr.status === 500) error.refusal = xhr.responseText;
      throw error;
    }
    return xhr.responseText ? JSON.parse(xhr.responseText) : {};
  }

  function windowOf(frame) {
    try { return frame.document ? frame : null; } catch (e) { return null; }
  }

  function valueOf(el) {
    if (el.tagName === 'INPUT' && String(el.type).toLowerCase() === 'file') {
      return uploaded.has(el) ? uploaded.get(el) : '';
    }
    return typeof el.value === 'string' ? el.value : null;
  }

  function frameOf(win, withFields) {
    var doc = win.document;
    var frame = { title: doc.title, forms: [], elements: {}, frames: [] };
    for (var f = 0; withFields && f < doc.forms.length; f++) {
      var fields = [];
      var items = doc.forms[f].elements;
      for (var k = 0; k < items.length; k++) {
        var el = items[k];
        fields.push({
          name: el.hasAttribute('name') ? el.getAttribute('name') : null,
          value: valueOf(el)
        });
      }
      frame.forms.push(fields);
    }
    var all = doc.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) {
      var e = all[i];
      var info = { tag: e.tagName, type: typeof e.type === 'string' ? e.type : null };
      var id = e.getAttribute('id'), name = e.getAttribute('name');
      if (id !== null && !(id in frame.elements)) frame.elements[id] = info;
      if (name !== null && !(name in frame.elements)) frame.elements[name] = info;
    }
    return frame;
  }

  function framesOf(win) {
    var list = [];
    for (var i = 0; i < win.frames.length; i++) {
      var w = windowOf(win.frames[i]);
      list.push(w ? w : null);
    }
    return list;
  }

  // What the browser shows now, from the top document down one level of frames; the
  // fields of the forms only when the call reads them.
  function buildView(withFields) {
    var view = { frames: [] };
    var tops = framesOf(top);
    for (var i = 0; i < tops.length; i++) {
      if (!tops[i]) { view.frames.push({ title: '', forms: [], elements: {}, frames: [] }); continue; }
      var frame = frameOf(tops[i], withFields);
      var nested = framesOf(tops[i]);
      for (var j = 0; j < nested.length; j++) {
        frame.frames.push(nested[j] ? frameOf(nested[j], withFields)
                                    : { title: '', forms: [], elements: {}, frames: [] });
      }
      view.frames.push(frame);
    }
    return view;
  }

  function findElement(doc, id) {
    var all = doc.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) {
      if (all[i].getAttribute('id') === id || all[i].getAttribute('name') === id) return all[i];
    }
    return null;
  }

  function applyWrites(writes) {
    for (var i = 0; i < writes.length; i++) {
      var w = writes[i];
      var win = top;
      for (var k = 0; k < w.frame.length && win; k++) win = windowOf(win.frames[w.frame[k]]);
      if (!win) continue;
      var el = findElement(win.document, w.id);
      if (!el) continue;
      if ('html' in w) el.innerHTML = w.html;
      else el.value = w.value;
    }
  }

  function text(v) { return v === undefined || v === null ? '' : String(v); }

  // A call refused while long work runs that must not run beside it: said once per page.
  var refusalShown = false;
  function tellRefused(message) {
    if (refusalShown) return;
    refusalShown = true;
    window.alert(message);
  }

  // Calls that read no field of the page: their view carries only where elements are.
  var NO_FIELDS = {
    'LB.option': 1, 'LB.option2': 1, 'LB.option3': 1, 'dw.option': 1, 'dw.option2': 1,
    'dw.optionPoint': 1, 'dw.isLand': 1, 'km.option': 1, 'km.option2': 1, 'km.optionPoint2': 1,
    'km.isLand': 1, 'QzFk.select': 1, 'QzFk.sum': 1, 'SQLTools.getFiles': 1, 'session.ysMsg': 1
  };
  // Lists that only change when the user changes them: their answers are kept for the
  // session (in the top window, which outlives the pages) and used again when a page asks
  // for the same list.
  var KEPT = {
    'LB.option2': 1, 'LB.option3': 1, 'dw.option2': 1, 'dw.optionPoint': 1, 'km.option2': 1,
    'km.optionPoint2': 1
  };
  // Calls that change lists or trees, or the whole database: every kept answer is dropped.
  var CHANGES_LISTS = {
    'LB.add': 1, 'LB.del': 1, 'LB.upd': 1, 'dw.add': 1, 'dw.del': 1, 'dw.re': 1, 'km.add': 1,
    'km.del': 1, 'km.re': 1, 'QzFk.insertPL2': 1, 'SQLTools.Restore': 1
  };
  function keptAnswers() {
    try {
      if (!top.qzKeptAnswers) top.qzKeptAnswers = {};
      return top.qzKeptAnswers;
    } catch (e) {
      return {};
    }
  }

  var external = {
    userBeans: function (page, bean, method, param) {
      var route = text(bean) + '.' + text(method);
      var key = KEPT[route] ? [text(page), route, text(param)].join('\n') : null;
      var kept = keptAnswers();
      if (key !== null && kept[key]) {
        applyWrites(kept[key].writes);
        return kept[key].result;
      }
      var answer;
      try {
        answer = post('userBeans', JSON.stringify({
          page: text(page), bean: text(bean), method: text(method), param: text(param),
          view: buildView(!NO_FIELDS[route])
        }));
      } catch (e) {
        if (!e.refusal) throw e;
        alert(e.refusal);
        return false;
      }
      var writes = answer.writes || [];
      applyWrites(writes);
      var result = answer.result === true;
      if (typeof answer.refused === 'string') {
        tellRefused(answer.refused);
      } else if (CHANGES_LISTS[route]) {
        for (var k in kept) delete kept[k];
      } else if (key !== null && writes.length > 0) {
        kept[key] = { writes: writes, result: result };
      }
      return result;
    },
    // Names of category list `list` matching the typed text, asked without waiting:
    // done(names), an empty list when the program cannot answer.
    pick: function (list, text, most, done) {
      var xhr = new XMLHttpRequest();
      xhr.open('POST', base + 'pick', true);
      xhr.setRequestHeader('Content-Type', 'application/json; charset=utf-8');
      xhr.onload = function () {
        var names = [];
        try { if (xhr.status === 200) names = JSON.parse(xhr.responseText).names || []; } catch (e) { }
        done(names);
      };
      xhr.onerror = function () { done([]); };
      xhr.send(JSON.stringify({ list: String(list), text: String(text), most: most }));
    },
    // Rows of a paged result grid, asked without waiting: done(html), or done(null) when
    // the program no longer keeps that grid.
    gridRows: function (grid, from, count, done) {
      var xhr = new XMLHttpRequest();
      xhr.open('POST', base + 'gridRows', true);
      xhr.setRequestHeader('Content-Type', 'application/json; charset=utf-8');
      xhr.onload = function () { done(xhr.status === 200 ? xhr.responseText : null); };
      xhr.onerror = function () { done(null); };
      xhr.send(JSON.stringify({ grid: grid, from: from, count: count }));
    },
    closeWindow: function () { post('closeWindow', '{}'); },
    // True when a help document was opened.
    help: function () { return post('help', '{}').opened === true; }
  };
  try {
    Object.defineProperty(window, 'external', {
      value: external, configurable: true, enumerable: true, writable: true
    });
  } catch (e) {
    window.external = external;
  }
  if (window.external !== external) {
    // An engine that keeps its own object: give that object the three methods.
    for (var m in external) window.external[m] = external[m];
  }

  // The host's own pieces, for the long-work script (~host/long_work.js) beside this one.
  Object.defineProperty(window, 'qzHost', {
    value: { base: base, post: post, buildView: buildView, applyWrites: applyWrites },
    configurable: true
  });

  function beforePost() {
    try { post('beforePost', JSON.stringify({ view: buildView(true) })); } catch (e) { }
  }
  var submit = HTMLFormElement.prototype.submit;
  HTMLFormElement.prototype.submit = function () {
    beforePost();
    return submit.apply(this, arguments);
  };
  window.addEventListener('submit', function (event) {
    if (!event.defaultPrevented) beforePost();
  });

  // A chosen file goes to the host at once; the input then reports the host's path.
  document.addEventListener('change', function (event) {
    var el = event.target;
    if (!el || el.tagName !== 'INPUT' || String(el.type).toLowerCase() !== 'file') return;
    uploaded.delete(el);
    if (!el.files || el.files.length === 0) return;
    var file = el.files[0];
    try {
      var answer = post('upload', file, { 'X-File-Name': encodeURIComponent(file.name) });
      if (typeof answer.path === 'string') uploaded.set(el, answer.path);
    } catch (e) {
      if (e.refusal) alert(e.refusal);
    }
  }, true);
})();
