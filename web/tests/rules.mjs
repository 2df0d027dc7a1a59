// The page's rules module (tarn-rules.js) against the native move generator
// (tarn-tool referee) on a table of positions: the same legal moves, the same
// state of the game, and the names of castling, promotions, check and mate.
//   node web/tests/rules.mjs TARN_TOOL RULES_JS
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';

const [tool, rulesJs] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const R = await require(fs.realpathSync(rulesJs))({ wasmBinary: fs.readFileSync(rulesJs.replace(/\.js$/, '.wasm')) });
R.ccall('rulesInit', null, [], []);

const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const cycle = 'e1f3 e8f6 f3e1 f6e8';
// fen, moves, state expected, algebraic names that must be among the moves
const cases = [
  [start, '', 'ongoing', ['Kf3', 'Kd3', 'e4']],
  ['4k3/8/8/8/8/8/8/2N1K3 w - - 0 1', '', 'ongoing', ['Mc2', 'Md1', 'Mb1']],
  ['4k3/8/8/8/8/2N5/8/N3K3 w - - 0 1', '', 'ongoing', ['Mab2', 'Mcb2', 'Mb1']],
  ['4k3/8/8/8/8/N7/8/N3K3 w - - 0 1', '', 'ongoing', ['M1a2', 'M3a2', 'M1b2', 'M3b2']],
  ['r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1', '', 'ongoing', ['O-O', 'O-O-O']],
  ['r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1', '', 'ongoing', ['O-O', 'O-O-O']],
  ['r3k2r/8/8/8/8/8/6b1/R3K2R w KQkq - 0 1', '', 'ongoing', ['O-O-O']],  // f1 attacked: no O-O
  ['rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3', '', 'ongoing', ['exf6']],
  [start, 'e2e4 a7a6 e4e5 d7d5', 'ongoing', ['exd6']],
  ['r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1', '', 'ongoing', ['b8=Q+', 'b8=R+', 'b8=B', 'b8=M', 'bxa8=Q+', 'bxa8=M']],
  ['4k3/8/8/8/8/8/p7/4K3 b - - 0 1', '', 'ongoing', ['a1=Q+', 'a1=R+', 'a1=B', 'a1=M']],
  ['7k/8/8/8/8/8/1q6/K7 w - - 0 1', '', 'mate', []],
  ['7k/8/8/8/8/8/8/K7 b - - 0 1', '', 'insufficient', []],
  ['1rr4k/8/8/8/8/8/8/K7 w - - 0 1', '', 'stalemate', []],
  ['4k3/8/8/8/8/8/8/R3K3 w - - 100 80', '', 'fifty', []],
  [start, [cycle, cycle, cycle].join(' '), 'repetition', []],
  ['7k/8/8/8/8/1q6/8/K7 b - - 0 1', '', 'ongoing', ['Qb2#']],
  ['4k3/8/8/8/8/8/8/3QK3 w - - 0 1', '', 'ongoing', ['Qd7+', 'Qe2+', 'Qd6']],
];
const states = ['ongoing', 'mate', 'stalemate', 'fifty', 'repetition', 'insufficient'];

const input = cases.map(([fen, moves]) => `position fen ${fen}${moves ? ' moves ' + moves : ''}\nlegal\nstatus\n`).join('') + 'quit\n';
const out = spawnSync(tool, ['referee'], { input, encoding: 'utf8' }).stdout.split('\n');
let passed = 0, failed = 0;
cases.forEach(([fen, moves, state, names], i) => {
  const [ok, legal, status] = out.slice(3 * i, 3 * i + 3);
  const problems = [];
  if (ok !== 'ok') problems.push('the referee refused it: ' + ok);
  const set = R.ccall('rulesSetFen', 'string', ['string'], [fen]);
  if (set !== '') problems.push('refused: ' + set);
  for (const m of moves.split(' ').filter(Boolean))
    if (R.ccall('rulesPlay', 'number', ['string'], [m]) !== 1) problems.push('did not play ' + m);
  const text = R.ccall('rulesMoves', 'string', [], []);
  const list = text ? text.split(';').map((m) => m.split(' ')) : [];
  const mine = list.map((m) => m[0]).sort().join(' ');
  const native = legal.replace(/^legal ?/, '').split(' ').filter(Boolean).sort().join(' ');
  if (mine !== native) problems.push(`moves\n    module: ${mine}\n    native: ${native}`);
  const s = R.ccall('rulesState', 'number', [], []);
  if (states[s & 7] !== status) problems.push(`state ${states[s & 7]}, native ${status}`);
  if (status !== state) problems.push(`native state ${status}, the table says ${state}`);
  const sans = list.map((m) => m[1]);
  for (const n of names) if (!sans.includes(n)) problems.push(`no move named ${n} in ${sans.join(' ')}`);
  if (fen.includes('6b1') && sans.includes('O-O')) problems.push('castles through an attacked square');
  if (problems.length) { ++failed; console.log(`FAIL ${fen} ${moves}\n  ${problems.join('\n  ')}`); }
  else ++passed;
});
// Bad FENs are refused with what is wrong, and the position stays.
R.ccall('rulesSetFen', 'string', ['string'], [start]);
R.ccall('rulesPlay', 'number', ['string'], ['e2e4']);
const before = R.ccall('rulesFen', 'string', [], []);
const bad = [
  ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1', 'royal knight'],
  ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1', '8 ranks'],
  ['rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', 'no piece'],
  ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1', 'side to move'],
  ['4k3/8/8/8/8/8/8/4K3 w K - 0 1', 'castling K'],
  ['4k3/8/8/8/8/8/3q4/4K3 b - - 0 1', 'not to move is in check'],
  ['', 'empty'],
];
for (const [fen, words] of bad) {
  const said = R.ccall('rulesSetFen', 'string', ['string'], [fen]);
  const after = R.ccall('rulesFen', 'string', [], []);
  if (!said.includes(words) || after !== before) {
    ++failed;
    console.log(`FAIL bad FEN "${fen}": said "${said}", position ${after}`);
  } else ++passed;
}
console.log(`rules module: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
