// shell/init.h: the start-up of the tables every program needs.
#pragma once

// Builds the tables computed at start-up, in order: the board's (castling
// masks, distances), then the strong style's (evaluation tables and
// reductions from its numbers), then the network's vector path (AVX2 when
// the processor has it). The engine, tarn-tool and the tests call it
// first; calling it again rebuilds the same tables.
void init();
