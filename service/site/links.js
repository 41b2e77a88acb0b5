// The links page: follows its links on request, so a test can watch what the
// app hands off and what it keeps.
//   ?auto=ID[,ID...]  on load, follows the link with each id in turn, half a
//                     second apart, once per tab; reports "links follow ID"
//                     before each
//   ?focus=ID         on load, gives the link with that id the keyboard focus
//                     and reports "links focused ID", so that a key press
//                     follows it as the member's own
(function () {
  'use strict';

  var queue = Promise.resolve();
  function report(text) {
    queue = queue.then(function () {
      return fetch('/__report', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: 'links ' + text });
    }).catch(function () {});
    return queue;
  }

  function follow(ids) {
    if (!ids.length) return;
    var link = document.getElementById(ids[0]);
    report('follow ' + ids[0]).then(function () {
      // A link the app leaves to the view fails there and the page stays.
      if (link) location.href = link.href;
      setTimeout(function () { follow(ids.slice(1)); }, 500);
    });
  }

  window.addEventListener('load', function () {
    var focus = new URLSearchParams(location.search).get('focus');
    var focused = focus && document.getElementById(focus);
    if (focused) {
      focused.focus();
      report('focused ' + focus);
    }
    var auto = new URLSearchParams(location.search).get('auto');
    if (!auto || sessionStorage.getItem('links-auto:' + auto)) return;
    sessionStorage.setItem('links-auto:' + auto, '1');
    follow(auto.split(','));
  });
})();
