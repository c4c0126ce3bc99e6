// Reference list pages (lb1.htm .. lb9.htm): one list of names kept by the LB bean.
// Each page describes itself with listPage({...}) and keeps its own form:
//   page   its own file name, first argument of every call
//   list   the list number, parameter of every call
//   thing  the word of the success messages ("类别", "年份", ...)
//   name   the word of the refusals and failures ("类别名称", "年份", ...)
//   rename true on the pages that also rename an entry (button "修 改")
// The form is form2: select LB (filled into divLB), text input LB2 for a new name.
var LIST_PAGE = null;

function listPage(cfg) {
  LIST_PAGE = cfg;
}

function selectedName() {
  var el = document.forms['form2'].elements['LB'];
  return (el && el.tagName === 'SELECT') ? el.value : '';
}
function newName() { return document.forms['form2'].elements['LB2'].value; }

// After a change the page reloads itself; the query string tells the new page what to say.
function reloadWith(done) {
  var f = document.forms['form2'];
  f.action = LIST_PAGE.page + "?done=" + done;
  f.submit();
}

function pageInit() {
  var p = LIST_PAGE;
  external.userBeans(p.page, "LB", "option", p.list);
  var done = { add: p.thing + "增加成功。", del: p.thing + "删除成功。" };
  if (p.rename) done.upd = p.thing + "修改成功。";
  var m = /[?&]done=(\w+)/.exec(location.search || '');
  if (m && done.hasOwnProperty(m[1])) sAlert("msg", "<br>" + done[m[1]] + "<br><br><br><br>");
}

function addItem() {
  var p = LIST_PAGE;
  if (newName() === '') {
    sAlert("err", "要增加的" + p.name + "不能为空，请重新输入...");
    return;
  }
  if (external.userBeans(p.page, "LB", "add", p.list)) reloadWith("add");
  else sAlert("err", "<br>" + p.thing + "增加失败，检查相同的" + p.name + "...<br><br><br><br>");
}

function delItem() {
  var p = LIST_PAGE;
  if (selectedName() === '') {
    sAlert("err", "要删除的" + p.name + "不能为空，请重新选择...");
    return;
  }
  if (external.userBeans(p.page, "LB", "del", p.list)) reloadWith("del");
  else sAlert("err", "<br>" + p.thing + "删除失败，检查相同的" + p.name + "...<br><br><br><br>");
}

function updItem() {
  var p = LIST_PAGE;
  if (selectedName() === '' || newName() === '') {
    sAlert("err", "选择修改的" + p.name + "和输入要修改的名称，请重新选择或输入...");
    return;
  }
  if (external.userBeans(p.page, "LB", "upd", p.list)) reloadWith("upd");
  else sAlert("err", "<br>" + p.thing + "修改失败，检查相同的" + p.name + "...<br><br><br><br>");
}
