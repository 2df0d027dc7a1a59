// The engine's worker: Tarn's WebAssembly build speaking UCI. The page posts
// command lines; each line the engine writes comes back as a message. With
// ?threads=1 (a cross-origin isolated page) the threaded build in mt/ runs.
'use strict';
var tarnThreaded = /[?&]threads=1/.test(self.location.search);
var tarnDir = tarnThreaded ? 'mt/' : '';
self.Module = {
  locateFile: function (path) { return tarnDir + path; },
  mainScriptUrlOrBlob: new URL(tarnDir + 'tarn.js', self.location.href).href,
  tarnLine: function (line, complete) { if (complete) self.postMessage({ line: line }); },
  printErr: function (text) { self.postMessage({ error: text }); },
  // The runtime reports its end (and, once, main's first wait for input,
  // which is no end); the engine is only ever ended by closing the worker.
  quit: function (status) { self.postMessage({ exit: status }); },
  onRuntimeInitialized: function () { self.postMessage({ ready: true, threaded: tarnThreaded }); }
};
importScripts(tarnDir + 'tarn.js');
self.onmessage = function (e) { self.Module.tarnInput.push(e.data + '\n'); };
