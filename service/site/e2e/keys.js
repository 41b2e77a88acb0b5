// Tells the end-to-end tests of the app's keys what the page sees, as
// "report:" lines on the demo service's stdout:
//   "shown MARK N"  each time the page is shown (a reload, back or forward
//                   included), N counting this tab's showings of MARK
//   "width W"       the layout width in CSS pixels, at first and whenever a
//                   zoom changes it
//   "selected ID"   the match a find in page selected (m1 to m4), "none"
//                   when the selection goes
//   ?mark=MARK      names the page
//   ?next=MARK      goes on once to this page with ?mark=MARK after showing
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var mark = params.get('mark') || 'page';
  var report = E2eReport.send;

  function showings() {
    var key = 'keys-shown:' + mark;
    var count = Number(sessionStorage.getItem(key) || '0') + 1;
    sessionStorage.setItem(key, String(count));
    return count;
  }

  window.addEventListener('pageshow', function () {
    report('shown ' + mark + ' ' + showings());
    var next = params.get('next');
    if (next && !sessionStorage.getItem('keys-went:' + mark)) {
      sessionStorage.setItem('keys-went:' + mark, '1');
      E2eReport.whenSent(function () { location.href = location.pathname + '?mark=' + encodeURIComponent(next); });
    }
  });

  // Zooming resizes the layout viewport; the width is checked a few times a
  // second as well, in case the engine sends no resize event for it.
  var width = -1;
  function reportWidth() {
    if (window.innerWidth === width) return;
    width = window.innerWidth;
    report('width ' + width);
  }
  window.addEventListener('resize', reportWidth);
  setInterval(reportWidth, 250);
  reportWidth();

  var selected = '';
  document.addEventListener('selectionchange', function () {
    var selection = window.getSelection();
    var node = selection.rangeCount ? selection.getRangeAt(0).startContainer : null;
    var span = node && (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement);
    var id = span && span.id ? span.id : (selection.isCollapsed ? 'none' : 'other');
    if (id === selected) return;
    selected = id;
    report('selected ' + id);
  });
})();
