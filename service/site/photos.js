// Lists each file a file field received (name, type, size) and previews the
// last image, all read in the page with the File API.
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

  function watch(input) {
    input.addEventListener('change', function () {
      if (!input.files.length) {
        show(input.id + ': 선택 없음 · nothing chosen');
        return;
      }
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
