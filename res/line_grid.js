// The entry page's lines as a small grid with column headings. The select LIST stays the
// list of the lines (its options' values are the keys the program reads, its selection is
// the chosen line); the grid shows it and chooses in it. Each option carries its sixteen
// values in data-cells, separated by tabs: year .. class four, then the five amounts.

var LINE_GRID_AMOUNTS = 11;  // cells from here on are amounts

function lineGridHeadings(payable) {
  var side = payable ? '应付' : '应收';
  var paid = payable ? '已付' : '已收';
  return ['年份', '月份', '账套', '科目二级', payable ? '收款方' : '付款方', '项目名称', '内部分类二级',
    '类别一', '类别二', '类别三', '类别四', '合同金额', '结算金额', '上年结转_' + side + '款',
    '新增_' + side + '款', '新增_' + paid + '款'];
}

// One format for every amount: two decimals, thousands grouped; nothing for zero.
function lineGridAmount(text) {
  var v = parseFloat(String(text).replace(/,/g, ''));
  if (!isFinite(v) || v === 0) return '';
  var fixed = (Math.round(Math.abs(v) * 100) / 100).toFixed(2);
  var parts = fixed.split('.');
  var whole = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return (v < 0 ? '-' : '') + whole + '.' + parts[1];
}

// The cells of a line from the entry fields, as the program writes them.
function lineGridCellsOf(values) {
  var cells = [];
  for (var i = 0; i < values.length; i++) {
    var v = values[i];
    if (i >= LINE_GRID_AMOUNTS) {
      var a = parseFloat(v);
      v = (!isFinite(a) || a === 0) ? '' : a.toFixed(2);
    }
    cells.push(v);
  }
  return cells.join('\t');
}

function lineGridEscape(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Draws the grid of `list` into the element `holderId`; a click or Up/Down chooses a line
// and calls onChoose.
function drawLineGrid(list, holderId, payable, onChoose) {
  var holder = document.getElementById(holderId);
  if (!holder) return;
  var heads = lineGridHeadings(payable);
  var h = '<table class="lineGrid"><thead><tr>';
  for (var i = 0; i < heads.length; i++) h += '<th>' + heads[i] + '</th>';
  h += '</tr></thead><tbody>';
  var rows = 0;
  for (var k = 0; list && k < list.options.length; k++) {
    var opt = list.options[k];
    if (opt.value === '') continue;
    var cells = (opt.getAttribute('data-cells') || '').split('\t');
    h += '<tr data-index="' + k + '"' + (k === list.selectedIndex ? ' class="chosen"' : '') + '>';
    for (i = 0; i < heads.length; i++) {
      var c = i < cells.length ? cells[i] : '';
      if (i >= LINE_GRID_AMOUNTS) h += '<td class="num">' + lineGridAmount(c) + '</td>';
      else h += '<td>' + lineGridEscape(c) + '</td>';
    }
    h += '</tr>';
    rows++;
  }
  if (rows === 0) h += '<tr class="none"><td colspan="' + heads.length + '">没有记录</td></tr>';
  h += '</tbody></table>';
  holder.innerHTML = h;
  holder.onclick = function (e) {
    var tr = e.target;
    while (tr && tr.tagName !== 'TR') tr = tr.parentNode;
    if (!tr || !tr.getAttribute('data-index')) return;
    chooseLine(list, parseInt(tr.getAttribute('data-index'), 10), holder, onChoose);
  };
  holder.onkeydown = function (e) {
    var step = e.key === 'ArrowDown' ? 1 : e.key === 'ArrowUp' ? -1 : 0;
    if (!step || !list) return;
    e.preventDefault();
    var k = list.selectedIndex;
    do { k += step; } while (k >= 0 && k < list.options.length && list.options[k].value === '');
    if (k >= 0 && k < list.options.length) chooseLine(list, k, holder, onChoose);
  };
}

function chooseLine(list, index, holder, onChoose) {
  list.selectedIndex = index;
  var rows = holder.getElementsByTagName('tr');
  for (var i = 0; i < rows.length; i++) {
    var chosen = rows[i].getAttribute('data-index') === String(index);
    rows[i].className = chosen ? 'chosen' : '';
    if (chosen && rows[i].scrollIntoView) rows[i].scrollIntoView({ block: 'nearest' });
  }
  onChoose();
}
