// A foreign frame that tries, without any click, what only the member or the
// service's own pages should do. In the service's page:
//   ?foreign=PORT&go=STEP[,STEP...]  reports "hostile host", then puts this page
//                     from http://localhost:PORT (another origin) in a frame,
//                     with the same steps and this service's port
// In the frame (reports go to the foreign server that served it), one step
// every 700 ms, each reported as "hostile go STEP" first, then "hostile done":
//   tel, help, custom  goes to a tel:, help: or vantorell-test: link itself
//   download           goes itself to the service's /__echo?x=fileDownload
//   frameDownload      adds a child frame that loads that address
// The app percent-encodes its start URL once more, so the tests give names
// and ports rather than URLs here.
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var report = E2eReport.send;
  var steps = (params.get('go') || '').split(',').filter(Boolean);

  if (params.has('foreign')) {
    report('hostile host');
    var frame = document.createElement('iframe');
    frame.src = 'http://localhost:' + Number(params.get('foreign')) + '/e2e/hostile.html?service=' +
      Number(location.port) + '&go=' + encodeURIComponent(steps.join(','));
    document.body.appendChild(frame);
    return;
  }

  var service = 'http://127.0.0.1:' + Number(params.get('service'));
  var download = service + '/__echo?x=fileDownload&name=hostile.json';
  var links = { tel: 'tel:0100', help: 'help:gnome-help', custom: 'vantorell-test:run?x=1', download: download };

  function next(i) {
    if (i >= steps.length) {
      setTimeout(function () { report('hostile done'); }, 700);
      return;
    }
    var step = steps[i];
    report('hostile go ' + step);
    E2eReport.whenSent(function () {
      if (step === 'frameDownload') {
        var child = document.createElement('iframe');
        child.src = download;
        document.body.appendChild(child);
      } else if (links[step]) {
        location.href = links[step];
      }
      setTimeout(function () { next(i + 1); }, 700);
    });
  }
  window.addEventListener('load', function () { next(0); });
})();
