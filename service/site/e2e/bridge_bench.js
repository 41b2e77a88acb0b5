// The bridge benchmark's page (bench/bridge.py). It posts "getLoginInfo" and,
// when the answer onReceivedLoginInfo(...) comes, posts the next:
//   ?trips=N   N round trips one after another; reports "bench trips <µs per trip> <N>"
//   ?burst=N   N posts at once; reports "bench burst <ms until the last answer> <N>"
// Reports go to /__report, so they show on the demo service's stdout.
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var handler = window.webkit.messageHandlers.getLoginInfo;

  function report(text) {
    fetch('/__report', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: text });
  }

  // The engine rounds performance.now() to a millisecond, longer than one
  // trip: trips are timed in blocks of 50, and the median block gives the
  // time per trip.
  function trips(n) {
    var BLOCK = 50;
    var blocks = [];
    var done = 0;
    var blockStart = performance.now();
    window.onReceivedLoginInfo = function () {
      done++;
      if (done % BLOCK === 0) {
        var now = performance.now();
        blocks.push((now - blockStart) / BLOCK);
        blockStart = now;
      }
      if (done === n) {
        blocks.sort(function (a, b) { return a - b; });
        report('bench trips ' + Math.round(blocks[Math.floor(blocks.length / 2)] * 1000) + ' ' + n);
        return;
      }
      handler.postMessage('');
    };
    handler.postMessage('');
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
