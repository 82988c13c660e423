// The page's side of the browser build, linked into quadrille.js (emcc --js-library): the fetch
// bridge of the services, the data folder's flush to IndexedDB, and the device's network state.
mergeInto(LibraryManager.library, {
  // A copy of a JS text on the wasm heap, for the caller to free.
  $quadrilleString__deps: ['malloc'],
  $quadrilleString: function (text) {
    const size = lengthBytesUTF8(text) + 1;
    const ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
  },

  // One request of the services (services/web/fetch_bridge.h). The deadline covers the whole
  // exchange, body included; a redirect is never followed; reading stops at maxBytes.
  quadrille_fetch_start__deps: ['$quadrilleString', 'malloc', 'free', 'quadrille_fetch_done'],
  quadrille_fetch_start: function (id, method, url, body, bodyLength, contentType, timeoutMs, maxBytes,
                                   answerOnly) {
    const request = {
      method: UTF8ToString(method),
      url: UTF8ToString(url),
      contentType: UTF8ToString(contentType),
      body: bodyLength ? HEAPU8.slice(body, body + bodyLength) : null,
    };
    const finish = (status, error, bytes, retryAfter) => {
      const errorPtr = error ? quadrilleString(error) : 0;
      const retryPtr = retryAfter ? quadrilleString(retryAfter) : 0;
      let bodyPtr = 0;
      if (bytes && bytes.length) {
        bodyPtr = _malloc(bytes.length);
        HEAPU8.set(bytes, bodyPtr);
      }
      try {
        _quadrille_fetch_done(id, status, errorPtr, bodyPtr, bytes ? bytes.length : 0, retryPtr);
      } finally {
        [errorPtr, retryPtr, bodyPtr].forEach((p) => p && _free(p));
      }
    };
    const controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      if (controller) controller.abort();
    }, timeoutMs);
    const init = {
      method: request.method,
      redirect: 'manual',
      cache: 'no-store',
      credentials: 'omit',
      signal: controller ? controller.signal : undefined,
    };
    if (answerOnly) init.mode = 'no-cors';
    if (request.body) {
      init.body = request.body;
      if (request.contentType) init.headers = {'Content-Type': request.contentType};
    }
    (async () => {
      let response;
      try {
        response = await fetch(request.url, init);
      } catch (e) {
        return finish(0, timedOut ? 'timed out' : String(e && e.message || e));
      }
      if (response.type === 'opaqueredirect' || (response.status >= 300 && response.status < 400))
        return finish(0, 'redirect refused');
      // An opaque answer (answerOnly) has no readable status: that an answer came is enough.
      const status = response.type === 'opaque' ? 200 : response.status;
      if (answerOnly) return finish(status, '', null, null);
      const chunks = [];
      let total = 0;
      try {
        const reader = response.body ? response.body.getReader() : null;
        while (reader) {
          const {done, value} = await reader.read();
          if (done) break;
          total += value.length;
          if (total > maxBytes) {
            reader.cancel();
            if (controller) controller.abort();
            return finish(0, 'answer larger than ' + maxBytes + ' bytes');
          }
          chunks.push(value);
        }
      } catch (e) {
        return finish(0, timedOut ? 'timed out' : String(e && e.message || e));
      }
      const bytes = new Uint8Array(total);
      let at = 0;
      for (const c of chunks) {
        bytes.set(c, at);
        at += c.length;
      }
      finish(status, '', bytes, response.headers.get('Retry-After'));
    })().finally(() => clearTimeout(timer));
  },

  // The data folder lives in IndexedDB (web/pre.js mounts it). What changed in it since the last
  // write is written at once, in one transaction issued before flush returns (FS.syncfs would
  // first read the whole store back, and issue its writes in a later callback).
  //
  // A page being left may lose even a transaction it issued in beforeunload: Chromium does not
  // always run it once the next page is on its way. So a flush at the page's end also copies the
  // changed small files into localStorage, which a leaving page keeps; the next start replays
  // that journal over what IndexedDB gave back, and a committed write clears the files it held.
  $QuadrilleData__deps: ['$IDBFS'],
  $QuadrilleData: {
    folder: '/data',
    journal: 'quadrille-journal:',  // localStorage key prefix, then the file's path
    journalMax: 256 * 1024,         // larger files wait for IndexedDB alone
    written: {},                    // path -> "time:size" as last written
    // Every entry under the folder, by path: its change time and size.
    entries: function () {
      const out = {};
      IDBFS.getLocalSet({mountpoint: QuadrilleData.folder}, (err, set) => {
        if (err) return;
        for (const p of Object.keys(set.entries)) {
          const st = FS.stat(p);
          out[p] = (+st.mtime) + ':' + (FS.isDir(st.mode) ? 'dir' : st.size);
        }
      });
      return out;
    },
    storage: function () {
      try {
        return typeof localStorage !== 'undefined' ? localStorage : null;
      } catch (e) {
        return null;  // storage refused (a private window's policy)
      }
    },
    toJournal: function (path) {
      const storage = QuadrilleData.storage();
      if (!storage) return;
      const st = FS.stat(path);
      if (!FS.isFile(st.mode) || st.size > QuadrilleData.journalMax) return;
      const bytes = FS.readFile(path);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      try {
        storage.setItem(QuadrilleData.journal + path, JSON.stringify({time: +st.mtime, data: btoa(text)}));
      } catch (e) {
        // full: IndexedDB alone then
      }
    },
    // Once IndexedDB holds a file as it is now, its journal copy goes.
    committed: function (snapshot) {
      const storage = QuadrilleData.storage();
      if (!storage) return;
      for (let i = storage.length - 1; i >= 0; --i) {
        const key = storage.key(i);
        if (!key || !key.startsWith(QuadrilleData.journal)) continue;
        const path = key.slice(QuadrilleData.journal.length);
        const entry = JSON.parse(storage.getItem(key) || '{}');
        if (!(path in snapshot) || +snapshot[path].split(':')[0] >= entry.time) storage.removeItem(key);
      }
    },
    // Before main: journal copies newer than what IndexedDB gave back replace it; IndexedDB gets
    // them at the first flush.
    replayJournal: function () {
      QuadrilleData.written = QuadrilleData.entries();
      const storage = QuadrilleData.storage();
      if (!storage) return;
      for (let i = 0; i < storage.length; ++i) {
        const key = storage.key(i);
        if (!key || !key.startsWith(QuadrilleData.journal)) continue;
        const path = key.slice(QuadrilleData.journal.length);
        if (!path.startsWith(QuadrilleData.folder + '/')) continue;
        let entry;
        try {
          entry = JSON.parse(storage.getItem(key));
        } catch (e) {
          continue;
        }
        let time = -1;
        try {
          time = +FS.stat(path).mtime;
        } catch (e) {
          // not in IndexedDB at all
        }
        if (time >= entry.time) continue;
        const text = atob(entry.data);
        const bytes = new Uint8Array(text.length);
        for (let j = 0; j < text.length; ++j) bytes[j] = text.charCodeAt(j);
        FS.writeFile(path, bytes);
        FS.utime(path, entry.time, entry.time);
        delete QuadrilleData.written[path];
      }
    },
    flush: function (leaving) {
      const now = QuadrilleData.entries();
      const stored = Object.keys(now).filter((p) => QuadrilleData.written[p] !== now[p]);
      const gone = Object.keys(QuadrilleData.written).filter((p) => !(p in now));
      if (!stored.length && !gone.length) return;
      if (leaving) stored.forEach(QuadrilleData.toJournal);
      const failed = (err) => {
        if (!err) return;
        console.error('quadrille: cannot save to IndexedDB', err);
        QuadrilleData.written = {};  // everything again next time
      };
      const db = IDBFS.dbs[QuadrilleData.folder];
      if (!db) {
        // The store was never opened (it failed at start): let emscripten try it whole.
        FS.syncfs(false, failed);
        return;
      }
      let store;
      try {
        const tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        tx.onerror = (e) => failed(e.target.error || 'transaction failed');
        tx.oncomplete = () => QuadrilleData.committed(now);
        store = tx.objectStore(IDBFS.DB_STORE_NAME);
      } catch (e) {
        return failed(e);
      }
      for (const p of stored) {
        IDBFS.loadLocalEntry(p, (err, entry) => {
          if (err) return failed(err);
          IDBFS.storeRemoteEntry(store, p, entry, failed);
        });
      }
      for (const p of gone) IDBFS.removeRemoteEntry(store, p, failed);
      QuadrilleData.written = now;
    },
  },

  // Main is running: the folder is as IndexedDB and the journal gave it back.
  // Also brings in what SDL's browser code calls by name (emscripten's SDL port would add them).
  quadrille_data_loaded__deps: ['$QuadrilleData', '$autoResumeAudioContext', '$dynCall'],
  quadrille_data_loaded: function () {
    QuadrilleData.flush(false);  // what the journal brought back, and the start-up wrote
  },

  // After a frame (leaving 0) and when the page is hidden or left (leaving 1).
  quadrille_flush_data__deps: ['$QuadrilleData'],
  quadrille_flush_data: function (leaving) {
    QuadrilleData.flush(leaving);
  },

  // "notReachable", "wifi", "cellular" or "unknow", as far as the browser tells.
  quadrille_net_state__deps: ['$quadrilleString'],
  quadrille_net_state: function () {
    let state = 'unknow';
    if (typeof navigator !== 'undefined') {
      const type = navigator.connection && navigator.connection.type;
      if (navigator.onLine === false || type === 'none') state = 'notReachable';
      else if (type === 'wifi' || type === 'ethernet') state = 'wifi';
      else if (type === 'cellular') state = 'cellular';
    }
    return quadrilleString(state);
  },
});
