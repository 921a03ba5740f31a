// The saved record in IndexedDB, read before the game starts (the game reads its
// record synchronously). Every write is one transaction, so a record is replaced
// whole or not at all, also when the tab closes mid-save. Only the tab that holds
// the record's lock writes: a second tab of the game plays, says on screen that its
// progress waits, and queues for the lock; once the first tab closes it takes over:
// it reads the record afresh and the game saves on top of it (Module.hueTookOver).
// The lock and the database are asked for as soon as this script runs, while the game's
// code is still on its way; the start waits for them only if they have not answered.
(function() {
  var record = {values: {}, writer: false, db: null, pending: 0, ready: false};
  Module.hueRecord = record;
  var held = false;  // the start waits on the record
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    if (record.ready) return;
    held = true;
    addRunDependency('hue-record');
  });
  var waiting = 2;
  var done = function() {
    if (--waiting === 0) {
      record.ready = true;
      if (held) removeRunDependency('hue-record');
    }
  };
  var notice = function(shown) {
    var tab = document.getElementById('tab');
    if (tab) tab.className = shown ? 'shown' : '';
  };
  var readAll = function(then) {
    var values = {};
    var tx = record.db.transaction('record', 'readonly');
    var cursor = tx.objectStore('record').openCursor();
    cursor.onsuccess = function() {
      var c = cursor.result;
      if (c) {
        if (typeof c.value === 'string') values[String(c.key)] = c.value;
        c.continue();
      }
    };
    tx.oncomplete = function() { then(values, null); };
    tx.onerror = function() { then(null, tx.error); };
  };
  // The first tab closed: this one reads what that one saved last, then writes.
  var takeOver = function() {
    var granted = function() {
      record.writer = true;
      notice(false);
      console.log('the other tab of the game has closed: this one saves now');
      if (Module.calledRun && Module._hue_web_took_over) Module._hue_web_took_over();
    };
    if (!record.db) {
      granted();
      return;
    }
    readAll(function(values) {
      if (values) record.values = values;
      granted();
    });
  };
  var firstAnswer = true;
  var lockAnswered = function(held) {
    if (!firstAnswer) return;
    firstAnswer = false;
    record.writer = held;
    notice(!held);
    done();
  };
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request('hue-rush-record', {ifAvailable: true}, function(lock) {
      lockAnswered(!!lock);
      if (lock) return new Promise(function() {});  // held for the life of the page
      // Another tab saves; this one waits its turn.
      navigator.locks.request('hue-rush-record', function() {
        var start = function() { if (record.ready) takeOver(); else setTimeout(start, 50); };
        start();
        return new Promise(function() {});
      }).catch(function() {});
      return undefined;
    }).catch(function() { lockAnswered(false); });
  } else {
    lockAnswered(true);  // one tab is all such a browser can tell apart
  }
  var failed = function(why) {
    console.warn('the saved record cannot be opened (' + why + '): progress is not saved');
    record.db = null;
    done();
  };
  var open;
  try {
    open = indexedDB.open('hue-rush', 1);
  } catch (e) {
    failed(e);
    return;
  }
  open.onupgradeneeded = function() { open.result.createObjectStore('record'); };
  open.onerror = function() { failed(open.error); };
  open.onsuccess = function() {
    record.db = open.result;
    readAll(function(values, error) {
      if (values) {
        record.values = values;
        done();
      } else {
        failed(error);
      }
    });
  };
})();

Module.hueRecordWrite = function(key, value) {
  var record = Module.hueRecord;
  if (!record || !record.writer || !record.db) return false;
  var tx;
  try {
    tx = record.db.transaction('record', 'readwrite', {durability: 'strict'});
  } catch (e) {
    console.warn('the saved record cannot be written: ' + e);
    return false;
  }
  var store = tx.objectStore('record');
  if (value === null) store.delete(key); else store.put(value, key);
  record.pending++;
  tx.oncomplete = function() { record.pending--; };
  tx.onerror = tx.onabort = function() {
    record.pending--;
    console.warn('the saved record was not written: ' + tx.error);
  };
  if (value === null) delete record.values[key]; else record.values[key] = value;
  return true;
};
