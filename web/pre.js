// Runs inside quadrille.js before main (emcc --pre-js): the data folder from IndexedDB, then,
// once the game runs, the page's lifecycle, the back button, the sound's pause and window.quadrille.

// The data folder (kBrowserDataFolder of sdl_platform.h) is kept in IndexedDB: main starts only
// once what was saved there is back in the file system.
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('quadrille-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('quadrille: the saved data could not be read from IndexedDB', err);
    // What the last visit saved as it ended may be only in the journal (library_quadrille.js).
    QuadrilleData.replayJournal();
    removeRunDependency('quadrille-data');
  });
  // Ask the browser not to evict the saved progress when storage runs low.
  if (typeof navigator !== 'undefined' && navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().catch(function () {});
  }
});

// Called by the game once its loop is handed to the browser (game/web/browser_page.cpp).
Module['quadrilleReady'] = function () {
  // 0: hidden or being left (the app's pause, which saves at once and flushes to IndexedDB);
  // 1: shown again; 2: the back button.
  var page = function (what) {
    Module['_quadrille_page_event'](what);
  };
  var audio = function (on) {
    var ctx = Module['SDL2'] && Module['SDL2'].audioContext;
    if (!ctx) return;
    if (on && ctx.state === 'suspended') ctx.resume().catch(function () {});
    if (!on && ctx.state === 'running') ctx.suspend().catch(function () {});
  };
  // Browsers start sound only after a touch, a click or a key. SDL's own unlock listens for
  // touchstart, which phones do not count: these events do.
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function () {
      if (document.visibilityState === 'visible') audio(true);
    }, true);
  });
  document.addEventListener('visibilitychange', function () {
    var hidden = document.visibilityState === 'hidden';
    audio(!hidden);
    page(hidden ? 0 : 1);
  });
  window.addEventListener('pagehide', function () {
    page(0);
  });
  // Chromium drops IndexedDB writes begun in pagehide during an unload: save here too.
  window.addEventListener('beforeunload', function () {
    page(0);
  });
  window.addEventListener('pageshow', function (e) {
    if (e.persisted) page(1);
  });

  // The back button (a phone's back key or gesture too) is the game's back key. An entry of
  // history pushed at a touch stands between the game and the page before it; going back pops
  // it, and the next touch pushes another. (Browsers skip entries pushed without a touch.)
  var armed = false;
  var arm = function () {
    if (document.visibilityState === 'visible') page(1);  // a leave that did not happen
    if (armed) return;
    armed = true;
    history.pushState({quadrille: true}, '');
  };
  window.addEventListener('pointerdown', arm, true);
  window.addEventListener('keydown', arm, true);
  window.addEventListener('popstate', function () {
    armed = false;
    page(2);
  });

  var canvas = Module['canvas'];
  // The game's output pixels in CSS pixels of the page.
  var toPage = function (at) {
    var r = canvas.getBoundingClientRect();
    return {x: r.left + at.x * r.width / canvas.width, y: r.top + at.y * r.height / canvas.height};
  };
  var answer = function (text) {
    var at = JSON.parse(text);
    if (at.error) throw new Error(at.error);
    return at;
  };
  window['quadrille'] = {
    // The same JSON text as --dump-state.
    dumpState: function () {
      return UTF8ToString(Module['_quadrille_dump_state']());
    },
    // The centre of WINDOW/NAME in CSS pixels of the page.
    where: function (target) {
      return toPage(answer(ccall('quadrille_where', 'string', ['string'], [target])));
    },
    // Where a finger picks up the piece of tray slot 0-2 and where it lets go to lay the piece's
    // bottom-left map cell on board cell (row, col): {from: {x, y}, to: {x, y}} in CSS pixels.
    placement: function (slot, row, col) {
      var p = answer(UTF8ToString(Module['_quadrille_placement'](slot, row, col)));
      return {from: toPage(p.from), to: toPage(p.to)};
    },
  };
  var status = document.getElementById('status');
  if (status && !status.classList.contains('failed')) status.textContent = '';
  window.dispatchEvent(new Event('quadrille-ready'));
};
