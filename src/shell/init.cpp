// shell/init.cpp: the start-up of the tables.
#include "shell/init.h"

#include "board/tables.h"
#include "strong/nnue.h"
#include "strong/params.h"

void init() {
    buildBoardTables();
    strongRebuildTables();
    nnueInit();
}
