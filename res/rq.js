// Date picker for date inputs (show_cele_date), and the checks of date and amount inputs.

var celeInput = null;
var celeYear = 0;
var celeMonth = 0;

function celePad(n) { return (n < 10 ? '0' : '') + n; }

// Creates the (hidden) calendar once per page.
function init() {
  if (document.getElementById('celeBox')) return;
  var box = document.createElement('div');
  box.id = 'celeBox';
  box.style.cssText = 'position:absolute;display:none;z-index:9500;background:#fff;' +
    'border:1px solid #6c8fb3;padding:4px;font-size:12px;box-shadow:2px 2px 5px #999;';
  document.body.appendChild(box);
  document.addEventListener('mousedown', function (e) {
    var b = document.getElementById('celeBox');
    if (!b || b.style.display === 'none') return;
    if (b.contains(e.target) || e.target === celeInput) return;
    b.style.display = 'none';
  }, false);
}

// Shows the calendar under the input, on the month of its date; an empty input opens on
// the given year and month (the booking period, when the page has one), else on today's.
function show_cele_date(input, year, month) {
  init();
  celeInput = input;
  var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(input.value || '');
  var d = new Date();
  var y = /^\d{4}$/.test(year || '') ? parseInt(year, 10) : d.getFullYear();
  var mo = /^(0[1-9]|1[0-2])$/.test(month || '') ? parseInt(month, 10) - 1 : (y === d.getFullYear() ? d.getMonth() : 0);
  celeYear = m ? parseInt(m[1], 10) : y;
  celeMonth = m ? parseInt(m[2], 10) - 1 : mo;
  if (celeMonth < 0 || celeMonth > 11) celeMonth = d.getMonth();
  celeDraw();
  var box = document.getElementById('celeBox');
  var r = input.getBoundingClientRect();
  box.style.left = (r.left + (window.pageXOffset || 0)) + 'px';
  box.style.top = (r.bottom + (window.pageYOffset || 0) + 1) + 'px';
  box.style.display = 'block';
}

function celeMove(months) {
  celeMonth += months;
  while (celeMonth < 0) { celeMonth += 12; celeYear--; }
  while (celeMonth > 11) { celeMonth -= 12; celeYear++; }
  celeDraw();
}

function celePick(day) {
  if (celeInput) celeInput.value = celeYear + '-' + celePad(celeMonth + 1) + '-' + celePad(day);
  document.getElementById('celeBox').style.display = 'none';
}

function celeDraw() {
  var box = document.getElementById('celeBox');
  var first = new Date(celeYear, celeMonth, 1).getDay();
  var days = new Date(celeYear, celeMonth + 1, 0).getDate();
  var today = new Date();
  var h = '<table style="border-collapse:collapse;text-align:center;">';
  h += '<tr style="background:#2a63a0;color:#fff;">' +
    '<td style="cursor:pointer;padding:2px 4px;" onclick="celeMove(-12)">&laquo;</td>' +
    '<td style="cursor:pointer;padding:2px 4px;" onclick="celeMove(-1)">&lsaquo;</td>' +
    '<td colspan=3 id="celeTitle">' + celeYear + '年' + (celeMonth + 1) + '月</td>' +
    '<td style="cursor:pointer;padding:2px 4px;" onclick="celeMove(1)">&rsaquo;</td>' +
    '<td style="cursor:pointer;padding:2px 4px;" onclick="celeMove(12)">&raquo;</td></tr>';
  var names = ['日', '一', '二', '三', '四', '五', '六'];
  h += '<tr style="color:#1f3f60;background:#e3ecf5;">';
  for (var i = 0; i < 7; i++) h += '<td style="padding:2px 5px;">' + names[i] + '</td>';
  h += '</tr><tr>';
  var col = 0;
  for (i = 0; i < first; i++) { h += '<td></td>'; col++; }
  for (var day = 1; day <= days; day++) {
    var isToday = (day === today.getDate() && celeMonth === today.getMonth() && celeYear === today.getFullYear());
    h += '<td class="celeDay" style="cursor:pointer;padding:2px 5px;' + (isToday ? 'color:#e25c32;font-weight:bold;' : '') +
      '" onmouseover="this.style.background=\'#FFF794\'" onmouseout="this.style.background=\'\'"' +
      ' onclick="celePick(' + day + ')">' + day + '</td>';
    col++;
    if (col === 7 && day < days) { h += '</tr><tr>'; col = 0; }
  }
  h += '</tr></table>';
  box.innerHTML = h;
}

// What is wrong with a date text, or '' for a valid one: ten characters, yyyy-mm-dd,
// month 1-12 and day 1-31.
function dateProblem(text) {
  if (text.length !== 10) return "请输入10位日期格式,如:2014-01-01";
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return "日期必须为数字,如:2014-01-01";
  var month = parseInt(text.substring(5, 7), 10);
  var day = parseInt(text.substring(8, 10), 10);
  if (month < 1 || month > 12) return "输入的月份无效,请重新输入";
  if (day < 1 || day > 31) return "输入的天数无效,请重新输入";
  return '';
}

function isValidDate(text) {
  var problem = dateProblem(text);
  if (problem !== '') sAlert("err", "<br>" + problem);
  return problem === '';
}

// A refused field: its message is shown once (not again while a message is open, so
// leaving the field for the message box cannot start a loop), and closing the message
// puts the user back into the field with its text selected, ready to be retyped.
function refuseField(input, problem) {
  if (sAlertIsOpen()) return false;
  sAlert("err", "<br>" + problem, function () {
    input.focus();
    input.select();
  });
  return false;
}

// Blur handler of a date input: an empty input is allowed.
function checkDate(input) {
  var v = input.value;
  if (v === '') return true;
  var problem = dateProblem(v);
  return problem === '' || refuseField(input, problem);
}

// Blur handler of an amount input: optional "-", then digits, or digits "." digits.
function checkFloatNum(input) {
  var v = input.value;
  if (v === '' || /^-?\d+(\.\d+)?$/.test(v)) return true;
  return refuseField(input, "输入有误（正确输入如：“123.21”或“12365”），请重新输入：");
}
