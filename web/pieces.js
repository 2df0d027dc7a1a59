// The piece set of the page, drawn for Tarn: SVG on a 45 x 45 grid. The
// royal knight (K) is a horse's head wearing a crown; the commoner (N, shown
// as M in GUIs) is a man's bust with a collar and no crown, both unlike any
// piece of ordinary chess sets.
'use strict';
var TarnPieces = (function () {
  var shapes = {
    p: '<path d="M22.5 9a5 5 0 0 0-3 9c-2.5 1.6-4 4.2-4 7.2 0 2.4 1 4.4 2.7 5.8-3.4 1.2-7.2 4.4-7.2 9.5h23c0-5.1-3.8-8.3-7.2-9.5 1.7-1.4 2.7-3.4 2.7-5.8 0-3-1.5-5.6-4-7.2a5 5 0 0 0-3-9z"/>',
    r: '<path d="M11 39h23v-3H11zM13.5 36l1.5-4h15l1.5 4zM15 32V17h15v15zM12 17V11h4v2h4v-2h5v2h4v-2h4v6z"/>' +
       '<path d="M15 17h15M15 32h15" fill="none"/>',
    b: '<path d="M10 38c4-1 8.5.5 12.5-2 4 2.5 8.5 1 12.5 2l-1 2.5c-3.5-1-8 .5-11.5-1.5-3.5 2-8 .5-11.5 1.5z"/>' +
       '<path d="M15.5 33c2 2 12 2 14 0 .5-1.5 0-2 0-2 0-2.5-2.5-4-2.5-4 5.5-1.5 6-11.5-5-15.5-11 4-10.5 14-5 15.5 0 0-2.5 1.5-2.5 4 0 0-.5.5 0 2z"/>' +
       '<circle cx="22.5" cy="9.5" r="2.5"/><path d="M17.5 26h10M20 19.5h5M22.5 17v5" fill="none"/>',
    q: '<path d="M9 26c8.5-1.5 21-1.5 27 0l2.5-12.5L31 25l-.3-14.1-5.2 13.6-3-14.5-3 14.5-5.2-13.6L14 25 6.5 13.5z"/>' +
       '<path d="M9 26c0 2 1.5 2 2.5 4 1 1.5 1 1 .5 3.5-1.5 1-1 2.5-1 2.5-1.5 1.5 0 2.5 0 2.5 6.5 1 16.5 1 23 0 0 0 1.5-1 0-2.5 0 0 .5-1.5-1-2.5-.5-2.5-.5-2 .5-3.5 1-2 2.5-2 2.5-4-8.5-1.5-18.5-1.5-27 0z"/>' +
       '<circle cx="6" cy="12" r="2"/><circle cx="14" cy="9" r="2"/><circle cx="22.5" cy="8" r="2"/><circle cx="31" cy="9" r="2"/><circle cx="39" cy="12" r="2"/>',
    // The royal knight: a horse's head with a crown of three points.
    k: '<path d="M22 14c10.5 1 16.5 8 16 25H15c0-9 10-6.5 8-21"/>' +
       '<path d="M24 18c.4 2.9-5.5 7.4-8 9-3 2-2.8 4.3-5 4-1-.9 1.4-3 0-3-1 0 .2 1.2-1 2-1 0-4 1-4-4 0-2 6-12 6-12 0 0 1.9-1.9 2-3.5-.7-1-.5-2-.5-3 1-1 3 2.5 3 2.5h2s.8-2 2.5-3c1 0 1 3 1 3"/>' +
       '<path d="M13 5.5l2.5 4 3-5 3 5 2.5-4 .5 6.5H12.5z"/>' +
       '<circle cx="12" cy="22" r="1" class="detail"/>',
    // The commoner: a man's bust (head, shoulders, collar) on a plinth.
    n: '<circle cx="22.5" cy="12.5" r="6.5"/>' +
       '<path d="M9.5 36c0-9 5.5-15 13-15s13 6 13 15z"/>' +
       '<path d="M17 22.5l5.5 5 5.5-5" fill="none" class="detail"/>' +
       '<path d="M8 36h29v4H8z"/>'
  };
  var names = { p: 'pawn', r: 'rook', b: 'bishop', q: 'queen', k: 'royal knight', n: 'commoner' };
  // SVG text of the piece of a FEN letter (M and m read as the commoner).
  function svg(letter) {
    var white = letter === letter.toUpperCase();
    var kind = letter.toLowerCase() === 'm' ? 'n' : letter.toLowerCase();
    var fill = white ? '#fdfdfb' : '#2b2b2b', line = white ? '#1b1b1b' : '#000', detail = white ? '#1b1b1b' : '#eee';
    return '<svg viewBox="0 0 45 45" xmlns="http://www.w3.org/2000/svg" role="img" aria-label="' +
      (white ? 'white ' : 'black ') + names[kind] + '"><title>' + (white ? 'White ' : 'Black ') + names[kind] +
      '</title><g fill="' + fill + '" stroke="' + line + '" stroke-width="1.5" stroke-linejoin="round" stroke-linecap="round">' +
      shapes[kind].replace(/class="detail"/g, 'stroke="' + detail + '" fill="' + detail + '"') + '</g></svg>';
  }
  return { svg: svg, names: names };
})();
