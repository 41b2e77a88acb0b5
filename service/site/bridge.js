// Posts to the app's named message handlers. In a plain browser, or in an app
// that lacks the handler, a post answers false instead of throwing.
(function (global) {
  'use strict';

  var NAMES = ['call', 'pop', 'getFcmInfo', 'DownloadFile',
               'saveLoginInfo', 'getLoginInfo', 'fcmSubscribe', 'rewardCall'];

  function handler(name) {
    try {
      var handlers = global.webkit && global.webkit.messageHandlers;
      var h = handlers ? handlers[name] : null;
      return h && typeof h.postMessage === 'function' ? h : null;
    } catch (e) {
      return null;
    }
  }

  global.VantorellBridge = Object.freeze({
    names: NAMES.slice(),
    has: function (name) { return handler(name) !== null; },
    available: function () { return NAMES.filter(function (n) { return handler(n) !== null; }); },
    post: function (name, body) {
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
  });
})(window);
