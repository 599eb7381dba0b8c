// The process entry. The launcher is linked without the C run-time's start-up code and
// without the run-time library itself: it needs nothing of what that code adds (argument
// vectors, wide-character set-up, exit handlers), only one call of the GUI entry point
// with the command-line tail.
#include "launch/launch.h"
#include "platform/win32.h"

// The linker brackets the static constructors of every object file with these: a -1
// before the first and a null after the last.
typedef void (*StaticConstructor)();
extern "C" StaticConstructor __CTOR_LIST__[];

// The start-up code would run the static constructors; the launcher's logic has none
// today, but a later one must not be skipped silently. They run last to first, as the
// run-time library's own loop runs them.
static void runStaticConstructors() {
    int count = 0;
    while (__CTOR_LIST__[count + 1]) count++;
    for (int i = count; i >= 1; i--) __CTOR_LIST__[i]();
}

// The system enters here with a stack aligned to 4 bytes only.
extern "C" __attribute__((force_align_arg_pointer, noreturn)) void launcherProcessEntry() {
    restrictLibrarySearch();
    runStaticConstructors();
    int exitCode = launcherMain(ownModule(), commandLineTail(processCommandLine()),
                                startupShowCommand());
    // What the normal end of a program would do for a stream still open.
    flushOpenLogStream();
    ExitProcess(static_cast<UINT>(exitCode));
}
