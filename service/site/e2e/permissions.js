// Asks for the page's notification permission and tells the tests what it
// saw, as reports to the server that served the page:
//   "permission-initial <Notification.permission>"  at once, before asking
//   "permission <result>"            what Notification.requestPermission gave
//   "notification shown|clicked"     for the notification ?notify=1 shows
// Parameters:
//   ?ask=1             asks for permission
//   ?notify=1          with permission granted, shows one notification
//   ?foreignFrame=PORT adds an iframe with this page from http://localhost:PORT
//                      (another origin) that asks for itself
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var report = E2eReport.send;

  function notify() {
    var shown = new Notification('Hello from the page', { body: 'A web notification', tag: 'probe' });
    shown.onshow = function () { report('notification shown'); };
    shown.onclick = function () { report('notification clicked'); };
  }

  report('permission-initial ' + Notification.permission);
  if (params.has('ask')) {
    Notification.requestPermission().then(function (result) {
      report('permission ' + result);
      if (result === 'granted' && params.has('notify')) notify();
    });
  }
  if (params.has('foreignFrame')) {
    var frame = document.createElement('iframe');
    frame.src = 'http://localhost:' + params.get('foreignFrame') + '/e2e/permissions.html?ask=1';
    document.body.appendChild(frame);
  }
})();
