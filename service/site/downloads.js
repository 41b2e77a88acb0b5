// The downloads page: starts each kind of download and shows which of the
// page callbacks the app called. Each callback is also sent as a
// "report: download <callback>" line to the demo service, in order.
//   ?auto=ID  on load, does what the element with that id (a link or a
//             form) or data-download name (a button) does, once per tab
(function () {
  'use strict';

  // While a navigation the page started is under way, even one whose answer
  // becomes a download (a form POSTed to a "fileDownload" action), the web
  // view fails the page's own requests: such a report is sent again a little
  // later, in its place in the queue.
  var RETRIES = 8;
  var RETRY_MS = 250;
  function send(text, retriesLeft) {
    return fetch('/__report', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: 'download ' + text })
      .catch(function (error) {
        if (retriesLeft === 0) throw error;
        return new Promise(function (resolve) { setTimeout(resolve, RETRY_MS); }).then(function () {
          return send(text, retriesLeft - 1);
        });
      });
  }

  var queue = Promise.resolve();
  function report(text) {
    queue = queue.then(function () { return send(text, RETRIES); }).catch(function () {});
  }

  function show(text) {
    var list = document.getElementById('events');
    var empty = list.querySelector('.empty');
    if (empty) empty.remove();
    var li = document.createElement('li');
    li.textContent = new Date().toLocaleTimeString() + '  ' + text;
    list.appendChild(li);
    report(text);
  }

  window.onDownloadStart = function () { show('onDownloadStart();'); };
  window.onDownloadComplete = function () { show('onDownloadComplete();'); };
  window.onDownloadFail = function () { show('onDownloadFail();'); };

  function downloadFile(button) {
    var body = button.dataset.download + ':' + location.origin + button.dataset.path;
    if (!VantorellBridge.post('DownloadFile', body)) show('no DownloadFile handler (not in the app)');
  }

  var buttons = document.querySelectorAll('button[data-download]');
  Array.prototype.forEach.call(buttons, function (button) {
    button.addEventListener('click', function () { downloadFile(button); });
  });

  window.addEventListener('load', function () {
    var auto = new URLSearchParams(location.search).get('auto');
    if (!auto || sessionStorage.getItem('downloads-auto:' + auto)) return;
    sessionStorage.setItem('downloads-auto:' + auto, '1');
    var button = document.querySelector('button[data-download="' + CSS.escape(auto) + '"]');
    var element = document.getElementById(auto);
    report('auto ' + auto);
    queue.then(function () {
      if (button) downloadFile(button);
      else if (element instanceof HTMLFormElement) element.requestSubmit();
      else if (element) location.href = element.href;
    });
  });
})();
