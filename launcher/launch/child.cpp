// The child's start and the release of its handles.
#include "launch/launch.h"
#include "launch/state.h"
#include "runtime/runtime.h"
#include "common/text.h"
#include "diag/diag.h"

// The system takes a command line of at most 32767 characters with its terminator. The
// launcher holds that limit itself: beyond it Wine answers "invalid parameter", which
// would not tell the user what is wrong.
const int SystemCommandLineCapacity = 32767;

int spawnRuntime() {
    ChildSetUp& child = state.child;
    zeroFill(&child.childProcess, sizeof child.childProcess);
    char* commandLine = child.commandLine;
    commandLine[0] = 0;
    // Quoted like every argument the launcher writes, though the path always ends in a
    // file name: the system reads the program's name up to the next quote in any case.
    int fits = textAppendChar(commandLine, SystemCommandLineCapacity, '"') &&
               textAppend(commandLine, SystemCommandLineCapacity, child.childProgram) &&
               textAppendClosingQuote(commandLine, SystemCommandLineCapacity) &&
               textAppendChar(commandLine, SystemCommandLineCapacity, ' ') &&
               textAppend(commandLine, SystemCommandLineCapacity, child.childArgs);
    // A cut command line would start the application with arguments it was not given:
    // report it as a failed start.
    if (!fits) {
        releaseHeldCopy();
        return fail(ErrorFilenameTooLong, "CreateChildProcess", child.childProgram);
    }
    if (!createChildProcess(commandLine, child.priorityClass, &child.childProcess)) {
        fail(lastError(), "CreateChildProcess", child.childProgram);
        releaseHeldCopy();
        return 0;
    }
    releaseHeldCopy();  // a created child holds its program itself from here on
    return 1;
}

void releaseChild() {
    ChildProcess& process = state.child.childProcess;
    if (process.thread) closeHandle(process.thread);
    if (process.process) closeHandle(process.process);
    stopDebugLog();
}
