// The failure report: the one place where a failed launch becomes visible to the user.
#include "diag/diag.h"
#include "launch/state.h"
#include "common/text.h"

// A console program writes the text to its standard error, where its caller reads it.
void presentMessage(const char* text) {
    if (state.consoleMode)
        writeStandardError(text);
    else
        showMessageBox(text, state.messageTitle);
}

// The configured text, an empty line and the system's description. When the whole does
// not fit, the description is cut rather than the configured text: the user's own words
// come first, and the system text ends with its least important part.
static void appendDescription(const char* description) {
    textAppend(state.errorMessage, sizeof state.errorMessage, "\n\n");
    textAppend(state.errorMessage, sizeof state.errorMessage, description);
}

void reportFailure() {
    unsigned code = lastError();
    if (code != ErrorSuccess) {
        char* description = nullptr;
        if (formatSystemMessage(code, &description)) {
            logLine("Error:\t\t%s\n", description);
            appendDescription(description);
            presentMessage(state.errorMessage);
            freeSystemMessage(description);
        } else {
            // No system text for the code: its number still helps whoever reads it.
            char fallback[32] = "Error code ";
            textAppendInt(fallback, sizeof fallback, (long long)code);
            textAppendChar(fallback, sizeof fallback, '.');
            appendDescription(fallback);
            presentMessage(state.errorMessage);
        }
    } else {
        presentMessage(state.errorMessage);
    }
    if (state.errorUrl[0]) {
        logLine("Open URL:\t%s\n", state.errorUrl);
        openWebPage(state.errorUrl);
    }
    stopDebugLog();
}
