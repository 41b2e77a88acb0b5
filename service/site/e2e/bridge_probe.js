// Drives the bridge for the end-to-end tests and tells them, as "report:"
// lines on the demo service's stdout, what came back. It works the same in a
// top frame and in an iframe, and on any server (a foreign one too: reports
// go to the server that served the page).
//   ?mark=TEXT            reports "loaded TEXT" once loaded
//   ?save=LOGIN&refresh=R posts saveLoginInfo {loginToken, refreshToken}, reports "saved LOGIN"
//   ?get=1                posts getLoginInfo; onReceivedLoginInfo reports "login L|R|OS"
//   ?saveFresh=1          posts getLoginInfo; once answered, saves a login and a refresh
//                         token made up here (so they are in no address, and in none
//                         of the app's lines that show one), reports "saved L|R" and
//                         goes on to this page with ?get=1&mark=after-save
//   ?call=NUMBER          posts call with NUMBER
//   ?fcm=1                posts getFcmInfo; onFcmInfoSuccess reports "fcm <token length>"
//   ?pop=TEXT             posts pop with TEXT
//   ?subscribe=TOPIC      posts fcmSubscribe with TOPIC (repeated: one post each)
//   ?forge=LINE           posts call and pop with bodies that carry a line
//                         break (LF, CR LF, U+2028) before LINE
//   ?foreignFrame=PORT    adds two iframes with this page from http://localhost:PORT
//                         (another origin), at addresses holding raw "[", "]" and
//                         "|"; each posts saveLoginInfo, getLoginInfo and call, the
//                         second after rewriting its address with history.replaceState
//   ?foreignTop=PORT      then goes to that page in the top frame
//   ?odd=1                goes on to this page at an address with raw "[", "]"
//                         and "|" in its query, keeping the other parameters
//   ?rewrite=1            rewrites this page's address (history.replaceState) first
//   ?kinds=1              posts bodies of awkward kinds: call with a lone surrogate,
//                         saveLoginInfo {loginToken: 42, refreshToken: lone surrogate},
//                         pop with an object that holds itself, rewardCall with
//                         undefined, then getLoginInfo
// The app percent-encodes its start URL once more, so the tests give ports
// rather than URLs here.
// After posting it reports "posted <names>".
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var report = E2eReport.send;

  var saveFreshPending = params.has('saveFresh');
  window.onReceivedLoginInfo = function (login, refresh, os) {
    report('login ' + login + '|' + refresh + '|' + os);
    if (saveFreshPending) {
      saveFreshPending = false;
      saveFresh();
    }
  };
  window.onFcmInfoSuccess = function (token) {
    report('fcm ' + String(token).length);
  };

  function madeUp(prefix) {
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return prefix + Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
  }

  function saveFresh() {
    var login = madeUp('login-'), refresh = madeUp('refresh-');
    VantorellBridge.post('saveLoginInfo', { loginToken: login, refreshToken: refresh });
    report('saved ' + login + '|' + refresh);
    E2eReport.whenSent(function () { location.href = location.pathname + '?get=1&mark=after-save'; });
  }

  function foreignPage(port, mark) {
    return 'http://localhost:' + Number(port) + '/e2e/bridge_probe.html?cat[]=3&v=a|b&save=foreign&get=1' +
      '&call=5551234&mark=' + mark;
  }

  window.addEventListener('load', function () {
    if (params.has('odd')) {
      var kept = new URLSearchParams(location.search);
      kept.delete('odd');
      location.href = location.pathname + '?cat[]=3&v=a|b&' + kept.toString();
      return;
    }
    if (params.has('rewrite')) history.replaceState(null, '', location.pathname + '?list[]=1|2&rewritten=[x]');
    if (params.has('mark')) report('loaded ' + params.get('mark'));
    var posted = [];
    if (params.has('save')) {
      VantorellBridge.post('saveLoginInfo', { loginToken: params.get('save'), refreshToken: params.get('refresh') || '' });
      posted.push('saveLoginInfo');
      report('saved ' + params.get('save'));
    }
    if (params.has('get') || params.has('saveFresh')) {
      VantorellBridge.post('getLoginInfo', '');
      posted.push('getLoginInfo');
    }
    if (params.has('call')) {
      VantorellBridge.post('call', params.get('call'));
      posted.push('call');
    }
    if (params.has('pop')) {
      VantorellBridge.post('pop', params.get('pop'));
      posted.push('pop');
    }
    if (params.has('forge')) {
      var line = params.get('forge');
      VantorellBridge.post('call', '010\n' + line);
      VantorellBridge.post('pop', 'https://example.com/\r\n' + line + '\u2028' + line);
      posted.push('call', 'pop');
    }
    params.getAll('subscribe').forEach(function (topic) {
      VantorellBridge.post('fcmSubscribe', topic);
      posted.push('fcmSubscribe');
    });
    if (params.has('kinds')) {
      var cyclic = { url: 'nowhere:cycle' };
      cyclic.self = cyclic;
      window.webkit.messageHandlers.call.postMessage('555\ud800' + '1');
      window.webkit.messageHandlers.saveLoginInfo.postMessage({ loginToken: 42, refreshToken: 'r\udc00' });
      window.webkit.messageHandlers.pop.postMessage(cyclic);
      window.webkit.messageHandlers.rewardCall.postMessage(undefined);
      window.webkit.messageHandlers.getLoginInfo.postMessage('');
      posted.push('call', 'saveLoginInfo', 'pop', 'rewardCall', 'getLoginInfo');
    }
    if (params.has('fcm')) {
      VantorellBridge.post('getFcmInfo', '');
      posted.push('getFcmInfo');
    }
    if (params.has('foreignFrame')) {
      var port = params.get('foreignFrame');
      [foreignPage(port, 'frame'), foreignPage(port, 'rewritten') + '&rewrite=1'].forEach(function (src) {
        var frame = document.createElement('iframe');
        frame.src = src;
        document.body.appendChild(frame);
      });
    }
    if (posted.length) report('posted ' + posted.join(' '));
    if (params.has('foreignTop')) {
      var target = foreignPage(params.get('foreignTop'), 'top');
      E2eReport.whenSent(function () { location.href = target; });
    }
  });
})();
