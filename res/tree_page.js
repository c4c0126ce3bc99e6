// Tree pages (dw.htm, km.htm): a two-level tree kept by the dw or km bean.
// Each page describes itself with treePage({...}) and keeps its own form:
//   page  its own file name, first argument of every call
//   bean  "dw" or "km"; the data island is <bean>Xml inside <bean>XmlHolder
//   word  the word of the messages ("单位", "科目")
//   root  the caption of the tree's top item ("内部分类", "科目")
// The form is form2: select GCXM (the picked item), text input GCXM2 for a new name; the
// page writes it where it stands with treePageForm().
var TREE_PAGE = null;

function treePage(cfg) {
  TREE_PAGE = cfg;
}

function treePageForm() {
  var p = TREE_PAGE;
  document.write(
    '<form name="form2" id="form2" method="POST" action="' + p.page + '" onsubmit="return false;">\n' +
    '<table class="box">\n' +
    '  <tr>\n' +
    '    <td valign="top" style="min-width:260px;border-right:1px solid #d5e1ee;padding-right:16px;">\n' +
    '      <div id="treeView" class="tree"></div>\n' +
    '    </td>\n' +
    '    <td valign="top" style="padding-left:16px;">\n' +
    '      <table>\n' +
    '        <tr><td class="cap">选中的' + p.word + '：</td><td><select name="GCXM" size="1" style="width:200px;"><option value=""></option></select></td></tr>\n' +
    '        <tr><td class="cap">新' + p.word + '名称：</td><td><input type="text" name="GCXM2" style="width:200px;"></td></tr>\n' +
    '        <tr><td></td><td>\n' +
    '          <input type="button" name="btnAdd" value="增 加" onclick="addNode();">\n' +
    '          <input type="button" name="btnDel" value="删 除" onclick="delNode();">\n' +
    '          <input type="button" name="btnRe" value="恢 复" onclick="restore();">\n' +
    '        </td></tr>\n' +
    '      </table>\n' +
    '      <p class="hint">点击左边的“' + p.root + '”后增加一级' + p.word + '；点击一级' + p.word + '后增加它下面的二级' + p.word + '。<br>\n' +
    '      删除会同时删除所选' + p.word + '下的全部子项目；“恢 复”撤销上一步的增加或删除。</p>\n' +
    '    </td>\n' +
    '  </tr>\n' +
    '</table>\n' +
    '</form>\n');
}

// The program writes the tree as an XML data island into dwXml or kmXml. The engine keeps
// it as unknown elements (tree, node), which are walked here and drawn as a folding list.
function islandTree() {
  var holder = document.getElementById(TREE_PAGE.bean + 'XmlHolder');
  var trees = holder ? holder.getElementsByTagName('tree') : [];
  if (trees.length) return trees[0];
  // Fall back to parsing the island's text as XML.
  try {
    var text = holder.innerHTML;
    var a = text.search(/<tree[\s>]/i), b = text.toLowerCase().lastIndexOf('</tree>');
    if (a < 0 || b < 0) return null;
    var doc = new DOMParser().parseFromString(text.substring(a, b + 7), 'text/xml');
    return doc.documentElement && doc.documentElement.nodeName === 'tree' ? doc.documentElement : null;
  } catch (e) { return null; }
}

function childNodesOf(el) {
  var out = [];
  for (var c = el.firstChild; c; c = c.nextSibling)
    if (c.nodeType === 1 && c.nodeName.toLowerCase() === 'node') out.push(c);
  return out;
}

function esc(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// The name a person reads: the stored name without its level prefix ("1.", "2.").
function shownName(mc) {
  return String(mc).replace(/^\d+\./, '');
}

function renderNodes(nodes) {
  var h = '<ul>';
  for (var i = 0; i < nodes.length; i++) {
    var n = nodes[i];
    var mc = n.getAttribute('name') || '';
    var dm = n.getAttribute('dm') || '';
    var kids = childNodesOf(n);
    h += '<li>';
    if (kids.length) h += '<img src="minus.gif" class="fold" onclick="fold(this);" alt=""> ';
    else h += '<img src="dot.gif" alt=""> ';
    h += '<span class="item" mc="' + esc(mc) + '" dm="' + esc(dm) + '" onclick="pick(this);">' + esc(shownName(mc)) + '</span>';
    if (kids.length) h += renderNodes(kids);
    h += '</li>';
  }
  return h + '</ul>';
}

function drawTree() {
  var tree = islandTree();
  var h = '<ul><li><img src="minus.gif" class="fold" onclick="fold(this);" alt=""> ' +
    '<span class="item" mc="" dm="" onclick="pick(this);">' + esc(TREE_PAGE.root) + '</span>';
  if (tree) h += renderNodes(childNodesOf(tree));
  h += '</li></ul>';
  document.getElementById('treeView').innerHTML = h;
}

function fold(img) {
  var ul = img.parentNode.getElementsByTagName('ul')[0];
  if (!ul) return;
  var open = ul.style.display !== 'none';
  ul.style.display = open ? 'none' : '';
  img.src = open ? 'plus.gif' : 'minus.gif';
}

var picked = null;
function pick(span) {
  if (picked) picked.className = 'item';
  picked = span;
  span.className = 'item sel';
  var sel = document.forms['form2'].elements['GCXM'];
  sel.innerHTML = '';
  var opt = document.createElement('option');
  opt.value = span.getAttribute('dm');
  opt.text = shownName(span.getAttribute('mc'));
  sel.appendChild(opt);
  sel.selectedIndex = 0;
}

function reloadWith(done) {
  var f = document.forms['form2'];
  f.action = TREE_PAGE.page + "?done=" + done;
  f.submit();
}

function pageInit() {
  external.userBeans(TREE_PAGE.page, TREE_PAGE.bean, "isLand", "");
  drawTree();
  var w = TREE_PAGE.word;
  var done = { add: w + "名称增加成功。", del: w + "名称删除成功。", re: "恢复上一步操作成功。" };
  var m = /[?&]done=(\w+)/.exec(location.search || '');
  if (m && done.hasOwnProperty(m[1])) sAlert("msg", "<br>" + done[m[1]] + "<br><br><br><br>");
}

function parentKey() { return document.forms['form2'].elements['GCXM'].value; }

function addNode() {
  var f = document.forms['form2'];
  if (f.elements['GCXM2'].value.replace(/^\s+|\s+$/g, '') === '') {
    sAlert("err", "<br>要增加的" + TREE_PAGE.word + "名称不能为空，请重新输入...<br><br><br><br>");
    return;
  }
  if (parentKey().indexOf('DM') === 0 && parentKey().charAt(2) !== '1') {
    sAlert("err", "<br>只能维护到二级，请选择一级" + TREE_PAGE.word + "或顶层后再增加...<br><br><br><br>");
    return;
  }
  if (external.userBeans(TREE_PAGE.page, TREE_PAGE.bean, "add", "")) reloadWith("add");
  else sAlert("err", "<br>" + TREE_PAGE.word + "名称增加失败，检查相同的" + TREE_PAGE.word + "名称...<br><br><br><br>");
}

function delNode() {
  var key = parentKey();
  if (key === '') {
    sAlert("err", "<br>要删除的" + TREE_PAGE.word + "名称不能为空，请重新选择...<br><br><br><br>");
    return;
  }
  if (!confirm("删除这个" + TREE_PAGE.word + "选框及全部子项目，请慎重！ 你确定吗？\n如果不能确定，请点击取消按钮。")) return;
  if (external.userBeans(TREE_PAGE.page, TREE_PAGE.bean, "del", key)) reloadWith("del");
  else sAlert("err", "<br>" + TREE_PAGE.word + "名称删除失败，请检查数据...<br><br><br><br>");
}

function restore() {
  if (!confirm("恢复上一步操作， 你确定吗？\n如果不能确定，请点击取消按钮。")) return;
  if (external.userBeans(TREE_PAGE.page, TREE_PAGE.bean, "re", "")) reloadWith("re");
  else sAlert("err", "<br>恢复上一步操作失败，请检查数据...<br><br><br><br>");
}
