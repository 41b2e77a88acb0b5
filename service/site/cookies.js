// The cookie round trip, as a person sees it: set some cookies, quit the app,
// start it again, and they are back; "log out" deletes them all.
(function () {
  'use strict';

  function cookies() {
    return document.cookie ? document.cookie.split('; ') : [];
  }

  function render() {
    var list = document.getElementById('cookie-list');
    list.textContent = '';
    var all = cookies();
    if (all.length === 0) {
      var li = document.createElement('li');
      li.textContent = '(없음 · none)';
      list.appendChild(li);
    }
    all.forEach(function (pair) {
      var li = document.createElement('li');
      li.textContent = pair;
      list.appendChild(li);
    });
  }

  document.getElementById('set-cookie').addEventListener('click', function () {
    var name = document.getElementById('cookie-name').value.trim();
    var value = document.getElementById('cookie-value').value;
    if (!name) return;
    document.cookie = encodeURIComponent(name) + '=' + encodeURIComponent(value) + '; path=/';
    render();
  });

  document.getElementById('log-out').addEventListener('click', function () {
    var past = '=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT';
    cookies().forEach(function (pair) {
      var name = pair.split('=')[0];
      document.cookie = name + past;
      document.cookie = name + past + '; domain=' + location.hostname;
    });
    render();
  });

  render();
  // The app writes kept cookies back after the page has loaded.
  setTimeout(render, 1000);
})();
