// classic/think.h: the classic style's driver; its row of the style table
// (classicStyle, search/style.h) is defined beside it.
#pragma once

// Every classic search global back to its start-up value (best move,
// killers, mate killers, history, principal variation, counters) and the
// table cleared, as in a freshly started engine: the classic row's reset.
void resetSearchState();
