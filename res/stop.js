// Shared by every page: no context menu, text selection only inside inputs,
// script errors kept away from the user, and the Enter key never submits a form.
(function () {
  function isInput(node) {
    while (node && node.nodeType !== 1) node = node.parentNode;
    return !!node && (node.tagName === 'INPUT' || node.tagName === 'TEXTAREA');
  }
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); }, true);
  document.addEventListener('selectstart', function (e) {
    if (!isInput(e.target)) e.preventDefault();
  }, true);
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' || e.keyCode === 13) {
      if (e.target && e.target.tagName === 'TEXTAREA') return;
      e.preventDefault();
    }
  }, true);
  document.addEventListener('keypress', function (e) {
    if (e.key === 'Enter' || e.keyCode === 13) {
      if (e.target && e.target.tagName === 'TEXTAREA') return;
      e.preventDefault();
    }
  }, true);
  window.onerror = function () { return true; };
})();
