// The page's side of the bridge, run in every frame's page world before any of
// the page's own scripts. It gives the page
//   window.webkit.messageHandlers.NAME.postMessage(body)
// for each bridge name, and hands each post to the bridge's own script world
// (bridge_relay.js) as a DOM event on the document. The relay, not this
// script, says which frame posted: the page can replace anything defined here,
// but only in its own world and only for its own posts.
//
// It also wraps the page's alert, confirm and prompt: each call first tells
// the relay, by another DOM event, what is about to be asked, and the relay
// tells the app which frame asks (the engine's dialog does not say). This
// only ever labels a dialog: a frame that gets round the wrapper has its
// dialog labelled as one the app cannot name, never as the service's.
//
// The app calls this function with the list of names.
(function (names) {
  'use strict';

  var EVENT = 'vantorell-bridge-post';
  var DIALOG_EVENT = 'vantorell-bridge-dialog';
  // Taken now, before the page can replace them.
  var doc = document;
  var win = window;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var CustomEventType = CustomEvent;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var apply = Reflect.apply;
  var originals = { alert: win.alert, confirm: win.confirm, prompt: win.prompt };

  // A text argument as the engine reads it: missing or undefined is the
  // empty text, anything else converted once, here, so that a page's
  // toString runs once, as it would without the wrapper.
  function text(value) {
    return value === undefined ? '' : `${value}`;
  }

  function announced(kind, args) {
    var message = text(args[0]);
    dispatch.call(doc, new CustomEventType(DIALOG_EVENT, { detail: { kind: kind, message: message } }));
    var answer = kind === 'prompt' ? [message, text(args[1])] : [message];
    return apply(originals[kind], win, answer);
  }

  if (typeof originals.alert === 'function') {
    win.alert = function alert(message) { return announced('alert', arguments); };
  }
  if (typeof originals.confirm === 'function') {
    win.confirm = function confirm(message) { return announced('confirm', arguments); };
  }
  if (typeof originals.prompt === 'function') {
    win.prompt = function prompt(message, defaultValue) { return announced('prompt', arguments); };
  }

  function handlerFor(name) {
    var handler = {};
    defineProperty(handler, 'postMessage', {
      enumerable: true,
      value: function postMessage(body) {
        // The engine copies the detail into the bridge's world the way it
        // copies a posted message; what it cannot copy arrives there as
        // nothing, and is dropped, as the engine's own handlers drop it.
        dispatch.call(doc, new CustomEventType(EVENT, { detail: { name: name, body: body } }));
      }
    });
    return freeze(handler);
  }

  // The engine gives every world with handlers of its own a fixed
  // `window.webkit`; the page's world has none of its own, so the names are
  // added to that namespace when the engine made one, or make it otherwise.
  var namespace = window.webkit && window.webkit.messageHandlers;
  if (!namespace) {
    namespace = {};
    defineProperty(window, 'webkit', {
      configurable: true,
      enumerable: true,
      writable: false,
      value: freeze({ messageHandlers: namespace })
    });
  }
  for (var i = 0; i < names.length; i++) {
    defineProperty(namespace, names[i], { configurable: true, enumerable: true, value: handlerFor(names[i]) });
  }
})
