// Fills in the index page's status. The app sets its user agent after the
// first load has started, so the page looks again a moment later.
(function () {
  'use strict';

  var APP_SUFFIX = ' Mobile/15E148 VantorellKR_IOS_APP';

  function text(id, value, emptyText) {
    var el = document.getElementById(id);
    el.textContent = value || emptyText;
    el.classList.toggle('empty', !value);
  }

  function viewportContents() {
    var metas = document.querySelectorAll('meta[name="viewport"]');
    return Array.prototype.map.call(metas, function (m) { return m.content; });
  }

  function render() {
    var ua = navigator.userAgent;
    text('ua', ua, '');
    var inApp = ua.slice(-APP_SUFFIX.length) === APP_SUFFIX;
    text('ua-app', inApp ? '앱 안에서 열림 · Opened in the app' : '앱 밖에서 열림 · Not in the app', '');

    var list = document.getElementById('handlers');
    list.textContent = '';
    VantorellBridge.names.forEach(function (name) {
      var li = document.createElement('li');
      li.textContent = name;
      li.className = VantorellBridge.has(name) ? 'yes' : 'no';
      list.appendChild(li);
    });

    text('viewport', viewportContents().join('\n'), '없음 · none');
    text('cookies', document.cookie.split('; ').join('\n'), '없음 · none');
  }

  document.getElementById('refresh').addEventListener('click', render);
  render();
  // ?report-load=NAME: the benchmarks learn here when the page's load event
  // fired, the same way in the app and in any browser (bench/peers.py).
  var loadName = new URLSearchParams(location.search).get('report-load');
  // The app's viewport meta arrives at the end of parsing, before "load".
  window.addEventListener('load', function () {
    if (loadName) navigator.sendBeacon('/__report', 'loaded ' + loadName);
    render();
    setTimeout(render, 1500);
  });
})();
