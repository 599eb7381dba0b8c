// The runtime step: a runtime shipped with the application, else the choice of one of the
// registry searches, and the check that the chosen home holds the runtime's program.
#include "runtime/runtime.h"
#include "launch/state.h"
#include "config/config.h"
#include "common/text.h"
#include "diag/diag.h"

// The version-range message: the configured text, " ", the minimum and " - " with the
// maximum. When it does not fit, the text is cut at the end, as every message is.
static void describeVersionRange() {
    char* message = state.messages.errorMessage;
    const int capacity = sizeof state.messages.errorMessage;
    readConfigString(RuntimeVersionErrorText, message, capacity);
    textAppend(message, capacity, " ");
    textAppend(message, capacity, state.runtime.minVersion);
    if (state.runtime.maxVersion[0]) {
        textAppend(message, capacity, " - ");
        textAppend(message, capacity, state.runtime.maxVersion);
    }
}

// The installed-runtime search runs when runtime.search is configured, or a numeric
// version order alone (over the classic keys): sources then holds the list. Reading the
// two values leaves the last-error code as it was: the failures of this step show the
// code the readers leave (see failWithoutCall), and a configuration without the two
// values must show exactly what it did before they existed.
static int readSearchSettings(char* sources, int capacity) {
    unsigned saved = lastError();
    char order[configReadCapacity(RuntimeVersionOrder)];
    zeroFill(order, sizeof order);
    readConfigString(RuntimeVersionOrder, order, sizeof order);
    state.runtime.numericVersions = textEqual(order, "numeric");
    int listed = readConfigString(RuntimeSearch, sources, capacity);
    if (!listed && state.runtime.numericVersions) textCopy(sources, capacity, "javasoft");
    setLastError(saved);
    return listed || state.runtime.numericVersions;
}

// No runtime is a decision of this step, not a failed call: the report shows the code the
// configuration readers left, 0 when they found the texts absent.
int resolveRuntime() {
    RuntimeChoice& runtime = state.runtime;
    MessageState& messages = state.messages;
    const int consoleMode = state.exe.consoleMode;
    locateShippedRuntime(expansionContext(), runtime.runtimeHome, sizeof runtime.runtimeHome,
                         state.scratch.shippedHome, sizeof state.scratch.shippedHome);
    if (runtimeProgramExists(runtime.runtimeHome, consoleMode, &state.scratch.fileStatus)) return 1;
    if (!readConfigString(MinRuntimeVersion, runtime.minVersion, sizeof runtime.minVersion)) {
        readConfigString(BundledRuntimeErrorText, messages.errorMessage, sizeof messages.errorMessage);
        return failWithoutCall(lastError());
    }
    readConfigString(MaxRuntimeVersion, runtime.maxVersion, sizeof runtime.maxVersion);
    int preference = readConfigInt(RuntimePreference);
    char sources[configReadCapacity(RuntimeSearch)];
    zeroFill(sources, sizeof sources);
    int found = readSearchSettings(sources, sizeof sources)
                    ? locateInstalledRuntime(runtime.runtimeHome, sizeof runtime.runtimeHome, preference, sources)
                    : locateRegisteredRuntime(runtime.runtimeHome, sizeof runtime.runtimeHome, preference);
    if (!found) {
        describeVersionRange();
        readConfigString(DownloadUrl, messages.errorUrl, sizeof messages.errorUrl);
        return failWithoutCall(lastError());
    }
    if (!runtimeProgramExists(runtime.runtimeHome, consoleMode, &state.scratch.fileStatus)) {
        readConfigString(RuntimeProgramErrorText, messages.errorMessage, sizeof messages.errorMessage);
        return failWithoutCall(lastError());
    }
    return 1;
}
