// Run modes, splash and wait loop (stand-in until they are built: neither splash nor
// stay-alive, so the launcher ends right after the child's start).
#include "launch/launch.h"

int setUpRunMode(ModuleHandle, const char*, int) { return 1; }
void runWaitLoop() {}
