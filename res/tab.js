// Tab switching: tab headers have ids tab1..tabN, their panes pane1..paneN.
function showTab(n) {
  for (var i = 1; ; i++) {
    var head = document.getElementById('tab' + i);
    var pane = document.getElementById('pane' + i);
    if (!head && !pane) break;
    if (head) head.className = (i === n) ? 'tab tabOn' : 'tab';
    if (pane) pane.style.display = (i === n) ? 'block' : 'none';
  }
}
