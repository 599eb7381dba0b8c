// Argument assembly (stand-in until the assembly is built: no arguments).
#include "cmdline/cmdline.h"

int assembleArguments(const char*, int, const char*) { return 1; }
