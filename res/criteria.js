// Criteria pages: the query and summary pages (qz_select.htm, qz_sum.htm), their result
// pages (qz_select2.htm, qz_sum2.htm) and the period pages (qz_lock.htm, qz_rp.htm).
// Needs select.js (auto_year, showOpenMsg).

// Query and summary pages: every list of the criteria, then the year and month defaults.
function queryListsInit() {
  external.userBeans("", "LB", "option2", "1");
  external.userBeans("", "LB", "option2", "2");
  external.userBeans("", "LB", "option2", "3");
  external.userBeans("", "LB", "option2", "4");
  external.userBeans("", "LB", "option2", "7");
  external.userBeans("", "LB", "option3", "8");
  external.userBeans("", "LB", "option3", "9");
  external.userBeans("", "dw", "option2", "1");
  external.userBeans("", "dw", "option2", "2");
  external.userBeans("", "km", "option2", "2");
  auto_year();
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
  external.userBeans("", "SQLTools", "openExcel", sql);
  showOpenMsg();
}
