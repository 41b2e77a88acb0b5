// How the end-to-end probe pages tell the tests what they see: each report
// becomes one "report: TEXT" line on the demo service's stdout. Reports go out
// one at a time, so the service prints them in the order the page sent them;
// reports go to the server that served the page.
//   E2eReport.send(text)     queues one report
//   E2eReport.whenSent(fn)   runs fn once every report queued so far has gone
window.E2eReport = (function () {
  'use strict';
  var queue = Promise.resolve();
  return {
    send: function (text) {
      queue = queue.then(function () {
        return fetch('/__report', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: text });
      }).catch(function () {});
    },
    whenSent: function (fn) { queue.then(fn); }
  };
})();
