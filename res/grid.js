// Result grids of the query and summary pages (and the entry page's detail).
// A grid laid out whole keeps the program's markup; its header table and its body table get
// the same fixed column widths, so that captions stand over their columns in every engine.
// A paged grid (the body #child carries data-grid and data-rows) holds only the rows in view:
// blocks of rows are asked of the program as the body scrolls. Rendered data rows are the
// tr elements with an ln attribute (their row number from 0) inside #child; #rowCount holds
// the row count in data-rows.
(function () {
  'use strict';
  var BLOCK = 100;        // rows a request asks for
  var MARGIN = 30;        // rows kept ready above and below the view
  var KEPT_BLOCKS = 40;   // blocks kept in the page

  function widthsOf(cells) {
    var widths = [];
    for (var i = 0; i < cells.length; i++) widths.push(parseInt(cells[i].getAttribute('width'), 10) || 0);
    return widths;
  }

  // Columns of these widths, laid out by the widths alone.
  function fixColumns(table, widths) {
    var group = document.createElement('colgroup');
    var total = 0;
    for (var i = 0; i < widths.length; i++) {
      var col = document.createElement('col');
      col.style.width = widths[i] + 'px';
      group.appendChild(col);
      total += widths[i];
    }
    table.insertBefore(group, table.firstChild);
    table.removeAttribute('width');
    table.style.tableLayout = 'fixed';
    table.style.width = total + 'px';
  }

  // The whole grid: header table and body table take the header's widths.
  function alignWhole(child) {
    var body = child.getElementsByTagName('table')[0];
    var main = child.parentNode;
    while (main && main.tagName !== 'TABLE') main = main.parentNode;
    var head = main ? main.getElementsByTagName('table')[0] : null;
    if (!body || !head || !head.rows.length) return;
    var widths = widthsOf(head.rows[0].cells);
    fixColumns(head, widths);
    fixColumns(body, widths.slice(0, body.rows.length ? body.rows[0].cells.length : widths.length));
  }

  function Paged(body) {
    this.body = body;
    this.id = parseInt(body.getAttribute('data-grid'), 10);
    this.count = parseInt(body.getAttribute('data-rows'), 10) || 0;
    this.space = body.firstChild;
    this.table = this.space.getElementsByTagName('table')[0];
    this.tbody = this.table.tBodies[0];
    var main = body.parentNode;
    this.head = main.querySelector('.gridHead');
    this.foot = main.querySelector('.gridFoot');
    this.rowHeight = 26;
    this.blocks = {};
    this.asked = {};
    this.shown = '';
    this.gone = false;
    var self = this;
    body.addEventListener('scroll', function () { self.scrolled(); });
    window.addEventListener('resize', function () { self.size(); self.update(); });
    this.size();
    this.update();
  }

  Paged.prototype.size = function () {
    var body = this.body;
    if (!body.offsetWidth) {
      // Not shown yet (a hidden part of the page): measured once it is.
      var self = this;
      setTimeout(function () { self.size(); self.update(); }, 200);
      return;
    }
    var top = body.getBoundingClientRect().top;
    var below = this.foot ? this.foot.offsetHeight : 0;
    var height = Math.max(200, window.innerHeight - top - below - 16);
    body.style.height = height + 'px';
    this.space.style.height = (this.count * this.rowHeight + 2) + 'px';
    var room = body.parentNode.clientWidth || window.innerWidth;
    var bar = body.offsetWidth - body.clientWidth;
    body.style.width = Math.min(room, this.table.offsetWidth + bar) + 'px';
    var inner = body.clientWidth + 'px';
    if (this.head) this.head.style.width = inner;
    if (this.foot) this.foot.style.width = inner;
  };

  Paged.prototype.scrolled = function () {
    if (this.head) this.head.scrollLeft = this.body.scrollLeft;
    if (this.foot) this.foot.scrollLeft = this.body.scrollLeft;
    this.update();
  };

  // The blocks that cover the view and its margins.
  Paged.prototype.wanted = function () {
    var h = this.rowHeight;
    var first = Math.floor(this.body.scrollTop / h) - MARGIN;
    var last = Math.floor((this.body.scrollTop + this.body.clientHeight) / h) + MARGIN;
    first = Math.max(0, first);
    last = Math.min(this.count - 1, last);
    return [Math.floor(first / BLOCK), Math.floor(Math.max(first, last) / BLOCK)];
  };

  Paged.prototype.update = function () {
    if (this.count === 0 || this.gone) return;
    var span = this.wanted();
    var ready = true;
    for (var b = span[0]; b <= span[1]; b++) {
      if (this.blocks[b] === undefined) { ready = false; this.ask(b); }
    }
    if (ready) this.show(span[0], span[1]);
  };

  Paged.prototype.ask = function (b) {
    if (this.asked[b]) return;
    this.asked[b] = true;
    var self = this;
    external.gridRows(this.id, b * BLOCK, BLOCK, function (html) {
      delete self.asked[b];
      if (html === null) { self.lost(); return; }
      self.blocks[b] = html;
      self.forget(b);
      self.update();
    });
  };

  // Blocks far from the one just read are dropped; the page keeps a few thousand rows.
  Paged.prototype.forget = function (near) {
    var kept = [];
    for (var k in this.blocks) kept.push(parseInt(k, 10));
    if (kept.length <= KEPT_BLOCKS) return;
    kept.sort(function (a, b) { return Math.abs(b - near) - Math.abs(a - near); });
    for (var i = 0; i < kept.length - KEPT_BLOCKS; i++) delete this.blocks[kept[i]];
  };

  Paged.prototype.show = function (from, to) {
    var key = from + '-' + to;
    if (key === this.shown) return;
    this.shown = key;
    var html = '';
    for (var b = from; b <= to; b++) html += this.blocks[b];
    this.tbody.innerHTML = html;
    var rows = this.tbody.rows;
    if (rows.length > 1) {
      var h = rows[1].offsetTop - rows[0].offsetTop;
      if (h > 0 && h !== this.rowHeight) {
        this.rowHeight = h;
        this.size();
      }
    }
    this.table.style.top = (from * BLOCK * this.rowHeight) + 'px';
    if (typeof relightRow === 'function') relightRow(this.tbody);
    if (key !== this.wanted().join('-')) { this.shown = ''; this.update(); }
  };

  // The program no longer keeps this grid (a later query replaced it): ask for a new query.
  Paged.prototype.lost = function () {
    if (this.gone) return;
    this.gone = true;
    this.tbody.innerHTML = '';
    var note = document.createElement('div');
    note.className = 'gridLost';
    note.textContent = '查询结果已过期，请重新查询。';
    this.body.parentNode.insertBefore(note, this.body);
  };

  function start(child) {
    if (child.gridStarted) return;
    child.gridStarted = true;
    if (child.hasAttribute('data-grid')) new Paged(child);
    else alignWhole(child);
  }

  function startAll() {
    var child = document.getElementById('child');
    if (child) start(child);
  }

  if (window.MutationObserver) {
    new MutationObserver(startAll).observe(document.documentElement, { childList: true, subtree: true });
  }
  document.addEventListener('DOMContentLoaded', startAll);
})();
