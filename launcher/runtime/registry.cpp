// Registry runtime search (stand-in until the search is built: nothing is registered).
#include "runtime/runtime.h"

int locateRegisteredRuntime(char*, int, int) { return 0; }
