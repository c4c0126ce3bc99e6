// runWithProgress(page, bean, method, param, done): starts long work through the host and
// shows, over the page, what is being done and how far it is (a bar with rows done of rows
// total where the work knows them, else a moving bar and the time so far) until it is done;
// then done(result). The page stays usable meanwhile. A refused start is told in the
// message box and done is not called.
function runWithProgress(page, bean, method, param, done) {
  var refusal = external.startWork(page, bean, method, param, showProgress, function (result) {
    closeProgress();
    done(result);
  });
  if (refusal !== '') {
    sAlert("err", "<br>" + progressEscape(refusal) + "<br><br><br><br>");
    return false;
  }
  showProgress({ title: '', phase: '', done: 0, total: 0, seconds: 0 });
  return true;
}

function progressEscape(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function progressBox() {
  var box = document.getElementById('progressBox');
  if (box) return box;
  box = document.createElement('div');
  box.id = 'progressBox';
  box.setAttribute('role', 'status');
  box.style.cssText = 'position:fixed;left:50%;top:30%;width:360px;margin-left:-180px;' +
    'background:#fff;border:1px solid #4fbfa7;box-shadow:2px 2px 6px #999;z-index:9000;' +
    'font-size:13px;color:#333;text-align:center;';
  box.innerHTML =
    '<div id="progressTitle" style="background:#4fbfa7;color:#fff;padding:4px;font-size:14px;"></div>' +
    '<div id="progressPhase" style="padding:10px 10px 6px 10px;"></div>' +
    '<progress id="progressBar" style="width:320px;height:16px;"></progress>' +
    '<div id="progressText" style="padding:6px 10px 10px 10px;color:#555;"></div>';
  document.body.appendChild(box);
  return box;
}

function showProgress(status) {
  progressBox();
  var bar = document.getElementById('progressBar');
  document.getElementById('progressTitle').textContent = status.title || '请稍候';
  document.getElementById('progressPhase').textContent = status.phase || '正在开始……';
  var seconds = '已用时 ' + Math.floor(status.seconds || 0) + ' 秒';
  if (status.total > 0) {
    bar.max = status.total;
    bar.value = status.done;
    document.getElementById('progressText').textContent =
      '已完成 ' + status.done + ' / ' + status.total + ' 行，' + seconds;
  } else {
    bar.removeAttribute('value');  // no count known: the bar only shows that work goes on
    document.getElementById('progressText').textContent = seconds;
  }
}

function closeProgress() {
  var box = document.getElementById('progressBox');
  if (box) box.parentNode.removeChild(box);
}
