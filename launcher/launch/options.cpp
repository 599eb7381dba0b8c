// Recognition of the launcher's own "--pvx-" options in the command-line tail.
#include "launch/launch.h"
#include "common/text.h"

int hasOption(const char* tail, const char* option) {
    // The longer option must not switch the shorter one on: "--pvx-no-splash" inside
    // "--pvx-no-splash-err" does not count.
    const char* longer = textEqual(option, "--pvx-no-splash") ? "--pvx-no-splash-err" : nullptr;
    int optionLength = textLength(option);
    for (const char* at = textFind(tail, option); at; at = textFind(at + 1, option)) {
        if (!longer || !textStartsWith(at, longer)) return 1;
        at += optionLength - 1;
    }
    return 0;
}
