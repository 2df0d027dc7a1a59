// The board widget: squares and pieces from a FEN, moves by click (piece,
// then square) and by drag, marks on the squares the chosen piece may go to,
// and a choice of queen, rook, bishop or commoner for a promotion. It knows
// no rules: the page tells it what may move where (TarnRules' legal moves).
'use strict';
var TarnBoard = (function () {
  var files = 'abcdefgh';

  function create(element, hooks) {
    var orientation = 'w';
    var cells = {};        // square name -> its div
    var pieces = {};       // square name -> FEN letter
    var selected = null;   // the square of the chosen piece
    var drag = null;       // {from, image, startX, startY, moved}
    var marks = { last: [], check: null };

    function squareAt(x, y) {
      var r = element.getBoundingClientRect();
      if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return null;
      var f = Math.floor((x - r.left) / r.width * 8), k = Math.floor((y - r.top) / r.height * 8);
      if (orientation === 'b') f = 7 - f; else k = 7 - k;
      return files[f] + (k + 1);
    }

    function build() {
      element.innerHTML = '';
      cells = {};
      for (var row = 0; row < 8; ++row) {
        for (var col = 0; col < 8; ++col) {
          var f = orientation === 'w' ? col : 7 - col, k = orientation === 'w' ? 7 - row : row;
          var name = files[f] + (k + 1);
          var div = document.createElement('div');
          div.className = 'sq ' + ((f + k) % 2 ? 'light' : 'dark');
          div.dataset.square = name;
          if (row === 7) div.insertAdjacentHTML('beforeend', '<span class="coord file">' + files[f] + '</span>');
          if (col === 0) div.insertAdjacentHTML('beforeend', '<span class="coord rank">' + (k + 1) + '</span>');
          element.appendChild(div);
          cells[name] = div;
        }
      }
      draw();
    }

    function draw() {
      for (var name in cells) {
        var div = cells[name];
        var old = div.querySelector('.piece');
        if (old) old.remove();
        div.classList.remove('mark', 'occupied', 'selected', 'last', 'check');
        if (pieces[name]) {
          var p = document.createElement('div');
          p.className = 'piece';
          p.dataset.piece = pieces[name];
          p.innerHTML = TarnPieces.svg(pieces[name]);
          div.appendChild(p);
        }
      }
      marks.last.forEach(function (s) { if (cells[s]) cells[s].classList.add('last'); });
      if (marks.check && cells[marks.check]) cells[marks.check].classList.add('check');
      if (selected) {
        cells[selected].classList.add('selected');
        hooks.legalTargets(selected).forEach(function (s) {
          cells[s].classList.add('mark');
          if (pieces[s]) cells[s].classList.add('occupied');
        });
      }
    }

    function setPosition(fen) {
      pieces = {};
      var rows = fen.split(' ')[0].split('/');
      for (var r = 0; r < 8; ++r) {
        var f = 0;
        for (var i = 0; i < (rows[r] || '').length; ++i) {
          var c = rows[r][i];
          if (c >= '1' && c <= '8') f += +c;
          else pieces[files[f++] + (8 - r)] = c;
        }
      }
      selected = null;
      closePromotion();
      draw();
    }

    function select(square) {
      selected = square && hooks.canMove(square) ? square : null;
      draw();
    }

    // A move from -> to by the player: promotion asked when it is one.
    function attempt(from, to) {
      selected = null;
      if (hooks.legalTargets(from).indexOf(to) < 0) {
        draw();
        if (from !== to) hooks.onIllegal(from, to);
        return;
      }
      if (hooks.needsPromotion(from, to)) return askPromotion(from, to);
      hooks.onMove(from, to, '');
    }

    var chooser = null;
    function closePromotion() { if (chooser) { chooser.remove(); chooser = null; } }
    function askPromotion(from, to) {
      draw();
      var white = pieces[from] === 'P';
      chooser = document.createElement('div');
      chooser.id = 'promotion';
      [['q', 'Queen'], ['r', 'Rook'], ['b', 'Bishop'], ['m', 'Commoner']].forEach(function (c) {
        var b = document.createElement('button');
        b.dataset.promotion = c[0];
        b.title = c[1];
        b.innerHTML = TarnPieces.svg(white ? c[0].toUpperCase() : c[0]);
        b.addEventListener('click', function (e) {
          e.stopPropagation();
          closePromotion();
          hooks.onMove(from, to, c[0]);
        });
        chooser.appendChild(b);
      });
      var cell = cells[to];
      chooser.style.left = cell.offsetLeft + 'px';
      chooser.style.top = Math.min(cell.offsetTop, element.clientHeight - 4 * 64) + 'px';
      element.appendChild(chooser);
    }

    element.addEventListener('pointerdown', function (e) {
      if (chooser) { if (!chooser.contains(e.target)) { closePromotion(); draw(); } return; }
      var sq = squareAt(e.clientX, e.clientY);
      if (!sq) return;
      if (selected && selected !== sq && !(pieces[sq] && hooks.canMove(sq))) {
        attempt(selected, sq);
        return;
      }
      if (!pieces[sq] || !hooks.canMove(sq)) { select(null); return; }
      e.preventDefault();
      select(sq);
      var image = cells[sq].querySelector('.piece');
      drag = { from: sq, image: image, startX: e.clientX, startY: e.clientY, moved: false };
      element.setPointerCapture(e.pointerId);
    });
    element.addEventListener('pointermove', function (e) {
      if (!drag) return;
      if (!drag.moved && Math.abs(e.clientX - drag.startX) + Math.abs(e.clientY - drag.startY) < 4) return;
      var size = cells[drag.from].getBoundingClientRect().width;
      if (!drag.moved) {
        drag.moved = true;
        drag.image.classList.add('dragging');
        drag.image.style.width = drag.image.style.height = size + 'px';
      }
      drag.image.style.left = (e.clientX - size / 2) + 'px';
      drag.image.style.top = (e.clientY - size / 2) + 'px';
    });
    function endDrag(e) {
      if (!drag) return;
      var d = drag;
      drag = null;
      if (!d.moved) return;  // a click: the piece stays chosen
      var to = squareAt(e.clientX, e.clientY);
      if (!to || to === d.from) { selected = null; draw(); return; }
      attempt(d.from, to);
    }
    element.addEventListener('pointerup', endDrag);
    element.addEventListener('pointercancel', function () { drag = null; draw(); });

    build();
    return {
      setPosition: setPosition,
      setOrientation: function (o) { orientation = o; build(); },
      orientation: function () { return orientation; },
      setMarks: function (last, check) { marks.last = last || []; marks.check = check || null; draw(); },
      deselect: function () { select(null); }
    };
  }
  return { create: create };
})();
