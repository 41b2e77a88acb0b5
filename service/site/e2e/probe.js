// Tells the end-to-end tests what this page sees, as "report:" lines on the
// demo service's stdout. It reports repeatedly for a while, because the app
// changes some things (the user agent, cookies) after the load has started.
// Reports are sent one at a time, so the service prints them in page order.
//   ?forget=NAME  deletes cookie NAME on the first load of this tab (a reload
//                 does not delete it again) and reports "forgot"
//   ?set=NAME=VALUE  sets a session cookie on the first load of this tab,
//                 reports "set", and reloads so the page finishes again
//   ?go=URL       navigates to URL once, after the first report
//   ?wide=W       lays the page out W pixels wide (its own viewport meta) and
//                 puts an image 10,000 pixels wide on it
(function () {
  'use strict';

  var PROBE_NAMES = VantorellBridge.names.concat(['notAHandler']);
  var params = new URLSearchParams(location.search);
  var report = E2eReport.send;

  function forgetOnce(name) {
    var key = 'probe-forgot:' + name;
    if (sessionStorage.getItem(key)) return;
    sessionStorage.setItem(key, '1');
    var past = '=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT';
    document.cookie = name + past;
    document.cookie = name + past + '; domain=' + location.hostname;
    report('forgot ' + document.cookie);
  }

  function reportAll() {
    report('ua ' + navigator.userAgent);
    report('size ' + window.innerWidth + 'x' + window.innerHeight);
    report('handlers ' + PROBE_NAMES.map(function (n) {
      return n + '=' + (VantorellBridge.has(n) ? 'yes' : 'no');
    }).join(' '));
    var metas = document.querySelectorAll('meta[name="viewport"]');
    report('viewport ' + Array.prototype.map.call(metas, function (m) { return m.content; }).join('|'));
    report('cookies ' + document.cookie);
    report('pwned ' + (window.__pwned ? 'yes' : 'no'));
    report('location ' + location.pathname + location.search);
    report('scheme ' + (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'));
  }

  function once(key) {
    if (sessionStorage.getItem(key)) return false;
    sessionStorage.setItem(key, '1');
    return true;
  }

  function setOnceAndReload(pair) {
    if (!once('probe-set:' + pair)) return false;
    document.cookie = pair;
    report('set ' + document.cookie);
    E2eReport.whenSent(function () { location.reload(); });
    return true;
  }

  if (params.has('wide')) {
    var meta = document.createElement('meta');
    meta.name = 'viewport';
    meta.content = 'width=' + Number(params.get('wide'));
    document.head.appendChild(meta);
  }

  window.addEventListener('load', function () {
    if (params.has('wide')) {
      var image = document.createElement('img');
      image.width = 10000;
      image.height = 40;
      image.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
      document.body.appendChild(image);
    }
    if (params.has('forget')) forgetOnce(params.get('forget'));
    if (params.has('set') && setOnceAndReload(params.get('set'))) return;
    if (params.has('go') && once('probe-go')) {
      reportAll();
      E2eReport.whenSent(function () { location.href = params.get('go'); });
      return;
    }
    var left = 40;
    (function tick() {
      reportAll();
      if (--left > 0) setTimeout(tick, 500);
    })();
  });
})();
