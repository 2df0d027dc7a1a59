// The engine's input queue and output lines on the JavaScript side
// (src/shell/stdin_wasm.cpp takes from the queue; the C library writes
// standard output a byte at a time into Module.stdout).
//
// A host feeds it with Module.tarnInput.push(text) and Module.tarnInput.end(),
// and receives the output by Module.tarnLine(line) for each line (a page's
// worker). Without a tarnLine, under node, it is a console program: its
// standard input is queued and its output written to standard output as it
// comes.
(function () {
  if (Module['ENVIRONMENT_IS_PTHREAD']) return;  // the engine's helper threads: no host here
  var chunks = [];    // Uint8Arrays not yet taken, oldest first
  var offset = 0;     // bytes of chunks[0] already taken
  var total = 0;      // bytes queued
  var ended = false;  // nothing more comes
  var encoder = new TextEncoder();
  Module.tarnInput = {
    push: function (text) {
      var bytes = typeof text === 'string' ? encoder.encode(text) : text;
      if (bytes.length === 0 || ended) return;
      chunks.push(bytes);
      total += bytes.length;
    },
    end: function () { ended = true; },
    waiting: function () { return total > 0 ? total : ended ? -1 : 0; },
    take: function (ptr, size) {
      var n = 0;
      while (n < size && chunks.length > 0) {
        var c = chunks[0];
        var k = Math.min(size - n, c.length - offset);
        HEAPU8.set(c.subarray(offset, offset + k), ptr + n);
        n += k;
        offset += k;
        if (offset === c.length) { chunks.shift(); offset = 0; }
      }
      total -= n;
      return n;
    }
  };

  // Output: bytes collected into lines.
  var pending = [];
  var decoder = new TextDecoder();
  function text() {
    var s = decoder.decode(new Uint8Array(pending));
    pending = [];
    return s;
  }
  var consoleHost = typeof Module.tarnLine !== 'function' && typeof process === 'object' &&
                    typeof process.stdout === 'object';
  if (consoleHost) {
    var fs = require('fs');
    var write = function (s) {
      for (var buf = Buffer.from(s), at = 0; at < buf.length;) {
        try { at += fs.writeSync(1, buf, at); } catch (e) {
          if (e.code !== 'EAGAIN') throw e;
        }
      }
    };
    Module.tarnFlush = function () { if (pending.length) write(text()); };
    Module.stdout = function (c) {
      if (c === null) Module.tarnFlush();
      else if (pending.push(c), c === 10) write(text());
    };
    Module.stderr = function (c) {
      if (c !== null) fs.writeSync(2, Buffer.from([c]));
    };
    // xboard interrupts its engine before commands; the engine reads on.
    process.on('SIGINT', function () {});
    process.stdin.on('data', function (d) { Module.tarnInput.push(new Uint8Array(d)); });
    process.stdin.on('end', function () { Module.tarnInput.end(); });
    process.stdin.on('error', function () { Module.tarnInput.end(); });
  } else {
    Module.tarnFlush = function () {
      if (pending.length) Module.tarnLine(text(), false);
    };
    Module.stdout = function (c) {
      if (c === null) Module.tarnFlush();
      else if (c === 10) Module.tarnLine(text(), true);
      else pending.push(c);
    };
  }
})();
