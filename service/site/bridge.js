// The app's bridge for the service's pages; copy it into the site.
// Posts to the app's named message handlers. In a plain browser, or in an app
// that lacks the handler, a post answers false instead of throwing.
//
//   VantorellBridge.has(name)            true when the app offers the handler
//   VantorellBridge.post(name, body)     posts; false when it could not
//   VantorellBridge.getLoginInfo()       Promise of {loginToken, refreshToken, os}
//   VantorellBridge.getPushToken()       Promise of the device's push token
//   VantorellBridge.on(callback, fn)     adds fn as a listener of a callback the app
//                                        calls (onReceivedLoginInfo, onFcmInfoSuccess,
//                                        onDownloadStart, onDownloadComplete,
//                                        onDownloadFail), keeping any function the
//                                        page defined itself
// The promises reject when the app is not there, or after `timeoutMs`
// (default 5000) without an answer. See docs/bridge.md for every message.
(function (global) {
  'use strict';

  var NAMES = ['call', 'pop', 'getFcmInfo', 'DownloadFile',
               'saveLoginInfo', 'getLoginInfo', 'fcmSubscribe', 'rewardCall'];
  var CALLBACKS = ['onReceivedLoginInfo', 'onFcmInfoSuccess',
                   'onDownloadStart', 'onDownloadComplete', 'onDownloadFail'];

  function handler(name) {
    try {
      var handlers = global.webkit && global.webkit.messageHandlers;
      var h = handlers ? handlers[name] : null;
      return h && typeof h.postMessage === 'function' ? h : null;
    } catch (e) {
      return null;
    }
  }

  function post(name, body) {
    var h = handler(name);
    if (!h) {
      console.warn('bridge: no handler "' + name + '"');
      return false;
    }
    try {
      h.postMessage(arguments.length > 1 ? body : null);
      return true;
    } catch (e) {
      console.warn('bridge: ' + name + ': ' + e);
      return false;
    }
  }

  // The app calls global functions by name; each gets one dispatcher that
  // calls the page's own function (if any) and then every listener.
  var listeners = {};
  function on(callback, fn) {
    if (CALLBACKS.indexOf(callback) < 0) throw new Error('bridge: no callback "' + callback + '"');
    if (!listeners[callback]) {
      listeners[callback] = [];
      var own = typeof global[callback] === 'function' ? global[callback] : null;
      global[callback] = function () {
        var args = arguments;
        if (own) own.apply(global, args);
        listeners[callback].slice().forEach(function (l) {
          try { l.apply(global, args); } catch (e) { console.warn('bridge: ' + callback + ': ' + e); }
        });
      };
    }
    listeners[callback].push(fn);
    return function off() {
      var i = listeners[callback].indexOf(fn);
      if (i >= 0) listeners[callback].splice(i, 1);
    };
  }

  // Posts `name` and resolves with the next call of `callback`.
  function ask(name, callback, shape, timeoutMs) {
    return new Promise(function (resolve, reject) {
      var timer = null;
      var off = on(callback, function () {
        off();
        clearTimeout(timer);
        resolve(shape.apply(null, arguments));
      });
      timer = setTimeout(function () {
        off();
        reject(new Error('bridge: no answer to ' + name));
      }, timeoutMs || 5000);
      if (!post(name, '')) {
        off();
        clearTimeout(timer);
        reject(new Error('bridge: not in the app'));
      }
    });
  }

  global.VantorellBridge = Object.freeze({
    names: NAMES.slice(),
    callbacks: CALLBACKS.slice(),
    has: function (name) { return handler(name) !== null; },
    available: function () { return NAMES.filter(function (n) { return handler(n) !== null; }); },
    post: post,
    on: on,
    getLoginInfo: function (timeoutMs) {
      return ask('getLoginInfo', 'onReceivedLoginInfo', function (login, refresh, os) {
        return { loginToken: login, refreshToken: refresh, os: os };
      }, timeoutMs);
    },
    getPushToken: function (timeoutMs) {
      return ask('getFcmInfo', 'onFcmInfoSuccess', function (token) { return token; }, timeoutMs);
    }
  });
})(window);
