// Lists each file a file field received (name, type, size, read in the page
// with the File API), previews the last image, and uploads the files to the
// demo service, which answers what it got.
(function () {
  'use strict';

  var list = document.getElementById('received');
  var preview = document.getElementById('preview');

  function show(text) {
    var empty = list.querySelector('.empty');
    if (empty) empty.remove();
    var item = document.createElement('li');
    item.textContent = text;
    list.appendChild(item);
  }

  function upload(input) {
    var form = new FormData();
    Array.prototype.forEach.call(input.files, function (file) { form.append(input.id, file); });
    fetch('/__upload', { method: 'POST', body: form })
      .then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.json();
      })
      .then(function (received) {
        received.forEach(function (file) {
          show(input.id + ' → 서버 · server: ' + file.name + ' · ' + (file.type || '?') + ' · ' + file.size + ' bytes');
        });
      })
      .catch(function (error) { show(input.id + ' → 서버 · server: ' + error.message); });
  }

  function watch(input) {
    input.addEventListener('change', function () {
      if (!input.files.length) {
        show(input.id + ': 선택 없음 · nothing chosen');
        return;
      }
      upload(input);
      Array.prototype.forEach.call(input.files, function (file) {
        show(input.id + ': ' + file.name + ' · ' + (file.type || '?') + ' · ' + file.size + ' bytes');
        if (file.type.indexOf('image/') === 0) {
          if (preview.src) URL.revokeObjectURL(preview.src);
          preview.src = URL.createObjectURL(file);
        }
      });
    });
    input.addEventListener('cancel', function () { show(input.id + ': 취소 · cancelled'); });
  }

  watch(document.getElementById('photo'));
  watch(document.getElementById('document'));
})();
