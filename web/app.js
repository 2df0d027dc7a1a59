// The page: a game against Tarn (or analysis) on the board widget, with the
// rules module answering what is legal and how the game stands, and the
// engine's worker thinking. Settings and the game in progress are kept in
// localStorage; the service worker keeps the files for offline use.
'use strict';
(function () {
  var START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  var KEY = 'tarn.page.v1';
  var $ = function (id) { return document.getElementById(id); };
  var strengths = [
    ['1000', 'Novice (about 1000)'], ['1200', 'Beginner (about 1200)'], ['1400', 'Casual player (about 1400)'],
    ['1600', 'Club player (about 1600)'], ['1800', 'Strong club player (about 1800)'],
    ['2000', 'Expert (about 2000)'], ['2200', 'Candidate master (about 2200)'], ['2400', 'Master (about 2400)'],
    ['2600', 'International master (about 2600)'], ['full', 'Full strength']
  ];
  strengths.forEach(function (s) {
    var o = document.createElement('option');
    o.value = s[0]; o.textContent = s[1];
    $('strength').appendChild(o);
  });
  $('strength').value = '1600';

  // 1. The rules module.
  var R = null;
  function rulesSetFen(fen) { return R.ccall('rulesSetFen', 'string', ['string'], [fen]); }
  function rulesFen() { return R.ccall('rulesFen', 'string', [], []); }
  function rulesPlay(uci) { return R.ccall('rulesPlay', 'number', ['string'], [uci]) === 1; }
  function rulesState() { return R.ccall('rulesState', 'number', [], []); }
  function rulesMoves() {
    var text = R.ccall('rulesMoves', 'string', [], []);
    return text ? text.split(';').map(function (m) { var p = m.split(' '); return { uci: p[0], san: p[1] }; }) : [];
  }

  // 2. The game: its start, its moves (coordinates and names), clocks, result.
  var game = { start: START, moves: [], sans: [], result: '', reason: '', clocks: null, tc: '300+0', human: 'w', level: '1600' };
  var legal = [];        // the legal moves of the current position
  var analysing = false; // the board is free, the engine analyses
  var flipped = false;

  function sideToMove() { return rulesFen().split(' ')[1]; }
  function position() {
    rulesSetFen(game.start);
    game.moves.forEach(rulesPlay);
    legal = rulesMoves();
  }
  function sanOf(uci) {
    for (var i = 0; i < legal.length; ++i) if (legal[i].uci === uci) return legal[i].san;
    return null;
  }
  function endOfGame() {
    var s = rulesState() & 7;
    if (!s) return null;
    var mover = sideToMove();
    if (s === 1) return { result: mover === 'w' ? '0-1' : '1-0', reason: (mover === 'w' ? 'Black' : 'White') + ' wins by checkmate' };
    return { result: '1/2-1/2', reason: ['', '', 'Draw by stalemate', 'Draw by the fifty-move rule',
      'Draw by threefold repetition', 'Draw: too little material to mate'][s] };
  }

  // 3. The engine.
  var engine = null, engineReady = false, started = 0, ended = 0, onBest = null, infos = [];
  var loadStart = performance.now();
  function send(line) { engine.postMessage(line); }
  function startEngine() {
    var threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' &&
        !/[?&]threads=0/.test(location.search);
    engine = new Worker('engine-worker.js' + (threaded ? '?threads=1' : ''));
    engine.onmessage = function (e) {
      var m = e.data;
      if (m.line !== undefined) engineLine(m.line);
      else if (m.error) console.warn('engine: ' + m.error);
    };
    engine.onerror = function (e) { status('The engine stopped: ' + e.message); };
    send('uci');
    if (threaded) send('setoption name Threads value ' + Math.min(4, navigator.hardwareConcurrency || 1));
    send('setoption name UCI_ShowWDL value true');
    send('isready');
    window.tarnPage.threaded = threaded;
  }
  function engineLine(line) {
    if (line === 'readyok' && !engineReady) {
      engineReady = true;
      window.tarnPage.readyMs = Math.round(performance.now() - loadStart);
      window.tarnPage.ready = true;
      refresh();
      return;
    }
    var words = line.split(' ');
    if (words[0] === 'bestmove') {
      ++ended;
      if (ended === started && onBest) { var f = onBest; onBest = null; f(words[1]); }
      return;
    }
    if (words[0] === 'info' && ended === started - 1 && words.indexOf('pv') > 0) showInfo(words);
  }
  // Starts a search of the current position; done(move) when it ends, unless
  // another search started meanwhile.
  function search(go, done) {
    if (started !== ended) send('stop');
    infos = [];
    $('lines').innerHTML = '';
    send('position fen ' + game.start + (game.moves.length ? ' moves ' + game.moves.join(' ') : ''));
    send(go);
    ++started;
    onBest = done;
  }
  function stopSearch() {
    onBest = null;
    if (started !== ended) send('stop');
  }
  function configure() {
    if (analysing || game.level === 'full') {
      send('setoption name UCI_LimitStrength value false');
      send('setoption name Style value Strong');
    } else {
      send('setoption name Style value Strong');
      send('setoption name UCI_LimitStrength value true');
      send('setoption name UCI_Elo value ' + game.level);
    }
    send('setoption name MultiPV value ' + (analysing ? $('multipv').value : 1));
  }

  // 4. Analysis lines.
  function field(words, name) { var i = words.indexOf(name); return i > 0 ? words[i + 1] : null; }
  function showInfo(words) {
    var k = +(field(words, 'multipv') || 1);
    var white = sideToMove() === 'w';
    var score, cp = field(words, 'cp'), mate = field(words, 'mate');
    if (mate !== null) score = '#' + (white ? +mate : -mate);
    else score = ((white ? 1 : -1) * cp / 100).toFixed(2).replace(/^(?=\d)/, '+');
    var pv = words.slice(words.indexOf('pv') + 1);
    infos[k - 1] = { depth: field(words, 'depth'), score: score, pv: namesOf(pv) };
    var w = field(words, 'wdl');
    if (k === 1 && w !== null) {
      var i = words.indexOf('wdl'), win = +words[i + 1], draw = +words[i + 2], loss = +words[i + 3];
      if (!white) { var t = win; win = loss; loss = t; }
      $('wdl-w').style.width = win / 10 + '%';
      $('wdl-d').style.width = draw / 10 + '%';
      $('wdl-l').style.width = loss / 10 + '%';
      $('wdl').title = 'White wins ' + win / 10 + ' %, draw ' + draw / 10 + ' %, Black wins ' + loss / 10 + ' %';
    }
    if (!analysing) return;
    $('lines').innerHTML = infos.map(function (l) {
      return l ? '<li><span class="score">' + l.score + '</span>depth ' + l.depth + ': ' + l.pv + '</li>' : '';
    }).join('');
  }
  // The algebraic names of a line of coordinate moves from the current position.
  function namesOf(pv) {
    var out = [], n = 0, ply = game.moves.length + (game.start.split(' ')[1] === 'b' ? 1 : 0);
    for (; n < pv.length && n < 12; ++n) {
      var list = rulesMoves(), san = null;
      for (var i = 0; i < list.length; ++i) if (sameMove(list[i].uci, pv[n])) { san = list[i].san; pv[n] = list[i].uci; }
      if (!san || !rulesPlay(pv[n])) break;
      out.push(((ply + n) % 2 === 0 ? (Math.floor((ply + n) / 2) + 1) + '. ' : (n === 0 ? (Math.floor((ply + n) / 2) + 1) + '… ' : '')) + san);
    }
    position();
    return out.join(' ');
  }
  // The engine names the commoner's promotion n; the rules module m.
  function sameMove(a, b) { return a.replace(/n$/, 'm') === b.replace(/n$/, 'm'); }

  // 5. Playing.
  function humanToMove() {
    if (game.result || !engineReady) return false;
    return analysing || sideToMove() === game.human;
  }
  function play(uci) {
    var san = sanOf(uci);
    if (!san || !rulesPlay(uci)) return false;
    var mover = sideToMove() === 'w' ? 'b' : 'w';
    if (game.clocks && game.moves.length >= 1 && !analysing) game.clocks[mover] += increment();
    game.moves.push(uci);
    game.sans.push(san);
    legal = rulesMoves();
    var end = endOfGame();
    if (end) { game.result = end.result; game.reason = end.reason; }
    save();
    return true;
  }
  function increment() { return +game.tc.split('+')[1] * 1000; }
  function engineTurn() {
    if (analysing) { analyse(); return; }
    if (game.result || sideToMove() === game.human || !engineReady) return;
    var c = game.clocks, inc = increment();
    search('go wtime ' + Math.max(1, Math.round(c.w)) + ' btime ' + Math.max(1, Math.round(c.b)) +
           ' winc ' + inc + ' binc ' + inc, function (best) {
      var uci = null;
      legal.forEach(function (m) { if (sameMove(m.uci, best)) uci = m.uci; });
      if (uci && !game.result && sideToMove() !== game.human) play(uci);
      refresh();
    });
  }
  function analyse() {
    if (!analysing || !engineReady) return;
    if (game.result || legal.length === 0) { stopSearch(); return; }
    search('go infinite', null);
  }
  function humanMove(from, to, promotion) {
    var uci = from + to + promotion;
    if (!humanToMove() || !play(uci)) { message('That move is not legal here.'); refresh(); return; }
    message('');
    refresh();
    if (analysing) analyse(); else engineTurn();
  }

  // 6. Clocks.
  var lastTick = performance.now();
  setInterval(function () {
    var now = performance.now(), dt = now - lastTick;
    lastTick = now;
    if (!game.clocks || game.result || analysing || !engineReady || game.moves.length === 0) { drawClocks(); return; }
    var side = sideToMove();
    game.clocks[side] -= dt;
    if (game.clocks[side] <= 0) {
      game.clocks[side] = 0;
      game.result = side === 'w' ? '0-1' : '1-0';
      game.reason = (side === 'w' ? 'White' : 'Black') + ' lost on time';
      stopSearch();
      save();
      refresh();
    }
    drawClocks();
  }, 100);
  function clockText(ms) {
    var s = Math.ceil(Math.max(0, ms) / 1000), m = Math.floor(s / 60);
    return m + ':' + ('0' + s % 60).slice(-2);
  }
  function drawClocks() {
    var bottom = flipped ? (game.human === 'w' ? 'b' : 'w') : game.human, top = bottom === 'w' ? 'b' : 'w';
    var c = game.clocks || { w: 0, b: 0 };
    $('time-top').textContent = analysing ? '--:--' : clockText(c[top]);
    $('time-bottom').textContent = analysing ? '--:--' : clockText(c[bottom]);
    $('name-top').textContent = (top === game.human ? 'You' : 'Tarn') + (top === 'w' ? ' (White)' : ' (Black)');
    $('name-bottom').textContent = (bottom === game.human ? 'You' : 'Tarn') + (bottom === 'w' ? ' (White)' : ' (Black)');
    var running = !game.result && !analysing && game.moves.length > 0 ? sideToMove() : '';
    $('clock-top').classList.toggle('running', running === top);
    $('clock-bottom').classList.toggle('running', running === bottom);
  }

  // 7. What the page shows.
  var board = TarnBoard.create($('board'), {
    canMove: function (sq) {
      if (!humanToMove()) return false;
      return legal.some(function (m) { return m.uci.slice(0, 2) === sq; });
    },
    legalTargets: function (sq) {
      var out = [];
      legal.forEach(function (m) { if (m.uci.slice(0, 2) === sq && out.indexOf(m.uci.slice(2, 4)) < 0) out.push(m.uci.slice(2, 4)); });
      return out;
    },
    needsPromotion: function (from, to) {
      return legal.some(function (m) { return m.uci.slice(0, 4) === from + to && m.uci.length === 5; });
    },
    onMove: humanMove,
    onIllegal: function (from, to) { message('Illegal move: ' + from + '-' + to + '.'); }
  });
  function status(text) { $('status').textContent = text; }
  function message(text, ok) { $('message').textContent = text; $('message').className = ok ? 'ok' : ''; }
  function refresh() {
    var fen = rulesFen();
    board.setOrientation((game.human === 'w') !== flipped ? 'w' : 'b');
    board.setPosition(fen);
    var last = game.moves.length ? [game.moves[game.moves.length - 1].slice(0, 2), game.moves[game.moves.length - 1].slice(2, 4)] : [];
    var check = null;
    if (rulesState() & 8) {
      var rows = fen.split(' ')[0].split('/'), royal = sideToMove() === 'w' ? 'K' : 'k';
      rows.forEach(function (row, r) {
        var f = 0;
        for (var i = 0; i < row.length; ++i) {
          if (row[i] >= '1' && row[i] <= '8') f += +row[i];
          else { if (row[i] === royal) check = 'abcdefgh'[f] + (8 - r); ++f; }
        }
      });
    }
    board.setMarks(last, check);
    $('fen').value = fen;
    var ply0 = game.start.split(' ')[1] === 'b' ? 1 : 0, n0 = +(game.start.split(' ')[5] || 1);
    var items = [];
    game.sans.forEach(function (san, i) {
      var ply = ply0 + i, no = n0 + Math.floor(ply / 2);
      if (ply % 2 === 0) items.push(no + '. ' + san);
      else if (i === 0) items.push(no + '… ' + san);
      else items[items.length - 1] += ' ' + san;
    });
    $('moves').innerHTML = items.map(function (t) { return '<li>' + t + '</li>'; }).join('');
    $('moves').scrollTop = 1e6;
    if (!engineReady) status('Loading the engine…');
    else if (game.result) status(game.reason + ' (' + game.result + ')');
    else if (analysing) status('Analysis: ' + (sideToMove() === 'w' ? 'White' : 'Black') + ' to move');
    else if (sideToMove() === game.human) status('Your move' + (rulesState() & 8 ? ' (check)' : ''));
    else status('Tarn is thinking…');
    $('analyse').classList.toggle('on', analysing);
    $('analyse').textContent = analysing ? 'Stop analysis' : 'Analyse';
    drawClocks();
  }

  // 8. Keeping the settings and the game.
  function save() {
    try {
      localStorage.setItem(KEY, JSON.stringify({ game: game, flipped: flipped, multipv: $('multipv').value }));
    } catch (e) { /* storage full or refused: the page works on */ }
  }
  function restore() {
    try {
      var s = JSON.parse(localStorage.getItem(KEY) || 'null');
      if (!s || !s.game || typeof s.game.start !== 'string') return;
      if (rulesSetFen(s.game.start) !== '') return;
      game = s.game;
      flipped = !!s.flipped;
      $('multipv').value = s.multipv || '3';
      var moves = game.moves;
      game.moves = []; game.sans = [];
      legal = rulesMoves();
      moves.forEach(function (m) { var san = sanOf(m); if (san && rulesPlay(m)) { game.moves.push(m); game.sans.push(san); legal = rulesMoves(); } });
      $('colour').value = game.human;
      $('strength').value = game.level;
      $('tc').value = game.tc;
    } catch (e) { /* a damaged record: a new game */ }
  }

  // 9. New games, FEN and PGN.
  function newGame(start) {
    var problem = rulesSetFen(start);
    if (problem) { position(); message('FEN refused: ' + problem + '.'); return false; }
    stopSearch();
    analysing = false;
    var tc = $('tc').value, base = +tc.split('+')[0] * 1000;
    game = { start: rulesFen(), moves: [], sans: [], result: '', reason: '', clocks: { w: base, b: base },
             tc: tc, human: $('colour').value, level: $('strength').value };
    position();
    var end = endOfGame();
    if (end) { game.result = end.result; game.reason = end.reason; }
    save();
    send('ucinewgame');
    configure();
    refresh();
    engineTurn();
    return true;
  }
  function pgnText() {
    var d = new Date(), date = d.getFullYear() + '.' + ('0' + (d.getMonth() + 1)).slice(-2) + '.' + ('0' + d.getDate()).slice(-2);
    var tarn = 'Tarn' + (game.level === 'full' ? '' : ' (' + game.level + ')');
    var tags = [['Event', 'Game against Tarn'], ['Site', 'Tarn in the browser'], ['Date', date], ['Round', '-'],
      ['White', game.human === 'w' ? 'Player' : tarn], ['Black', game.human === 'b' ? 'Player' : tarn],
      ['Result', game.result || '*'], ['Variant', 'knightmate']];
    if (game.start !== START) tags.push(['SetUp', '1'], ['FEN', game.start]);
    tags.push(['TimeControl', game.tc]);
    var text = tags.map(function (t) { return '[' + t[0] + ' "' + t[1] + '"]'; }).join('\n') + '\n\n';
    var ply0 = game.start.split(' ')[1] === 'b' ? 1 : 0, n0 = +(game.start.split(' ')[5] || 1), words = [];
    game.sans.forEach(function (san, i) {
      var ply = ply0 + i;
      if (ply % 2 === 0) words.push((n0 + Math.floor(ply / 2)) + '.');
      else if (i === 0) words.push((n0 + Math.floor(ply / 2)) + '...');
      words.push(san);
    });
    words.push(game.result || '*');
    var line = '', out = [];
    words.forEach(function (w) { if (line.length + w.length + 1 > 79) { out.push(line); line = w; } else line = line ? line + ' ' + w : w; });
    out.push(line);
    if (game.reason) text += '{' + game.reason + '} ';
    return text + out.join('\n') + '\n';
  }
  // Reads a PGN's first game (or a FEN) into a new game; an error message, or ''.
  function readPgn(text) {
    text = text.trim();
    if (!text) return 'nothing to read';
    if (!/^\[|\d+\s*\./.test(text) && text.split('/').length === 8) {
      return newGame(text) ? '' : $('message').textContent.replace(/^FEN refused: /, '').replace(/\.$/, '');
    }
    var tags = {}, m, re = /\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]/g;
    while ((m = re.exec(text))) tags[m[1]] = m[2];
    if (tags.Variant && tags.Variant.toLowerCase() !== 'knightmate') return 'the game is of the variant ' + tags.Variant + ', not Knightmate';
    var body = text.replace(/\[[^\]]*\]/g, ' ').replace(/\{[^}]*\}/g, ' ').replace(/;[^\n]*/g, ' ');
    while (/\([^()]*\)/.test(body)) body = body.replace(/\([^()]*\)/g, ' ');
    var tokens = body.replace(/\$\d+/g, ' ').replace(/\d+\.(\.\.)?/g, ' ').split(/\s+/).filter(Boolean);
    var start = tags.FEN || START;
    var problem = rulesSetFen(start);
    if (problem) { position(); return 'its FEN is refused: ' + problem; }
    var moves = [], result = '';
    for (var i = 0; i < tokens.length; ++i) {
      var t = tokens[i];
      if (/^(1-0|0-1|1\/2-1\/2|\*)$/.test(t)) { result = t; break; }
      var bare = t.replace(/[+#!?]+$/, '').replace(/^0-0(-0)?$/, function (s) { return s.replace(/0/g, 'O'); });
      var list = rulesMoves(), found = null;
      list.forEach(function (mv) {
        if (mv.san.replace(/[+#]$/, '') === bare || sameMove(mv.uci, bare) ||
            mv.san.replace(/[+#]$/, '').replace('=', '') === bare.replace('=', '')) found = mv.uci;
      });
      if (!found) { position(); return 'move ' + (moves.length + 1) + ' "' + t + '" is not legal there'; }
      rulesPlay(found);
      moves.push(found);
    }
    stopSearch();
    analysing = false;
    var tc = tags.TimeControl && /^\d+(\+\d+)?$/.test(tags.TimeControl) ? tags.TimeControl : $('tc').value;
    if (tc.indexOf('+') < 0) tc += '+0';
    var base = +tc.split('+')[0] * 1000;
    game = { start: start, moves: [], sans: [], result: '', reason: '', clocks: { w: base, b: base }, tc: tc,
             human: $('colour').value, level: $('strength').value };
    position();
    moves.forEach(function (mv) { play(mv); });
    if (!game.result && result && result !== '*') { game.result = result; game.reason = 'Result of the game read'; }
    save();
    send('ucinewgame');
    configure();
    refresh();
    engineTurn();
    return '';
  }

  // 10. The controls.
  $('new-game').onclick = function () { message(''); newGame(START); };
  $('load-fen').onclick = function () { if (newGame($('fen').value.trim())) message('Position set up.', true); };
  $('flip').onclick = function () { flipped = !flipped; save(); refresh(); };
  $('takeback').onclick = function () {
    if (!game.moves.length) return;
    stopSearch();
    // Back to the player's turn: the engine's reply and the player's move.
    var blackFirst = game.start.split(' ')[1] === 'b';
    var sideAfter = function (k) { return (k % 2 === 0) !== blackFirst ? 'w' : 'b'; };
    var n = 1;
    while (!analysing && n < game.moves.length && sideAfter(game.moves.length - n) !== game.human) ++n;
    game.moves.splice(game.moves.length - n, n);
    game.sans.splice(game.sans.length - n, n);
    game.result = ''; game.reason = '';
    position();
    save();
    refresh();
    if (analysing) analyse(); else engineTurn();
  };
  $('analyse').onclick = function () {
    analysing = !analysing;
    stopSearch();
    configure();
    refresh();
    if (analysing) analyse(); else { $('lines').innerHTML = ''; engineTurn(); }
  };
  $('multipv').onchange = function () { save(); if (analysing) { stopSearch(); configure(); analyse(); } };
  $('strength').onchange = function () { game.level = $('strength').value; save(); if (!analysing) configure(); };
  $('export-pgn').onclick = function () { $('pgn').value = pgnText(); message('PGN of the game below.', true); };
  $('copy-pgn').onclick = function () {
    var text = pgnText();
    $('pgn').value = text;
    var done = function () { message('PGN copied.', true); };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, function () {
      $('pgn').select(); document.execCommand('copy'); done();
    });
    else { $('pgn').select(); document.execCommand('copy'); done(); }
  };
  $('save-pgn').onclick = function () {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([pgnText()], { type: 'application/x-chess-pgn' }));
    a.download = 'tarn-game.pgn';
    document.body.appendChild(a); a.click(); a.remove();
  };
  $('load-pgn').onclick = function () {
    var problem = readPgn($('pgn').value);
    message(problem ? 'Not read: ' + problem + '.' : 'Game read.', !problem);
  };

  // 11. Start.
  window.tarnPage = {
    ready: false,
    fen: function () { return rulesFen(); },
    moves: function () { return game.moves.slice(); },
    game: function () { return JSON.parse(JSON.stringify(game)); },
    legal: function () { return legal.map(function (m) { return m.uci; }); }
  };
  TarnRules().then(function (module) {
    R = module;
    R.ccall('rulesInit', null, [], []);
    restore();
    position();
    if (!game.clocks) {
      var base = +$('tc').value.split('+')[0] * 1000;
      game.clocks = { w: base, b: base };
      game.tc = $('tc').value;
      game.human = $('colour').value;
      game.level = $('strength').value;
    }
    refresh();
    startEngine();
    var waitReady = setInterval(function () {
      if (!engineReady) return;
      clearInterval(waitReady);
      configure();
      engineTurn();
    }, 20);
  });
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').then(function () {
      // A host without the isolation headers: once the service worker sets
      // them, one reload gives the threaded engine.
      if (!self.crossOriginIsolated && navigator.serviceWorker.controller &&
          !sessionStorage.getItem('tarn.isolating') && !/[?&]threads=0/.test(location.search)) {
        sessionStorage.setItem('tarn.isolating', '1');
        location.reload();
      }
    }, function () {});
  }
})();
