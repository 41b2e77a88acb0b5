// The bridge's own side, run in every frame in the app's isolated script
// world, where the message handlers are registered. The page cannot reach
// this world's objects: its `location`, `window`, `top` and the handlers are
// this world's own, whatever the page did to its globals and prototypes.
// Each post the page makes (bridge_page.js) arrives here as a DOM event; the
// relay wraps its body with where it came from and posts it on:
//   { frameURL: <this frame's location>, isMainFrame: <top frame?>, body: <as posted> }
// A frame can only raise the event in its own document, so the URL is always
// that of the frame that posted.
//
// The app calls this function with the list of names.
(function (names) {
  'use strict';

  var EVENT = 'vantorell-bridge-post';
  var handlers = window.webkit.messageHandlers;
  var known = {};
  for (var i = 0; i < names.length; i++) known[names[i]] = true;

  document.addEventListener(EVENT, function (event) {
    // The engine copies the detail into this world; what it cannot copy
    // arrives as null.
    var detail = event.detail;
    if (!detail || typeof detail !== 'object') return;
    var name = detail.name;
    if (typeof name !== 'string' || known[name] !== true) return;
    handlers[name].postMessage({
      frameURL: String(location.href),
      isMainFrame: window === window.top,
      body: detail.body
    });
  }, true);
})
