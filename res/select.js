// Choosing things in lists: the type-ahead list under a text input (showOptions),
// the year and month defaults of list pages (auto_year), row marking in result grids
// (lightOn), and the message of a call that could not open a file (showOpenMsg).

// The list fragments of the program mark their typing boxes with an onpropertychange
// attribute. Today's engines never fire that event, so every input event runs the
// attribute's code with "this" bound to the element.
document.addEventListener('input', function (e) {
  var el = e.target;
  if (!el || !el.getAttribute) return;
  var code = el.getAttribute('onpropertychange');
  if (!code) return;
  try { (new Function(code)).call(el); } catch (err) { }
}, false);

var showOptionsBox = null;
var showOptionsInput = null;

function hideOptions() {
  if (showOptionsBox) showOptionsBox.style.display = 'none';
  showOptionsInput = null;
}

function optionsBox() {
  if (showOptionsBox && showOptionsBox.parentNode) return showOptionsBox;
  var box = document.createElement('div');
  box.id = 'showOptionsBox';
  box.style.cssText = 'position:absolute;display:none;z-index:9000;background:#fff;' +
    'border:1px solid #6c8fb3;max-height:220px;overflow-y:auto;font-size:12px;' +
    'box-shadow:2px 2px 4px #aaa;cursor:default;';
  document.body.appendChild(box);
  showOptionsBox = box;
  return box;
}

// Offers, under the input, the option values of the hidden select that begin with the
// typed text; releasing the mouse on one puts it into the input.
function showOptions(input, select) {
  if (!input || !select || !select.options) return;
  var typed = input.value || '';
  var box = optionsBox();
  box.innerHTML = '';
  var count = 0;
  for (var i = 0; i < select.options.length; i++) {
    var v = select.options[i].value;
    if (v === '' || v.indexOf(typed) !== 0) continue;
    var item = document.createElement('div');
    item.className = 'optionItem';
    item.style.cssText = 'padding:2px 6px;white-space:nowrap;';
    item.textContent = v;
    item.onmouseover = function () { this.style.background = '#316ac5'; this.style.color = '#fff'; };
    item.onmouseout = function () { this.style.background = ''; this.style.color = ''; };
    item.onmousedown = function (e) { e.preventDefault(); };
    item.onmouseup = function () {
      var target = showOptionsInput;
      var text = this.textContent;
      hideOptions();
      if (target) {
        target.value = text;
        if (typeof target.onchange === 'function') target.onchange();
      }
    };
    box.appendChild(item);
    count++;
  }
  if (count === 0) { hideOptions(); return; }
  var r = input.getBoundingClientRect();
  box.style.left = (r.left + (window.pageXOffset || 0)) + 'px';
  box.style.top = (r.bottom + (window.pageYOffset || 0)) + 'px';
  box.style.minWidth = Math.max(r.width, 80) + 'px';
  box.style.display = 'block';
  showOptionsInput = input;
}

document.addEventListener('click', function (e) {
  if (showOptionsBox && e.target && showOptionsBox.contains(e.target)) return;
  hideOptions();
}, false);

function pad2(n) { return (n < 10 ? '0' : '') + n; }

// Selects the option of a select whose value equals value; true when one matched.
function selectValue(select, value) {
  if (!select || !select.options) return false;
  for (var i = 0; i < select.options.length; i++) {
    if (select.options[i].value === value) { select.selectedIndex = i; return true; }
  }
  return false;
}

function fieldOf(name) {
  var els = document.getElementsByName(name);
  return els.length ? els[0] : null;
}

// Year and month lists: fill them and pre-select the current year and the month before
// the current one ("00" in January).
function auto_year() {
  var d = new Date();
  external.userBeans("", "LB", "option2", "5");
  selectValue(fieldOf('LB5'), String(d.getFullYear()));
  if (document.getElementById('lb6Div')) external.userBeans("", "LB", "option2", "6");
  var month = fieldOf('LB6');
  if (month && month.tagName === 'SELECT') selectValue(month, pad2(d.getMonth()));
}

// Result grids: the clicked row is painted and the previously marked one restored. The
// marked row's number is kept, so that a paged grid paints it again when it is redrawn.
var lightRow = null;
var lightColor = '';
var lightLn = null;
function lightOn(e) {
  var ev = e || window.event;
  var el = ev ? (ev.target || ev.srcElement) : null;
  while (el && el.tagName !== 'TR') el = el.parentNode;
  if (!el) return;
  if (lightRow && lightRow !== el) lightRow.style.backgroundColor = lightColor;
  if (lightRow !== el) {
    lightColor = el.style.backgroundColor || el.getAttribute('bgcolor') || '';
    lightRow = el;
  }
  lightLn = el.getAttribute('ln');
  el.style.backgroundColor = '#FFF794';
}

// A paged grid drew its rows anew: the marked row, when among them, is painted again.
function relightRow(container) {
  if (lightLn === null) return;
  var rows = container.getElementsByTagName('tr');
  for (var i = 0; i < rows.length; i++) {
    if (rows[i].getAttribute('ln') !== lightLn) continue;
    lightRow = rows[i];
    lightColor = rows[i].getAttribute('bgcolor') || '';
    rows[i].style.backgroundColor = '#FFF794';
    return;
  }
  lightRow = null;
}

// After a call that opens a file: the program leaves a message in openMsg when no
// program could open it.
function showOpenMsg() {
  var m = document.getElementById('openMsg');
  if (m && m.innerHTML !== '') {
    var text = m.innerHTML;
    m.innerHTML = '';
    sAlert("err", text);
    return true;
  }
  return false;
}
