// The bridge's own side, run in every frame in the app's isolated script
// world, where the message handlers are registered. The page cannot reach
// this world's objects: its `location`, `window`, `top`, `JSON` and the
// handlers are this world's own, whatever the page did to its globals and
// prototypes.
// Each post the page makes (bridge_page.js) arrives here as a DOM event; the
// relay wraps its body with where it came from and posts it on as one JSON
// text:
//   {"frameURL": <this frame's location>, "isMainFrame": <top frame?>, "body": <as posted>}
// A frame can only raise the event in its own document, so the URL is always
// that of the frame that posted. The app reads bodies as JSON anyway, and the
// engine carries one string across to the app far faster than an object,
// which it rebuilds there value by value.
//
// A dialog the page is about to raise (bridge_page.js) arrives as another
// event; the relay announces it to the app's own handler for dialogs, which
// the page cannot post to, with the same envelope and the body
//   {"kind": "alert"|"confirm"|"prompt", "message": <its text>}
// so the app can say which frame the engine's next dialog comes from.
//
// The app calls this function with the list of names and the name of the
// handler for dialogs.
(function (names, dialogHandlerName) {
  'use strict';

  var EVENT = 'vantorell-bridge-post';
  var DIALOG_EVENT = 'vantorell-bridge-dialog';
  var handlers = window.webkit.messageHandlers;
  var known = {};
  for (var i = 0; i < names.length; i++) known[names[i]] = true;
  var stringify = JSON.stringify;
  var toWellFormed = String.prototype.toWellFormed;
  // A lone surrogate becomes U+FFFD, as it would in any text the app reads,
  // rather than an escape no JSON reader takes. Only a body whose JSON holds
  // the characters \ud (such an escape, or a text that has them) pays for
  // the second pass.
  function wellFormed(key, value) {
    return typeof value === 'string' ? toWellFormed.call(value) : value;
  }
  function envelopeText(body) {
    var envelope = { frameURL: String(location.href), isMainFrame: window === window.top, body: body };
    var text = stringify(envelope);
    if (text.indexOf('\\ud') !== -1 && typeof toWellFormed === 'function') text = stringify(envelope, wellFormed);
    return text;
  }

  document.addEventListener(EVENT, function (event) {
    // The engine copies the detail into this world; what it cannot copy
    // arrives as null.
    var detail = event.detail;
    if (!detail || typeof detail !== 'object') return;
    var name = detail.name;
    if (typeof name !== 'string' || known[name] !== true) return;
    var text;
    try {
      text = envelopeText(detail.body);
    } catch (e) {
      // A copy can hold what JSON cannot (a cycle, a BigInt): the body is null.
      text = envelopeText(null);
    }
    handlers[name].postMessage(text);
  }, true);

  var dialogHandler = handlers[dialogHandlerName];
  document.addEventListener(DIALOG_EVENT, function (event) {
    var detail = event.detail;
    if (!dialogHandler || !detail || typeof detail !== 'object') return;
    var kind = detail.kind;
    var message = detail.message;
    if ((kind !== 'alert' && kind !== 'confirm' && kind !== 'prompt') || typeof message !== 'string') return;
    dialogHandler.postMessage(envelopeText({ kind: kind, message: message }));
  }, true);
})
