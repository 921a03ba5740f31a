// The saved record in IndexedDB, read before the game starts (the game reads its
// record synchronously). Every write is one transaction, so a record is replaced
// whole or not at all, also when the tab closes mid-save. Only the tab that holds
// the record's lock writes: a second tab of the game plays, but saves nothing.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  var record = {values: {}, writer: false, db: null, pending: 0, ready: false};
  Module.hueRecord = record;
  addRunDependency('hue-record');
  var waiting = 2;
  var done = function() {
    if (--waiting === 0) {
      record.ready = true;
      removeRunDependency('hue-record');
    }
  };
  var lockDone = false;
  var lockGranted = function(held) {
    if (lockDone) return;
    lockDone = true;
    record.writer = held;
    if (!held) console.warn('Hue Rush is open in another tab: progress made here is not saved');
    done();
  };
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request('hue-rush-record', {ifAvailable: true}, function(lock) {
      lockGranted(!!lock);
      // Held for the life of the page.
      return lock ? new Promise(function() {}) : undefined;
    }).catch(function() { lockGranted(false); });
  } else {
    lockGranted(true);  // one tab is all such a browser can tell apart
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
    var tx = record.db.transaction('record', 'readonly');
    var store = tx.objectStore('record');
    var cursor = store.openCursor();
    cursor.onsuccess = function() {
      var c = cursor.result;
      if (c) {
        if (typeof c.value === 'string') record.values[String(c.key)] = c.value;
        c.continue();
      }
    };
    tx.oncomplete = done;
    tx.onerror = function() { failed(tx.error); };
  };
});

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
