// Private launcher copy (stand-in until the copy is built: the runtime's own launcher).
#include "runtime/runtime.h"
#include "launch/state.h"

void makePrivateLauncher(int, const char*, int, char* launcherPath) {
    appendLauncherName(launcherPath, PathCapacity);
}
