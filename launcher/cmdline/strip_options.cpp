// Removal of the launcher's own "--pvx-" options from the user's arguments before they
// reach the application.
#include "cmdline/cmdline.h"
#include "common/text.h"

static const char LauncherOptionPrefix[] = "--pvx-";
static const int LauncherOptionPrefixLength = 6;

// Removing an option up to the blank behind it and searching again from the start would
// move the rest of the text once per option. The same result in one pass: the kept text
// grows behind the read position and never holds the prefix, so the first occurrence in
// the whole text is the first moment the kept text ends with it, also when the removal
// itself has joined one.
void stripLauncherOptions(char* text) {
    int kept = 0;
    int read = 0;
    while (text[read]) {
        text[kept++] = text[read++];
        if (kept < LauncherOptionPrefixLength ||
            !textStartsWith(text + kept - LauncherOptionPrefixLength, LauncherOptionPrefix))
            continue;
        kept -= LauncherOptionPrefixLength;
        const char* blank = textFindChar(text + read, ' ');
        if (!blank || !blank[1]) break;  // the option runs to the end: cut the text there
        read = (int)(blank - text) + 1;
    }
    text[kept] = 0;
}
