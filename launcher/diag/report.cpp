// The failure record and the failure report: the one place where a failed launch becomes
// visible to the user.
#include "diag/diag.h"
#include "launch/state.h"
#include "common/text.h"

int fail(unsigned code, const char* call, const char* subject) {
    state.messages.failure.code = code;
    state.messages.failure.call = call;
    logLine("Failed:\t%s %s (%u)\n", call, subject, code);
    return 0;
}

int failWithoutCall(unsigned code) {
    state.messages.failure.code = code;
    state.messages.failure.call = nullptr;
    return 0;
}

// A console program writes the text to its standard error, where its caller reads it.
void presentMessage(const char* text) {
    if (state.exe.consoleMode)
        writeStandardError(text);
    else
        showMessageBox(text, state.messages.messageTitle, state.messages.iconStyle);
}

// The configured text, an empty line and the system's description. When the whole does
// not fit, the description is cut rather than the configured text: the user's own words
// come first, and the system text ends with its least important part.
static void appendDescription(const char* description) {
    char* message = state.messages.errorMessage;
    textAppend(message, sizeof state.messages.errorMessage, "\n\n");
    textAppend(message, sizeof state.messages.errorMessage, description);
}

void reportFailure() {
    unsigned code = state.messages.failure.code;
    if (code != ErrorSuccess) {
        char* description = nullptr;
        if (formatSystemMessage(code, &description)) {
            logLine("Error:\t\t%s\n", description);
            appendDescription(description);
            presentMessage(state.messages.errorMessage);
            freeSystemMessage(description);
        } else {
            // No system text for the code: its number still helps whoever reads it.
            char fallback[32] = "Error code ";
            textAppendInt(fallback, sizeof fallback, (long long)code);
            textAppendChar(fallback, sizeof fallback, '.');
            appendDescription(fallback);
            presentMessage(state.messages.errorMessage);
        }
    } else {
        presentMessage(state.messages.errorMessage);
    }
    if (state.messages.errorUrl[0]) {
        logLine("Open URL:\t%s\n", state.messages.errorUrl);
        openWebPage(state.messages.errorUrl);
    }
    stopDebugLog();
}
