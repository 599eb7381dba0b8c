// The one static instance of the launch state.
#include "launch/state.h"
#include "common/text.h"

#include <new>

LaunchState state;

void setInitialLaunchValues() {
    textCopy(state.messages.messageTitle, sizeof state.messages.messageTitle, "Pravonix");
    state.mode.splashSecondsLeft = 60;
}

void resetLaunchState() {
    // Built again in place: an assignment would build the new state beside it first, on
    // the stack.
    new (&state) LaunchState();
    setInitialLaunchValues();
}

RunModeSummary runModeSummary() {
    return {state.mode.showSplash != 0, state.mode.splashSecondsLeft, state.mode.waitForWindow != 0,
            state.mode.timeoutIsError != 0, state.mode.stayAlive != 0};
}

ExpansionContext expansionContext() {
    return {state.exe.exePath, state.exe.exeDirLength, state.child.oldWorkingDir, state.exe.has64BitView};
}
