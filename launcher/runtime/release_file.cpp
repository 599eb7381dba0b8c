// The "release" file in a runtime home: lines NAME="value" written by the runtime's build,
// of which JAVA_VERSION gives the runtime's version more truly than a registry key's name.
#include "runtime/runtime.h"
#include "launch/state.h"
#include "common/text.h"

// The version line comes within the first few lines; the rest of the file (module lists,
// source revisions) is not read.
static const int ReleaseReadLimit = FileBlockCapacity;

static int isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The value of the JAVA_VERSION line among the count bytes at text, which may end inside
// the file (more is 1) or at its end. Quoted, it ends at its closing quote on the same
// line; unquoted, at the line end. A value whose end lies beyond the bytes read may be cut:
// it counts as absent, as does an empty one.
static int findVersion(const char* text, int count, int more, char* version, int capacity) {
    static const char Key[] = "JAVA_VERSION=";
    const int keyLength = (int)sizeof Key - 1;
    for (int line = 0; line < count;) {
        int end = line;
        while (end < count && !isLineEnd(text[end])) end++;
        int endsHere = end < count || !more;
        // The key's bytes lie within the bytes read, so the comparison stops inside them.
        if (end - line >= keyLength && textStartsWith(text + line, Key)) {
            int start = line + keyLength;
            int stop = end;
            if (start < end && text[start] == '"') {
                start++;
                stop = start;
                while (stop < end && text[stop] != '"') stop++;
                if (stop == end) return 0;  // no closing quote on the line
            } else if (!endsHere) {
                return 0;
            }
            if (stop == start || stop - start >= capacity) return 0;
            version[0] = 0;
            textAppendPart(version, capacity, text + start, stop - start);
            return version[0] != 0;  // a NUL byte ends the value
        }
        line = end + 1;
    }
    return 0;
}

int readReleaseVersion(const char* home, char* version, int capacity) {
    char path[PathCapacity];
    if (!textCopy(path, sizeof path, home) || !appendPathComponent(path, sizeof path, "release")) return 0;
    int file = openTextFile(path);
    if (file < 0) return 0;
    char* text = state.scratch.fileBlock;
    int got = readTextFile(file, text, ReleaseReadLimit);
    if (got > ReleaseReadLimit) got = ReleaseReadLimit;
    // Text mode shortens each CR LF to LF, so only a further read tells whether the file
    // goes on behind the bytes taken.
    char probe;
    int more = got > 0 && readTextFile(file, &probe, 1) > 0;
    closeFile(file);
    if (got <= 0) return 0;
    return findVersion(text, got, more, version, capacity);
}
