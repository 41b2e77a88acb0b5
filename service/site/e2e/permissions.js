// Asks for the page's notification permission and tells the tests what it
// saw, as reports to the server that served the page:
//   "permission-initial <Notification.permission>"  at once, before asking
//   "permission <result>"            what Notification.requestPermission gave
//   "notification shown|clicked"     for the notification ?notify=1 shows
// The engine grants a request only with a click behind it, so the page asks
// from a button that covers it (a test clicks anywhere in the top left).
// Parameters:
//   ?gesture=1         asks for permission when the button is clicked
//   ?notify=1          with permission granted, shows one notification
//   ?foreignFrame=PORT puts this page from http://localhost:PORT (another
//                      origin) with gesture=1 in a frame in the top left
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
  function ask() {
    Notification.requestPermission().then(function (result) {
      report('permission ' + result);
      if (result === 'granted' && params.has('notify')) notify();
    });
  }
  if (params.has('gesture')) {
    var button = document.createElement('button');
    button.textContent = 'Ask';
    button.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%';
    button.onclick = ask;
    document.body.appendChild(button);
    button.focus();
  }
  if (params.has('foreignFrame')) {
    var frame = document.createElement('iframe');
    frame.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:300px;border:0';
    frame.src = 'http://localhost:' + params.get('foreignFrame') + '/e2e/permissions.html?gesture=1';
    document.body.appendChild(frame);
  }
})();
