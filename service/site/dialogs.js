// Shows what each panel returned, in the order the answers came.
(function () {
  'use strict';

  var results = document.getElementById('results');

  function show(text) {
    var empty = results.querySelector('.empty');
    if (empty) empty.remove();
    var item = document.createElement('li');
    item.textContent = new Date().toLocaleTimeString() + '  ' + text;
    results.appendChild(item);
  }

  function on(id, action) {
    document.getElementById(id).addEventListener('click', action);
  }

  on('alert', function () {
    alert('알림입니다. This is an alert.');
    show('alert() → (returned)');
  });
  on('confirm', function () {
    show('confirm() → ' + confirm('계속할까요? Go on?'));
  });
  on('prompt', function () {
    show('prompt() → ' + JSON.stringify(prompt('이름을 입력하세요. Your name?', '홍길동')));
  });
  on('prompt-empty', function () {
    show('prompt() → ' + JSON.stringify(prompt('아무 말이나 · Anything')));
  });
  on('open', function () {
    var popup = window.open('/popup.html?via=window.open');
    show('window.open() → ' + (popup ? 'a window' : 'null'));
  });
  on('close-self', function () {
    window.close();
    show('window.close() → still here');
  });
})();
