// The bridge benchmark's page (bench/bridge.py). It posts "getLoginInfo" and,
// when the answer onReceivedLoginInfo(...) comes, posts the next:
//   ?trips=N   N round trips one after another; reports "bench trips <median µs> <N>"
//   ?burst=N   N posts at once; reports "bench burst <ms until the last answer> <N>"
// Reports go to /__report, so they show on the demo service's stdout.
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var handler = window.webkit.messageHandlers.getLoginInfo;

  function report(text) {
    fetch('/__report', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: text });
  }

  function trips(n) {
    var times = [];
    var started = 0;
    window.onReceivedLoginInfo = function () {
      times.push(performance.now() - started);
      if (times.length === n) {
        times.sort(function (a, b) { return a - b; });
        report('bench trips ' + Math.round(times[Math.floor(n / 2)] * 1000) + ' ' + n);
        return;
      }
      next();
    };
    function next() {
      started = performance.now();
      handler.postMessage('');
    }
    next();
  }

  function burst(n) {
    var answered = 0;
    var started = performance.now();
    window.onReceivedLoginInfo = function () {
      if (++answered === n) report('bench burst ' + Math.round(performance.now() - started) + ' ' + n);
    };
    for (var i = 0; i < n; i++) handler.postMessage('');
  }

  window.addEventListener('load', function () {
    // Let the app finish its own start-up work first.
    setTimeout(function () {
      if (params.has('trips')) trips(Number(params.get('trips')));
      else if (params.has('burst')) burst(Number(params.get('burst')));
    }, 2500);
  });
})();
