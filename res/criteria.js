// Criteria pages: the query and summary pages (qz_select.htm, qz_sum.htm), their result
// pages (qz_select2.htm, qz_sum2.htm) and the period pages (qz_lock.htm, qz_rp.htm).
// Needs select.js (auto_year, showOpenMsg); the export also progress.js.

// Query and summary pages: every list of the criteria, then the year and month defaults.
function queryListsInit() {
  categoryListsInit();
  external.userBeans("", "dw", "option2", "1");
  external.userBeans("", "dw", "option2", "2");
  external.userBeans("", "km", "option2", "2");
  auto_year();
}

// Query and summary pages: the criteria form, written where the page calls it.
//   page      the page's own file name, posted as the hidden field title
//   result    the result page the form is posted to
//   grouping  true on the summary page: the four grouping selects HZTJ .. HZTJ4
var GROUPING_COLUMNS = [
  ["DW1", "内部分类一级"], ["DW2", "内部分类二级"], ["LB6", "月份"], ["LB7", "账套"],
  ["KM2", "科目二级"], ["LB9", "付（收）款方"], ["LB8", "项目名称"],
  ["LB1", "类别一"], ["LB2", "类别二"], ["LB3", "类别三"], ["LB4", "类别四"]
];

function groupingSelect(caption, name, empty) {
  var h = '    <td class="cap">' + caption + '</td><td><select name="' + name + '" size="1">';
  if (empty) h += '<option value=""></option>';
  for (var i = 0; i < GROUPING_COLUMNS.length; i++)
    h += '<option value="' + GROUPING_COLUMNS[i][0] + '">' + GROUPING_COLUMNS[i][1] + '</option>';
  return h + '</select></td>\n';
}

function criteriaForm(cfg) {
  var h =
    '<form name="form2" id="form2" method="POST" action="' + cfg.result + '" enctype="application/x-www-form-urlencoded" onsubmit="return false;">\n' +
    '<input type="hidden" name="title" value="' + cfg.page + '">\n' +
    '<table class="form box">\n' +
    '  <tr>\n' +
    '    <td class="cap">年份：</td><td><div id="lb5Div"></div></td>\n' +
    '    <td class="cap">月份：</td><td><div id="lb6Div"></div></td>\n' +
    '    <td class="cap">月份(累计)：</td>\n' +
    '    <td><select name="YF" size="1">\n' +
    '      <option value=""></option>\n' +
    '      <option value="01">01</option><option value="02">02</option><option value="03">03</option>\n' +
    '      <option value="04">04</option><option value="05">05</option><option value="06">06</option>\n' +
    '      <option value="07">07</option><option value="08">08</option><option value="09">09</option>\n' +
    '      <option value="10">10</option><option value="11">11</option><option value="12">12</option>\n' +
    '    </select></td>\n' +
    '    <td class="cap">账套：</td><td><div id="lb7Div"></div></td>\n' +
    '  </tr>\n' +
    '  <tr>\n' +
    '    <td class="cap">科目：</td>\n' +
    '    <td><select name="KM1" size="1"><option value="应付">应付</option><option value="应收">应收</option></select></td>\n' +
    '    <td class="cap">科目二级：</td><td><div id="km2Div"></div></td>\n' +
    '    <td class="cap">内部分类一级：</td><td><div id="dw1Div"></div></td>\n' +
    '    <td class="cap">内部分类二级：</td><td><div id="dw2Div"></div></td>\n' +
    '  </tr>\n' +
    '  <tr>\n' +
    '    <td class="cap">付（收）款方：</td><td colspan="3" style="padding-top:14px;"><div id="lb9Div"></div></td>\n' +
    '    <td class="cap">项目名称：</td><td colspan="3" style="padding-top:14px;"><div id="lb8Div"></div></td>\n' +
    '  </tr>\n' +
    '  <tr>\n' +
    '    <td class="cap">类别一：</td><td><div id="lb1Div"></div></td>\n' +
    '    <td class="cap">类别二：</td><td><div id="lb2Div"></div></td>\n' +
    '    <td class="cap">类别三：</td><td><div id="lb3Div"></div></td>\n' +
    '    <td class="cap">类别四：</td><td><div id="lb4Div"></div></td>\n' +
    '  </tr>\n' +
    '  <tr>\n';
  if (cfg.grouping) {
    h += groupingSelect("汇总条件一：", "HZTJ", false) + groupingSelect("汇总条件二：", "HZTJ2", true) +
         groupingSelect("汇总条件三：", "HZTJ3", true) + groupingSelect("汇总条件四：", "HZTJ4", true) +
         '  </tr>\n' +
         '  <tr>\n';
  }
  h +=
    '    <td colspan="8" style="padding-top:8px;"><input type="button" name="btnQuery" value=" 查 询 " onclick="query();"></td>\n' +
    '  </tr>\n' +
    '</table>\n' +
    '</form>\n';
  document.write(h);
}

// Query and summary pages: a year is needed; the form goes to the result page.
function query() {
  var f = document.forms['form2'];
  if (f.elements['LB5'].value === '') {
    sAlert("err", "<br>年份不能为空，需要选择。<br><br>请重新选择...");
    return;
  }
  f.submit();
}

// Period pages: the book list, then the year and month defaults.
function periodListsInit() {
  external.userBeans("", "LB", "option2", "7");
  auto_year();
}

// Period pages: year, month, book and side are all chosen.
function periodSet() {
  var f = document.forms['form2'];
  return f.elements['LB5'].value !== '' && f.elements['LB6'].value !== '' &&
         f.elements['LB7'].value !== '' && f.elements['KM1'].value !== '';
}

// Result pages: the query just run (hidden SQL) is exported to a workbook and opened.
function exportExcel() {
  var sql = document.getElementsByName('SQL')[0].value;
  if (sql === '') {
    sAlert("err", "<br>没有可以导出的查询结果。<br><br><br><br>");
    return;
  }
  runWithProgress("", "SQLTools", "openExcel", sql, function () {
    if (!showOpenMsg()) showDoneMsg();
  });
}

// Result pages (qz_select2.htm, qz_sum2.htm): the export and back buttons, the messages
// and the grid's place, written where the page calls it; resultInit then shows the result
// of the criteria the criteria page posted.
//   page      the page's own file name
//   method    the ledger's route of the result: "select" or "sum"
//   criteria  the criteria page the back button returns to
var resultPageCfg = null;

function resultPage(cfg) {
  resultPageCfg = cfg;
  document.write(
    '<form name="form2" id="form2" method="POST" action="' + cfg.page + '" onsubmit="return false;">\n' +
    '<input type="hidden" name="SQL" value="">\n' +
    '<input type="button" name="btnExport" value="导出到 Excel" onclick="exportExcel();">\n' +
    '<input type="button" name="btnBack" value="返回条件" onclick="location.href=\'' + cfg.criteria + '\';">\n' +
    '</form>\n' +
    '<div id=openMsg style="display:none"></div>\n' +
    '<div id=doneMsg style="display:none"></div>\n' +
    '<div id="main"></div>\n');
}

function resultInit() {
  external.userBeans(resultPageCfg.page, "QzFk", resultPageCfg.method, "");
}
