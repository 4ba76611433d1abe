// The page side of a Quola game, put before Emscripten's own script (emcc --pre-js):
// - the page address's query parameters become the host's environment
//   (index.html?QUOLA_DEMO_SECONDS=3 works as the environment variable does);
// - the game folder /game (the preloaded data) exists even when nothing was preloaded;
// - /proc/self/fd/N names the file open as N, as on Linux (the host opens a pak again
//   through it): Emscripten's entries there cannot be followed as they are;
// - the per-user folder (UserFiles and the other per-user files) lives on IndexedDB: it
//   is read before the host starts, and written back after every file written, renamed
//   or removed there, so saves survive a reload;
// - when the host ends (its exit status, or a fault), the page title becomes
//   "QUOLA EXIT <status>" ("QUOLA EXIT abort" for a fault) once the per-user folder is
//   written back, so automation knows the outcome and finds the saves in place.
(function () {
  const userRoot = '/home/web_user/.local/share';
  const sync = { running: false, again: false, waiting: [] };

  function writeBack() {
    if (sync.running) {
      sync.again = true;
      return;
    }
    sync.running = true;
    FS.syncfs(false, function (error) {
      if (error) console.error('QUOLA: the per-user folder could not be saved to IndexedDB: ' + error);
      sync.running = false;
      if (sync.again) {
        sync.again = false;
        writeBack();
        return;
      }
      const waiting = sync.waiting;
      sync.waiting = [];
      waiting.forEach(function (f) { f(); });
    });
  }

  function whenWrittenBack(f) {
    if (sync.running) sync.waiting.push(f);
    else f();
  }

  function inUserRoot(path) {
    return typeof path === 'string' && (path === userRoot || path.startsWith(userRoot + '/'));
  }

  // Calls FS[name] as before, then writes the folder back when the call touched it.
  function afterChanges(name, touches) {
    const original = FS[name];
    FS[name] = function () {
      const result = original.apply(this, arguments);
      if (touches.apply(null, arguments)) writeBack();
      return result;
    };
  }

  function showExit(status) {
    whenWrittenBack(function () { document.title = 'QUOLA EXIT ' + status; });
  }

  Module.preRun = [].concat(Module.preRun || [], function () {
    if (typeof location !== 'undefined') {
      new URLSearchParams(location.search).forEach(function (value, key) { ENV[key] = value; });
    }
    if (!FS.analyzePath('/game').exists) FS.mkdir('/game');
    const fdFolder = FS.lookupPath('/proc/self/fd').node;
    const lookupFd = fdFolder.node_ops.lookup;
    fdFolder.node_ops.lookup = function (parent, name) {
      const entry = lookupFd(parent, name);
      entry.mode = 0o120777;  // a symbolic link to the stream's path
      return entry;
    };
    FS.mkdirTree(userRoot);
    FS.mount(IDBFS, {}, userRoot);
    addRunDependency('quola-user-files');
    FS.syncfs(true, function (error) {
      if (error) console.error('QUOLA: the per-user folder could not be read from IndexedDB: ' + error);
      // From now on every change there is written back.
      const O_ACCMODE = 3;  // a stream opened for writing has O_WRONLY or O_RDWR here
      afterChanges('close', function (stream) { return (stream.flags & O_ACCMODE) !== 0 && inUserRoot(stream.path); });
      // The system calls hand these absolute paths (openat and renameat resolve theirs).
      afterChanges('rename', function (from, to) { return inUserRoot(from) || inUserRoot(to); });
      afterChanges('unlink', function (path) { return inUserRoot(path); });
      afterChanges('rmdir', function (path) { return inUserRoot(path); });
      afterChanges('mkdir', function (path) { return inUserRoot(path); });
      removeRunDependency('quola-user-files');
    });
  });

  Module.onExit = showExit;
  Module.onAbort = function (what) {
    console.error('QUOLA: the game ended with a fault' + (what ? ': ' + what : ' (abort)'));
    showExit('abort');
  };
})();
