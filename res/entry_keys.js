// Keyboard-first entry on a form page: Enter moves to the next field in the order of the
// page (read-only fields are skipped, by Tab as well), Enter on a button presses it, and
// Ctrl+S saves. An open message box, type-ahead list or calendar keeps its own keys.

function entryFieldUsable(el) {
  if (!el || el.disabled || el.readOnly || el.type === 'hidden') return false;
  if (el.tabIndex < 0) return false;
  return el.offsetWidth > 0 || el.offsetHeight > 0;
}

function entryIsField(el) {
  if (!el || !el.tagName) return false;
  var tag = el.tagName;
  if (tag === 'SELECT' || tag === 'TEXTAREA') return true;
  return tag === 'INPUT' && (el.type === 'text' || el.type === 'password' || el.type === '');
}

function entryPopupOpen() {
  var ids = ['showOptionsBox', 'celeBox'];
  for (var i = 0; i < ids.length; i++) {
    var box = document.getElementById(ids[i]);
    if (box && box.style.display !== 'none' && box.offsetHeight > 0) return box;
  }
  return null;
}

// The field after `from` in the form, or null after the last one.
function entryNextField(form, from) {
  var els = form.elements;
  var seen = false;
  for (var i = 0; i < els.length; i++) {
    if (els[i] === from) { seen = true; continue; }
    if (seen && entryIsField(els[i]) && entryFieldUsable(els[i])) return els[i];
  }
  return null;
}

// Sets the keys up for `form`: afterLast() names the button that follows the last field,
// save() runs for Ctrl+S.
function entryKeys(form, afterLast, save) {
  var fields = form.elements;
  for (var i = 0; i < fields.length; i++) {
    if (fields[i].readOnly && fields[i].tagName === 'INPUT') fields[i].tabIndex = -1;
  }
  document.addEventListener('keydown', function (e) {
    if (typeof sAlertIsOpen === 'function' && sAlertIsOpen()) return;
    var key = e.key || '';
    if ((e.ctrlKey || e.metaKey) && (key === 's' || key === 'S')) {
      e.preventDefault();
      save();
      return;
    }
    if (key !== 'Enter' && e.keyCode !== 13) return;
    var el = e.target;
    if (!el || el.form !== form) return;
    if (el.tagName === 'INPUT' && (el.type === 'button' || el.type === 'submit')) {
      e.preventDefault();
      el.click();
      return;
    }
    if (!entryIsField(el)) return;
    // The type-ahead list of the field being typed in takes its own Enter; any other
    // open list or calendar closes as the user moves on.
    var popup = entryPopupOpen();
    if (popup && popup.id === 'showOptionsBox' && el.getAttribute('onpropertychange')) return;
    if (popup) popup.style.display = 'none';
    e.preventDefault();
    var next = entryNextField(form, el) || afterLast();
    if (next) next.focus();
  }, false);
}
