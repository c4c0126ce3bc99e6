// Choosing things in lists: the type-ahead list under a text input (showOptions),
// the year and month defaults of list pages (auto_year), row marking in result grids
// (lightOn), the message of a call that could not open a file (showOpenMsg), and the
// category lists the entry and criteria pages share (categoryListsInit).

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
var showOptionsMark = -1;  // the item marked with Up and Down
var PICK_MOST = 20;        // names a typing box offers at once

function hideOptions() {
  if (showOptionsBox) showOptionsBox.style.display = 'none';
  showOptionsInput = null;
  showOptionsMark = -1;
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

function optionItems() {
  return showOptionsBox ? showOptionsBox.getElementsByClassName('optionItem') : [];
}

// Marks item i (Up and Down, or the mouse) and keeps it in view.
function markOption(i) {
  var items = optionItems();
  for (var k = 0; k < items.length; k++) {
    items[k].style.background = k === i ? '#316ac5' : '';
    items[k].style.color = k === i ? '#fff' : '';
  }
  showOptionsMark = i;
  if (i >= 0 && i < items.length && items[i].scrollIntoView) items[i].scrollIntoView({ block: 'nearest' });
}

// The chosen name goes into the box, whose change handler runs.
function chooseOption(text) {
  var target = showOptionsInput;
  hideOptions();
  if (target) {
    target.value = text;
    if (typeof target.onchange === 'function') target.onchange();
  }
}

function listOptions(input, names) {
  var box = optionsBox();
  box.innerHTML = '';
  for (var i = 0; i < names.length; i++) {
    var item = document.createElement('div');
    item.className = 'optionItem';
    item.style.cssText = 'padding:2px 6px;white-space:nowrap;';
    item.textContent = names[i];
    item.onmouseover = (function (k) { return function () { markOption(k); }; })(i);
    item.onmousedown = function (e) { e.preventDefault(); };
    item.onmouseup = function () { chooseOption(this.textContent); };
    box.appendChild(item);
  }
  if (names.length === 0) { hideOptions(); return; }
  var r = input.getBoundingClientRect();
  box.style.left = (r.left + (window.pageXOffset || 0)) + 'px';
  box.style.top = (r.bottom + (window.pageYOffset || 0)) + 'px';
  box.style.minWidth = Math.max(r.width, 80) + 'px';
  box.style.display = 'block';
  showOptionsInput = input;
  showOptionsMark = -1;
}

// Offers, under the input, the names that begin with the typed text (then those that
// contain it). A list marked data-pick is searched by the program as the user types; any
// other list offers its own option values that begin with the text. Releasing the mouse on
// a name, or Enter on the name marked with Up and Down, puts it into the input; Esc closes.
function showOptions(input, select) {
  if (!input || !select) return;
  var typed = input.value || '';
  var list = select.getAttribute ? select.getAttribute('data-pick') : null;
  if (list) {
    external.pick(list, typed, PICK_MOST, function (names) {
      if ((input.value || '') === typed) listOptions(input, names);
    });
    return;
  }
  if (!select.options) return;
  var names = [];
  for (var i = 0; i < select.options.length; i++) {
    var v = select.options[i].value;
    if (v !== '' && v.indexOf(typed) === 0) names.push(v);
  }
  listOptions(input, names);
}

// The keys of an open list: Up and Down mark, Enter chooses, Esc closes. Down on a closed
// typing box opens its list.
document.addEventListener('keydown', function (e) {
  var el = e.target;
  var key = e.key || '';
  var open = showOptionsBox && showOptionsBox.style.display !== 'none' && showOptionsInput === el;
  if (!open) {
    if (key === 'ArrowDown' && el && el.getAttribute && el.getAttribute('onpropertychange')) {
      e.preventDefault();
      (new Function(el.getAttribute('onpropertychange'))).call(el);
    }
    return;
  }
  var count = optionItems().length;
  if (key === 'ArrowDown' || key === 'Down') {
    markOption(Math.min(count - 1, showOptionsMark + 1));
  } else if (key === 'ArrowUp' || key === 'Up') {
    markOption(Math.max(0, showOptionsMark - 1));
  } else if (key === 'Enter') {
    if (showOptionsMark < 0) { hideOptions(); return; }
    chooseOption(optionItems()[showOptionsMark].textContent);
  } else if (key === 'Escape' || key === 'Esc') {
    hideOptions();
  } else {
    return;
  }
  e.preventDefault();
  e.stopPropagation();
}, true);

document.addEventListener('click', function (e) {
  if (showOptionsBox && e.target && showOptionsBox.contains(e.target)) return;
  hideOptions();
}, false);

// The category lists of the entry and criteria pages: lists 1 to 4 and the book (7) as
// drop-downs, projects (8) and counterparties (9) as typing boxes.
function categoryListsInit() {
  external.userBeans("", "LB", "option2", "1");
  external.userBeans("", "LB", "option2", "2");
  external.userBeans("", "LB", "option2", "3");
  external.userBeans("", "LB", "option2", "4");
  external.userBeans("", "LB", "option2", "7");
  external.userBeans("", "LB", "option3", "8");
  external.userBeans("", "LB", "option3", "9");
}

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

// Report pages of one year: when the current year is not on the list of years, the latest one.
function latestYearWhenNone() {
  var year = fieldOf('LB5');
  if (year && year.value === '' && year.options.length > 1) year.selectedIndex = year.options.length - 1;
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
