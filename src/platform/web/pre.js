// Runs in the page before the program: the program's options from the address, the data folder
// kept in the browser's IndexedDB, log lines on the console by their kind, and the figures the
// program publishes for scripts (window.plimbo).
(function () {
  var page = (window.plimbo = {
    figures: null,       // the run's figures, as the program last published them
    storageKept: false,  // whether the data folder lives in IndexedDB
    syncing: false,      // a copy to IndexedDB is under way
    persisted: 0,        // copies to IndexedDB finished
    frames: 0,
    frameMs: 0,          // time spent inside the program's frames
    firstFrameMs: null,  // since navigation started
  });

  // ?seed=7&lang=ja&autoplay runs the program as `plimbo --seed 7 --lang ja --autoplay`.
  var args = [];
  new URLSearchParams(window.location.search).forEach(function (value, key) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  Module['arguments'] = args;

  Module['print'] = function (text) {
    console.log(text);
  };
  // The program writes every debug line on stderr; only its errors are console errors.
  Module['printErr'] = function (text) {
    if (text.indexOf('error: ') === 0) console.error(text);
    else if (text.indexOf('warning: ') === 0) console.warn(text);
    else console.log(text);
  };

  // The data folder is $XDG_DATA_HOME/plimbo: a folder that IndexedDB keeps between visits.
  Module['preRun'] = (Module['preRun'] || []).concat(function () {
    ENV['XDG_DATA_HOME'] = '/data';
    FS.mkdir('/data');
    FS.mkdir('/data/plimbo');
    // Without IndexedDB at all the folder stays in memory for this visit (IDBFS would abort).
    if (typeof indexedDB === 'undefined' || !indexedDB) return;
    FS.mount(IDBFS, {}, '/data/plimbo');
    addRunDependency('plimbo-data');
    FS.syncfs(true, function (error) {
      // Private browsing or a refused database: the folder stays in memory for this visit.
      page.storageKept = !error;
      removeRunDependency('plimbo-data');
    });
  });

  var again = false;
  var reported = false;
  Module['plimboPersist'] = function () {
    if (!page.storageKept) return;
    if (page.syncing) {
      again = true;
      return;
    }
    page.syncing = true;
    FS.syncfs(false, function (error) {
      page.syncing = false;
      page.persisted++;
      if (error && !reported) {
        reported = true;
        console.warn('warning: saved data: the browser did not keep a write (' + error + ')');
      }
      if (again) {
        again = false;
        Module['plimboPersist']();
      }
    });
  };
  // The log and the ranking's own files change between store writes; keep them when the page goes.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module['plimboPersist']();
  });

  Module['plimboFigures'] = function (json) {
    page.figures = JSON.parse(json);
    var out = document.getElementById('figures');
    if (out) out.textContent = json;
  };
  // The bars' colour, from the program: the page round the canvas and the browser's own bar.
  Module['plimboBackdrop'] = function (r, g, b) {
    function hex(v) {
      var n = Math.max(0, Math.min(255, Math.round(v * 255)));
      return (n < 16 ? '0' : '') + n.toString(16);
    }
    var colour = '#' + hex(r) + hex(g) + hex(b);
    document.documentElement.style.background = colour;
    document.body.style.background = colour;
    var meta = document.querySelector('meta[name="theme-color"]');
    if (meta) meta.setAttribute('content', colour);
  };
  Module['plimboFrameDone'] = function (ms) {
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
    page.frames++;
    page.frameMs += ms;
  };
})();
