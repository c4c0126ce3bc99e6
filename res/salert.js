// sAlert(type, html[, onClose]): a 400 x 200 message box over a translucent layer covering
// the page. type "msg" is a notice, anything else an error. The box closes with its 确定
// button, Enter, Esc or a click on its title bar; focus then goes back where the user was,
// or onClose decides where it goes.
function sAlert(type, html, onClose) {
  var isMsg = (type === 'msg');
  var border = isMsg ? '#4fbfa7' : '#CC0000';
  var layer = isMsg ? '#4179ad' : '#777';
  var title = isMsg ? '操 作 信 息' : '错 误 信 息';
  var back = sAlertState.open ? sAlertState.back : document.activeElement;
  sAlertClose(true);
  var doc = document;
  var w = Math.max(doc.documentElement.scrollWidth, doc.body ? doc.body.scrollWidth : 0, window.innerWidth || 0);
  var h = Math.max(doc.documentElement.scrollHeight, doc.body ? doc.body.scrollHeight : 0, window.innerHeight || 0);

  var bg = doc.createElement('div');
  bg.id = 'sAlertBg';
  bg.style.cssText = 'position:absolute;top:0;left:0;width:' + w + 'px;height:' + h + 'px;' +
    'background:' + layer + ';opacity:0.4;z-index:10000;';

  var box = doc.createElement('div');
  box.id = 'sAlertBox';
  box.setAttribute('data-type', isMsg ? 'msg' : 'err');
  var left = Math.max(0, ((window.innerWidth || 800) - 400) / 2 + (window.pageXOffset || 0));
  var top = Math.max(0, ((window.innerHeight || 600) - 200) / 2 + (window.pageYOffset || 0));
  box.style.cssText = 'position:absolute;left:' + left + 'px;top:' + top + 'px;width:400px;height:200px;' +
    'background:#fff;border:1px solid ' + border + ';z-index:10001;text-align:center;' +
    'font-size:12px;line-height:20px;box-sizing:border-box;box-shadow:2px 2px 6px #999;';

  var bar = doc.createElement('h4');
  bar.id = 'sAlertTitle';
  bar.title = '点击关闭';
  bar.style.cssText = 'margin:0;padding:3px;height:20px;line-height:20px;background:' + border +
    ';color:#fff;font-size:14px;cursor:pointer;text-align:center;';
  bar.textContent = title;
  bar.onclick = sAlertClose;

  var body = doc.createElement('div');
  body.id = 'sAlertMsg';
  body.style.cssText = 'padding:10px;color:#333;font-size:13px;word-wrap:break-word;overflow-wrap:anywhere;';
  body.innerHTML = html;

  var foot = doc.createElement('div');
  foot.style.cssText = 'position:absolute;left:0;right:0;bottom:10px;text-align:center;';
  var ok = doc.createElement('input');
  ok.type = 'button';
  ok.id = 'sAlertOk';
  ok.value = ' 确 定 ';
  ok.onclick = function () { sAlertClose(); };
  foot.appendChild(ok);

  box.appendChild(bar);
  box.appendChild(body);
  box.appendChild(foot);
  doc.body.appendChild(bg);
  doc.body.appendChild(box);
  sAlertState.open = true;
  sAlertState.back = back;
  sAlertState.onClose = onClose || null;
  // Focus moves to the button once the event that opened the box has ended.
  setTimeout(function () { if (sAlertState.open) ok.focus(); }, 0);
}

var sAlertState = { open: false, back: null, onClose: null };

function sAlertIsOpen() { return sAlertState.open; }

// Removes the box; unless `replaced` (another box takes its place) focus goes back.
function sAlertClose(replaced) {
  var wasOpen = sAlertState.open;
  var back = sAlertState.back;
  var onClose = sAlertState.onClose;
  sAlertState.open = false;
  sAlertState.back = null;
  sAlertState.onClose = null;
  var ids = ['sAlertBox', 'sAlertBg'];
  for (var i = 0; i < ids.length; i++) {
    var el = document.getElementById(ids[i]);
    if (el && el.parentNode) el.parentNode.removeChild(el);
  }
  if (!wasOpen || replaced === true) return;
  if (onClose) { onClose(); return; }
  if (back && back !== document.body && back.focus) {
    try { back.focus(); } catch (e) { }
  }
}

// While the box is open, Enter and Esc close it and reach nothing else on the page.
window.addEventListener('keydown', function (e) {
  if (!sAlertState.open) return;
  var key = e.key || '';
  if (key === 'Enter' || key === 'Escape' || key === 'Esc' || e.keyCode === 13 || e.keyCode === 27) {
    e.preventDefault();
    e.stopImmediatePropagation();
    sAlertClose();
  }
}, true);

// A notice the program left in the element `id` (what was produced and where) is shown
// once as a notice; false when there was none.
function showDoneMsg(id) {
  var m = document.getElementById(id || 'doneMsg');
  if (!m || m.innerHTML === '') return false;
  var text = m.innerHTML;
  m.innerHTML = '';
  sAlert("msg", "<br>" + text);
  return true;
}

// The error box of a refused write: `why`, the bean's reason (plain text, such as another
// user writing the same year), when it gave one, else the page's own `ownHtml`.
function sAlertRefusal(ownHtml, why) {
  var text = why ? String(why).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
                 : ownHtml;
  sAlert("err", "<br>" + text + "<br><br><br><br>");
}
