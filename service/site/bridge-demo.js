// The bridge demo page: one button per message, every callback the app calls
// listed as it comes, and a push message sent to this device through the demo
// service's /__push (which publishes to the loopback broker).
(function () {
  'use strict';

  var B = window.VantorellBridge;
  var pushToken = '';

  function show(text) {
    var li = document.createElement('li');
    li.textContent = new Date().toLocaleTimeString() + '  ' + text;
    document.getElementById('log').prepend(li);
  }

  function value(id) { return document.getElementById(id).value; }

  function post(name, body) {
    show(B.post(name, body) ? 'posted ' + name + ' ' + JSON.stringify(body) : name + ': not in the app');
  }

  B.on('onReceivedLoginInfo', function (login, refresh, os) {
    show('onReceivedLoginInfo(' + JSON.stringify(login) + ', ' + JSON.stringify(refresh) + ', ' + JSON.stringify(os) + ')');
  });
  B.on('onFcmInfoSuccess', function (token) {
    pushToken = token;
    show('onFcmInfoSuccess(' + (token ? token.length + ' characters' : '""') + ')');
  });
  ['onDownloadStart', 'onDownloadComplete', 'onDownloadFail'].forEach(function (name) {
    B.on(name, function () { show(name + '()'); });
  });

  document.querySelectorAll('button[data-post]').forEach(function (button) {
    button.addEventListener('click', function () {
      var from = button.getAttribute('data-from');
      post(button.getAttribute('data-post'), from ? value(from) : '');
    });
  });
  document.getElementById('saveBoth').addEventListener('click', function () {
    post('saveLoginInfo', { loginToken: value('loginToken'), refreshToken: value('refreshToken') });
  });
  document.getElementById('saveText').addEventListener('click', function () {
    post('saveLoginInfo', value('loginToken'));
  });
  document.getElementById('downloadFile').addEventListener('click', function () {
    // The service sends a full URL after the name.
    var text = value('download');
    var at = text.indexOf(':');
    var name = text.slice(0, at), path = text.slice(at + 1);
    post('DownloadFile', name + ':' + new URL(path, location.href).href);
  });

  function push(topic) {
    var query = new URLSearchParams({
      topic: topic, title: value('pushTitle'), body: value('pushBody'),
      link: location.href.split('#')[0], badge: value('pushBadge')
    });
    fetch('/__push?' + query).then(function (r) {
      return r.text().then(function (t) { show('/__push ' + topic.replace(/^devices\/.*/, 'devices/<token>') + ': ' + r.status + ' ' + t.trim()); });
    }).catch(function (e) { show('/__push failed: ' + e); });
  }
  document.getElementById('pushDevice').addEventListener('click', function () {
    if (pushToken) { push('devices/' + pushToken); return; }
    B.getPushToken().then(function (token) {
      pushToken = token;
      if (token) push('devices/' + token); else show('the app has no push token');
    }, function (e) { show(String(e)); });
  });
  document.getElementById('pushTopic').addEventListener('click', function () { push(value('topic')); });
})();
