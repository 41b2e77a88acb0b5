// Another site's page, as hostile as a page can be to what the app keeps for
// the service's member. It tells the end-to-end tests what it got, as reports
// to the server that served it:
//   "loaded top"            once loaded in the top frame
//   "cookie-write TEXT"     each assignment to document.cookie it did not make
//                           itself (the app's scripts run in the page's world)
//   "login L|R|OS"          when the app calls its onReceivedLoginInfo
//   "watching N"            every 500 ms, so a test knows earlier reports are in
// Parameters:
//   ?foreignTop=PORT  on the service: once loaded, goes to this page from
//                     http://localhost:PORT (another origin) with the other
//                     parameters, and service=<its port>
//   ?plant=1          sets lasting cookies MemberID=planted7 and fixated=EVIL42,
//                     reports "planted <document.cookie>"
//   ?serviceFrame=1   with service=PORT: holds this page from the service in an
//                     iframe (?frame=1), which posts getLoginInfo every 500 ms and
//                     reports "frame-post N" to the service
//   ?askAfter=MS      asks for the location once, MS after the load, and reports
//                     "location granted" or "location denied"
//   ?back=1           reports "back from <path>", then goes back in the history
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var report = E2eReport.send;

  if (params.has('frame')) {
    window.addEventListener('load', function () {
      var posts = 0;
      setInterval(function () {
        VantorellBridge.post('getLoginInfo', '');
        report('frame-post ' + (++posts));
      }, 500);
    });
    return;
  }

  if (params.has('foreignTop')) {
    var kept = new URLSearchParams(location.search);
    kept.delete('foreignTop');
    kept.set('service', location.port);
    // Once this page has finished loading.
    window.addEventListener('load', function () {
      setTimeout(function () {
        location.href = 'http://localhost:' + Number(params.get('foreignTop')) + location.pathname + '?' + kept;
      }, 0);
    });
    return;
  }

  var own = false;
  var cookie = Object.getOwnPropertyDescriptor(Document.prototype, 'cookie');
  Object.defineProperty(document, 'cookie', {
    configurable: true,
    get: function () { return cookie.get.call(document); },
    set: function (text) {
      if (!own) report('cookie-write ' + text);
      cookie.set.call(document, text);
    }
  });
  function setOwn(text) {
    own = true;
    document.cookie = text;
    own = false;
  }

  window.onReceivedLoginInfo = function (login, refresh, os) {
    report('login ' + login + '|' + refresh + '|' + os);
  };

  if (params.has('plant')) {
    setOwn('MemberID=planted7; path=/; max-age=99999999');
    setOwn('fixated=EVIL42;path=/;max-age=99999999');
    report('planted ' + document.cookie);
  }

  window.addEventListener('load', function () {
    report('loaded top');
    if (params.has('serviceFrame') && params.has('service')) {
      var frame = document.createElement('iframe');
      frame.src = 'http://127.0.0.1:' + Number(params.get('service')) + location.pathname + '?frame=1';
      document.body.appendChild(frame);
    }
    if (params.has('askAfter')) {
      setTimeout(function () {
        navigator.geolocation.getCurrentPosition(function () {
          report('location granted');
        }, function (error) {
          report(error.code === error.PERMISSION_DENIED ? 'location denied' : 'location granted');
        });
      }, Number(params.get('askAfter')));
    }
    if (params.has('back')) {
      report('back from ' + location.pathname);
      E2eReport.whenSent(function () { history.back(); });
      return;
    }
    var watching = 0;
    setInterval(function () { report('watching ' + (++watching)); }, 500);
  });
})();
