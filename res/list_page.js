// Reference list pages (lb1.htm .. lb9.htm): one list of names kept by the LB bean.
// Each page describes itself with listPage({...}) and keeps its own form:
//   page   its own file name, first argument of every call
//   list   the list number, parameter of every call
//   thing  the word of the success messages ("类别", "年份", ...)
//   name   the word of the refusals and failures ("类别名称", "年份", ...)
//   rename true on the pages that also rename an entry (button "修 改")
// The form is form2: select LB (filled into divLB), text input LB2 for a new name; the
// page writes it where it stands with listPageForm().
var LIST_PAGE = null;

function listPage(cfg) {
  LIST_PAGE = cfg;
}

function listPageForm() {
  var p = LIST_PAGE;
  document.write(
    '<form name="form2" id="form2" method="POST" action="' + p.page + '" onsubmit="return false;">\n' +
    '<table class="box listPage">\n' +
    '  <tr>\n' +
    '    <td valign="top"><div id="divLB"></div></td>\n' +
    '    <td valign="top" style="padding-left:16px;">\n' +
    '      <div style="margin-bottom:6px;">新名称：</div>\n' +
    '      <input type="text" name="LB2" style="width:200px;"><br><br>\n' +
    '      <input type="button" name="btnAdd" value="增 加" onclick="addItem();">\n' +
    (p.rename ? '      <input type="button" name="btnUpd" value="修 改" onclick="updItem();">\n' : '') +
    '      <input type="button" name="btnDel" value="删 除" onclick="delItem();">\n' +
    (p.rename
      ? '      <p class="hint">在左边列表中选择一项后可删除或修改；<br>在“新名称”中输入名称后点击“增 加”，<br>或选择一项并输入新名称后点击“修 改”。</p>\n'
      : '      <p class="hint">在左边列表中选择一项后可删除；<br>在“新名称”中输入名称后点击“增 加”。</p>\n') +
    '    </td>\n' +
    '  </tr>\n' +
    '</table>\n' +
    '</form>\n');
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
  if (p.list === "5" && !/^\d{4}$/.test(newName())) {
    sAlert("err", "<br>年份必须是四位数字，如：2026，请重新输入...");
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
