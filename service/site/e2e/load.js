// Puts the app under load for the end-to-end tests and reports, as "load ..."
// lines, what came back. Phases, one after the other:
//   burst      posts ?messages= bridge messages at once, four names in turn
//              (getLoginInfo, saveLoginInfo, getFcmInfo, rewardCall), and
//              reports "burst L F" once every getLoginInfo and getFcmInfo is
//              answered: L and F the answers counted
//   downloads  starts ?downloads= downloads at once, of every five two named
//              ones (DownloadFile), two linked ones (an iframe on a
//              "fileDownload" address) and one the web engine performs (an
//              iframe on a response it cannot show); every fourth named and
//              linked one is answered 404, and every engine one but the first
//              breaks off mid-body (a finished one opens a share sheet that
//              stays until the member answers it).
//              Reports "downloads S C F" once every named and linked one has
//              ended: the onDownloadStart, onDownloadComplete and onDownloadFail
//              calls counted
//   popups     opens ?popups= pop-ups one after another, each closing itself,
//              with a getFcmInfo round trip after each close, and reports
//              "popups N" when the last has closed
// Then, a second later, "done L F S C F": every count again, so that a late
// or repeated answer shows. With ?rounds=N the page loads itself again, three
// seconds after each "done", until N rounds have run; every report starts
// with the round ("load 2 burst ...").
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var messages = Number(params.get('messages') || 0);
  var downloads = Number(params.get('downloads') || 0);
  var popups = Number(params.get('popups') || 0);
  var rounds = Number(params.get('rounds') || 1);
  var round = Number(params.get('round') || 1);
  var counts = { login: 0, fcm: 0, start: 0, complete: 0, fail: 0 };
  function report(text) { E2eReport.send('load ' + round + ' ' + text); }

  window.onReceivedLoginInfo = function () { counts.login++; };
  window.onFcmInfoSuccess = function () { counts.fcm++; };
  window.onDownloadStart = function () { counts.start++; };
  window.onDownloadComplete = function () { counts.complete++; };
  window.onDownloadFail = function () { counts.fail++; };

  function when(condition, then) {
    var timer = setInterval(function () {
      if (!condition()) return;
      clearInterval(timer);
      then();
    }, 50);
  }

  function burst(then) {
    var names = ['getLoginInfo', 'saveLoginInfo', 'getFcmInfo', 'rewardCall'];
    var asked = { login: 0, fcm: 0 };
    for (var i = 0; i < messages; i++) {
      var name = names[i % names.length];
      if (name === 'saveLoginInfo') {
        VantorellBridge.post(name, { loginToken: 'load-' + i, refreshToken: 'r-' + i });
      } else {
        VantorellBridge.post(name, '');
      }
      if (name === 'getLoginInfo') asked.login++;
      if (name === 'getFcmInfo') asked.fcm++;
    }
    when(function () { return counts.login >= asked.login && counts.fcm >= asked.fcm; }, function () {
      report('burst ' + counts.login + ' ' + counts.fcm);
      then();
    });
  }

  function startDownloads(then) {
    var tracked = 0;
    var made = [0, 0, 0];
    for (var i = 0; i < downloads; i++) {
      var kind = [0, 0, 1, 1, 2][i % 5];
      var n = made[kind]++;
      if (kind === 0) {
        var path = '/__download?size=4096&name=load-' + i + '.jpg' + (n % 4 === 3 ? '&status=404' : '');
        VantorellBridge.post('DownloadFile', 'load-' + i + '.jpg:' + location.origin + path);
        tracked++;
      } else if (kind === 1) {
        var frame = document.createElement('iframe');
        frame.src = '/__download?size=4096&name=fileDownload-' + i + '.jpg' + (n % 4 === 3 ? '&status=404' : '');
        document.body.appendChild(frame);
        tracked++;
      } else {
        // A response the view cannot show; each in a frame of its own, since a
        // frame's next navigation would cancel one still being decided.
        var engine = document.createElement('iframe');
        engine.src = '/__download?size=65536&name=engine-' + i + '.bin' + (n === 0 ? '' : '&drop=1024');
        document.body.appendChild(engine);
      }
    }
    when(function () { return counts.complete + counts.fail >= tracked; }, function () {
      report('downloads ' + counts.start + ' ' + counts.complete + ' ' + counts.fail);
      then();
    });
  }

  function openPopups(left, opened, then) {
    if (left === 0) {
      report('popups ' + opened);
      then();
      return;
    }
    var popup = window.open('/e2e/load_popup.html?n=' + opened);
    if (!popup) {
      report('popups refused after ' + opened);
      then();
      return;
    }
    // "closed" turns true before the app hears of the close: a round trip
    // through the app after it makes sure the app has let the window go
    // before the next one opens (a window opened over another keeps the
    // other on the screen).
    when(function () { return popup.closed; }, function () {
      setTimeout(function () {
        var answered = counts.fcm;
        VantorellBridge.post('getFcmInfo', '');
        when(function () { return counts.fcm > answered; }, function () { openPopups(left - 1, opened + 1, then); });
      }, 50);
    });
  }

  window.addEventListener('load', function () {
    report('ready');
    burst(function () {
      startDownloads(function () {
        openPopups(popups, 0, function () {
          setTimeout(function () {
            report('done ' + [counts.login, counts.fcm, counts.start, counts.complete, counts.fail].join(' '));
            if (round >= rounds) return;
            var next = new URLSearchParams(location.search);
            next.set('round', String(round + 1));
            E2eReport.whenSent(function () {
              setTimeout(function () { location.replace(location.pathname + '?' + next.toString()); }, 3000);
            });
          }, 1000);
        });
      });
    });
  });
})();
