// The engine: a console program spoken to over standard input and output.
#include "shell/engine.h"

int main() { runEngine(); }
