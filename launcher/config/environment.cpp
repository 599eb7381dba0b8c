// Working directory, Path and environment variables (stand-in until these steps are
// built: the child inherits the launcher's surroundings unchanged).
#include "config/config.h"

void changeWorkingDirectory() {}
int extendSearchPath(const char*) { return 1; }
void applyEnvironmentAssignments() {}
