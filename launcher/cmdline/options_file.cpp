// The options file beside the executable (tool.exe reads tool.pvx.ini): JVM options on
// as many lines as the user likes, with "#" comments, read in one bounded read.
#include "cmdline/cmdline.h"
#include "cmdline/assembly.h"
#include "common/capacities.h"
#include "platform/platform.h"
#include "common/text.h"
#include "diag/diag.h"

// The executable's path with "pvx.ini" in place of its last three characters. 0 when that
// is longer than a path may be: no file the system could open has such a name.
static int optionsFilePath(const char* exePath, char* path, int capacity) {
    int keep = textLength(exePath) - 3;
    if (keep < 0) keep = 0;
    path[0] = 0;
    return textAppendPart(path, capacity, exePath, keep) && textAppend(path, capacity, "pvx.ini");
}

// Appends the filtered options of the file at path; 0 when it cannot be opened.
static int appendOptionsFile(const char* path, char* text, int capacity) {
    int file = openTextFile(path);
    if (file < 0) return 0;
    int start = textLength(text);
    // The file's bytes end at the limit, and the buffer keeps one byte for the closing
    // blank and one for the terminator behind them.
    int end = capacity - 2 < OptionsTextLimit ? capacity - 2 : OptionsTextLimit;
    int count = end - start;
    int got = count > 0 ? readTextFile(file, text + start, (unsigned)count) : 0;
    if (got < 0) got = 0;  // a failed read counts as an empty file
    if (got > count) got = count;
    // A read that filled its room may have stopped inside a character.
    if (got == count) got = textCompleteLength(text + start, got);
    // Filtered in place: each byte read yields at most one byte written, so the write
    // position never passes the read position.
    int copying = 1;
    int at = start;
    for (int i = start; i < start + got; i++) {
        char c = text[i];
        if (c == '#') {
            copying = 0;
        } else if (c == '\r' || c == '\n') {
            copying = 1;
            if (at > 0 && text[at - 1] != ' ') text[at++] = ' ';
        } else if (copying && c != 0) {
            // A NUL byte cannot be carried in the text: kept, it would hide the rest of it.
            text[at++] = c;
        }
    }
    text[at] = 0;
    if (got > 0 && at > 0 && text[at - 1] != ' ') {
        text[at++] = ' ';
        text[at] = 0;
    }
    closeFile(file);
    return 1;
}

void readOptionsFile(const char* exePath, char* text, int capacity) {
    char path[PathCapacity];
    if (!optionsFilePath(exePath, path, sizeof path)) return;
    appendOptionsFile(path, text, capacity);
}

void readUserOptionsFile(const ExpansionContext& context, char* text, int capacity) {
    char setting[configReadCapacity(UserOptionsFile)];
    if (!readConfigString(UserOptionsFile, setting, sizeof setting)) return;
    char path[PathCapacity];
    path[0] = 0;
    // A name too long, or one whose expansion does not fit, names no file: cut, it would
    // name another one.
    if (textLength(setting) > configMaxLength(UserOptionsFile) ||
        !expandPlaceholders(path, sizeof path, setting, context) ||
        textLength(path) >= (int)sizeof path - 1) {
        logLine("User options:\t%s (too long, not read)\n", setting);
        return;
    }
    if (!appendOptionsFile(path, text, capacity)) logLine("User options:\t%s (missing)\n", path);
    else logLine("User options:\t%s\n", path);
}
