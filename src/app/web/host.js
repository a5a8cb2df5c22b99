// The page's half of the browser host (WebHost.cpp): which tab owns the stored files, writing the
// data folder to the browser's storage so that it survives the tab being closed, and the page's own
// events (hidden, closed, the browser's back, Escape, sound).
mergeInto(LibraryManager.library, {
  // One tab at a time owns the stored files, through a lease in localStorage that its owner renews:
  // unlike the lock API it works on a page that is not secure (plain http on the LAN). A tab that finds
  // the lease held waits and takes it when the owner lets it go or stops renewing it (closed, crashed,
  // frozen). Two tabs that claim at once both write; after SettleMs the claim that stands owns it. An
  // owner that finds its lease taken (it was frozen past its end) has lost the files for good: the
  // other tab has read them and may have written since.
  $HdLease: {
    LeaseMs: 5000,
    BeatMs: 1000,
    SettleMs: 200,
    key: "",
    me: "",
    // "waiting", "claiming", "owner", "lost"; "none" where the page has no localStorage: no lock at all.
    state: "waiting",
    told: false,
    read: function() {
      try {
        return JSON.parse(localStorage.getItem(HdLease.key) || "null");
      } catch (e) {
        return null;
      }
    },
    write: function() {
      try {
        localStorage.setItem(HdLease.key, JSON.stringify({ owner: HdLease.me, until: Date.now() + HdLease.LeaseMs }));
      } catch (e) {
        // A full localStorage: the lease runs out and another tab may take over, which this one then sees.
      }
    },
    start: function(key, owned) {
      HdLease.key = key;
      HdLease.me = Date.now().toString(36) + "-" + Math.random().toString(36).slice(2);
      HdLease.owned = owned;
      try {
        localStorage.getItem(key);
      } catch (e) {
        HdLease.state = "none";
        return owned();
      }
      addEventListener("storage", function(event) {
        if (event.key === key || event.key === null) HdLease.beat();
      });
      setInterval(HdLease.beat, HdLease.BeatMs);
      HdLease.beat();
    },
    beat: function() {
      var lease = HdLease.read();
      if (HdLease.state === "owner") {
        if (!lease || lease.owner !== HdLease.me) return HdLease.lose();
        HdLease.write();
      } else if (HdLease.state === "waiting") {
        if (lease && lease.owner !== HdLease.me && lease.until > Date.now()) return HdLease.wait();
        HdLease.state = "claiming";
        HdLease.write();
        setTimeout(HdLease.settle, HdLease.SettleMs);
      }
    },
    settle: function() {
      var lease = HdLease.read();
      if (lease && lease.owner === HdLease.me) {
        HdLease.state = "owner";
        HdLease.write();
        if (HdLease.told && Module.onStorageFree) Module.onStorageFree();
        HdLease.owned();
      } else {
        HdLease.state = "waiting";
        HdLease.wait();
      }
    },
    wait: function() {
      if (HdLease.told) return;
      HdLease.told = true;
      console.error("harrowdusk: the game is open in another tab");
      if (Module.onStorageTaken) Module.onStorageTaken();
    },
    lose: function() {
      if (HdLease.state === "lost") return;
      HdLease.state = "lost";
      console.error("harrowdusk: another tab took over the game's stored files; this one no longer writes them");
      Module._hd_web_storage_lost();
      if (Module.onStorageLost) Module.onStorageLost();
    },
    // Checked before every write: false once another tab has the lease.
    owns: function() {
      if (HdLease.state === "none") return true;
      if (HdLease.state !== "owner") return false;
      var lease = HdLease.read();
      if (lease && lease.owner === HdLease.me) return true;
      HdLease.lose();
      return false;
    },
    // The page goes away: the lease is free at once for a tab that waits.
    release: function() {
      if (HdLease.state !== "owner") return;
      HdLease.state = "lost";
      var lease = HdLease.read();
      try {
        if (lease && lease.owner === HdLease.me) localStorage.removeItem(HdLease.key);
      } catch (e) {
        // Nothing to free: the lease runs out by itself.
      }
    },
  },

  // Each mount is kept in an IndexedDB store of its own, in the file system's own entry format. A
  // write compares the folder with what the store held after the last completed write and sends the
  // difference in one transaction, issued at once and committed explicitly, so that it is on its way
  // before the page can be discarded (the file system's own sync first reads the store, a round trip
  // that a closing tab does not wait for). A transaction lands whole or not at all: a write cut off
  // leaves the store as the last one left it.
  $HdStore__deps: ["$IDBFS", "$HdLease"],
  $HdStore: {
    // By mount point: each path's time of change as the store holds it.
    stored: {},
    files: function(mountpoint) {
      var found = {};
      var check = [mountpoint];
      while (check.length) {
        var folder = check.pop();
        FS.readdir(folder).forEach(function(name) {
          if (name === "." || name === "..") return;
          var path = PATH.join2(folder, name);
          var stat = FS.stat(path);
          if (FS.isDir(stat.mode)) check.push(path);
          found[path] = stat.mtime.getTime();
        });
      }
      return found;
    },
    write: function(mountpoint, done) {
      if (!HdLease.owns()) return;
      var db = IDBFS.dbs[mountpoint];
      var now = HdStore.files(mountpoint);
      var before = HdStore.stored[mountpoint] || {};
      var changed = Object.keys(now).filter(function(path) { return before[path] !== now[path]; });
      var gone = Object.keys(before).filter(function(path) { return !(path in now); });
      if (!changed.length && !gone.length) return done(true, "");
      if (!db) return done(false, "its store did not open");
      var entries = [];
      // Folders before the files in them.
      changed.sort().forEach(function(path) {
        IDBFS.loadLocalEntry(path, function(err, entry) { entries.push(err ? null : [path, entry]); });
      });
      if (entries.indexOf(null) >= 0) return done(false, "a file could not be read");
      var transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        entries.forEach(function(entry) { store.put(entry[1], entry[0]); });
        // Files removed before their folders.
        gone.sort().reverse().forEach(function(path) { store.delete(path); });
      } catch (e) {
        if (transaction) transaction.abort();
        return done(false, String(e));
      }
      transaction.oncomplete = function() {
        HdStore.stored[mountpoint] = now;
        done(true, "");
      };
      transaction.onabort = function() { done(false, String(transaction.error || "aborted")); };
      if (transaction.commit) transaction.commit();
    },
  },

  // Takes the lease, then reads the stored files into the data folder and the cache folder (the cache
  // in a store of its own: its tens of megabytes never share a transaction with the profile).
  hd_web_take_storage__deps: ["$HdLease", "$HdStore"],
  hd_web_take_storage: function(folder, cacheFolder) {
    var path = UTF8ToString(folder);
    var cachePath = UTF8ToString(cacheFolder);
    HdLease.start("harrowdusk:owner:" + path, function() {
      var mounts = cachePath === path ? [path] : [path, cachePath];
      mounts.forEach(function(where) {
        FS.mkdirTree(where);
        FS.mount(IDBFS, {}, where);
      });
      FS.syncfs(true, function(err) {
        if (err) console.error("harrowdusk: stored files unreadable: " + err);
        mounts.forEach(function(where) { HdStore.stored[where] = HdStore.files(where); });
        // Best-effort storage may be cleared when the browser runs short; a refusal is normal.
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function() {});
        Module._hd_web_storage_ready();
      });
    });
  },

  // Writes the folder's changes to its store; the answer goes to hd_web_stored(tag, ok). A tab that no
  // longer owns the files writes nothing and is told so (hd_web_storage_lost).
  hd_web_store__deps: ["$HdStore"],
  hd_web_store: function(folder, tag) {
    HdStore.write(UTF8ToString(folder), function(ok, why) {
      if (!ok) console.error("harrowdusk: the browser's storage did not take " + UTF8ToString(folder) + ": " + why);
      Module._hd_web_stored(tag, ok ? 1 : 0);
    });
  },

  // The page's events for the game. Hidden (home button, app switch, screen off, the tab closing) is the
  // app going to the background, and the sound pauses with it; pagehide comes last when the tab closes or
  // navigates away. The browser's back is the game's back key, caught by a history entry of our own;
  // Escape is the back key too, except where the back key would leave (hd_web_escape decides).
  hd_web_watch_page__deps: ["$HdLease", "$HdHistory"],
  hd_web_watch_page: function() {
    var pausedSound = false;
    document.addEventListener("visibilitychange", function() {
      var sound = Module.SDL2 && Module.SDL2.audioContext;
      if (document.visibilityState === "hidden") {
        Module._hd_web_page_hidden();
        if (sound && sound.state === "running") {
          pausedSound = true;
          sound.suspend().catch(function() {});
        }
      } else {
        Module._hd_web_page_shown();
        if (sound && pausedSound) sound.resume().catch(function() {});
        pausedSound = false;
      }
    });
    addEventListener("pagehide", function() {
      Module._hd_web_page_hidden();
      HdLease.release();
    });
    // Back from the browser's page cache this page may have lost the lease: it starts again.
    addEventListener("pageshow", function(event) {
      if (event.persisted) location.reload();
    });
    HdHistory.watch();
    var escape = function(event) {
      if (event.key !== "Escape") return;
      event.stopImmediatePropagation();
      event.preventDefault();
      if (event.type === "keydown" && !event.repeat) Module._hd_web_escape();
    };
    addEventListener("keydown", escape, true);
    addEventListener("keyup", escape, true);
  },

  // The history of the tab, with the game's entries marked: a base entry, and a guard above it that the
  // browser's back leaves and that is put back each time. `below` counts the game's entries beneath an
  // entry, so that leaving goes back past all of them: a tab that left the game for another page and came
  // back reloads the game on its guard, which then becomes a base with a new guard above it.
  $HdHistory: {
    below: 0,
    leaving: false,
    guard: function() { history.pushState({ harrowdusk: "guard", below: HdHistory.below + 1 }, ""); },
    watch: function() {
      var state = history.state;
      HdHistory.below = state && state.harrowdusk ? state.below : 0;
      history.replaceState({ harrowdusk: "base", below: HdHistory.below }, "");
      HdHistory.guard();
      addEventListener("popstate", function(event) {
        var state = event.state;
        if (HdHistory.leaving || (state && state.harrowdusk === "guard")) return;
        HdHistory.below = state && state.harrowdusk ? state.below : 0;
        HdHistory.guard();
        Module._hd_web_back();
      });
    },
    // Back past every entry of the game, to the page before it; true when there is one to go to.
    leave: function() {
      HdHistory.leaving = true;
      var steps = HdHistory.below + 2;
      if (history.length <= steps) return false;
      history.go(-steps);
      return true;
    },
  },

  // The game has closed normally: leave the site as a phone app closes, where there is a page to go back to.
  hd_web_leave__deps: ["$HdHistory"],
  hd_web_leave: function() { return HdHistory.leave() ? 1 : 0; },

  // A line or two over the game (empty: none).
  hd_web_notice: function(text) {
    if (Module.showNotice) Module.showNotice(UTF8ToString(text));
  },
});
