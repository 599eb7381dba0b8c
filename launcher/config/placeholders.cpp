// Placeholder expansion: %NAME% in a configured text becomes the executable's folder or
// file, the current or starting directory, a registry value or an environment variable.
#include "config/config.h"
#include "common/capacities.h"
#include "platform/platform.h"
#include "common/text.h"
#include "diag/diag.h"

// A placeholder's name, registry paths included. A longer name is not looked up at all:
// cut, it could name a different variable or key.
const int PlaceholderNameCapacity = PathCapacity;
// The room each source may fill: the current directory and a registry value by their
// buffers, an environment variable by the system's largest value.
const int DirectoryCapacity = PathCapacity;
const int RegistryValueCapacity = 1024;
const int VariableCapacity = 32767;

// Chooses the root key by the beginning of the name only, as the roots are listed.
static int findRegistryRoot(const char* path, RegistryRoot* root) {
    static const struct {
        const char* name;
        RegistryRoot root;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", RegClassesRoot},   {"HKEY_CURRENT_USER", RegCurrentUser},
        {"HKEY_LOCAL_MACHINE", RegLocalMachine}, {"HKEY_USERS", RegUsers},
        {"HKEY_CURRENT_CONFIG", RegCurrentConfig},
    };
    for (const auto& candidate : roots) {
        if (textStartsWith(path, candidate.name)) {
            *root = candidate.root;
            return 1;
        }
    }
    return 0;
}

// Only data that carry their own terminator, or leave room for one, are a text; anything
// else fails and leaves dst zeroed rather than holding bytes nobody defined.
int lookupRegistryValue(const char* path, char* dst, int capacity, int view64First) {
    if (capacity <= 0) return 0;
    RegistryRoot root;
    if (!findRegistryRoot(path, &root)) return 0;
    const char* first = textFindChar(path, '\\');
    if (!first) return 0;  // names neither a key nor a value
    const char* last = textFindLastChar(path, '\\');
    // With a single backslash the key path is empty: the value lies directly below the root.
    char keyPath[PlaceholderNameCapacity];
    keyPath[0] = 0;
    int keyLength = last > first ? (int)(last - first) - 1 : 0;
    if (!textAppendPart(keyPath, sizeof keyPath, first + 1, keyLength)) return 0;
    // On 64-bit Windows the 64-bit view first; the 32-bit view otherwise, and as its
    // fall-back (for the 32-bit launcher its default view).
    RegKey key = nullptr;
    long opened = view64First ? openRegistryKey(root, keyPath, 1, &key) : 1;
    if (opened != 0) opened = openRegistryKey(root, keyPath, 0, &key);
    if (opened != 0) return 0;
    zeroFill(dst, capacity);
    unsigned size = (unsigned)capacity;
    long queried = queryRegistryValue(key, last + 1, (unsigned char*)dst, &size);
    closeRegistryKey(key);
    int isText = 0;
    if (queried == 0 && size <= (unsigned)capacity) {
        isText = size < (unsigned)capacity;  // dst[size] is still the zero written above
        for (unsigned i = 0; i < size && !isText; i++) isText = dst[i] == 0;
    }
    if (!isText) zeroFill(dst, capacity);
    return isText;
}

// Appends the first length characters of text when they fit the room left behind used:
// the length, or -1 (nothing appended) when they do not.
static int appendWhole(char* dst, int capacity, int used, const char* text, int length) {
    if (length > capacity - 1 - used) return -1;
    // Written at the known end: measuring dst again for each piece would cost a long class
    // path of many entries the square of its length.
    copyBytes(dst + used, text, length);
    dst[used + length] = 0;
    return length;
}

// The value of an environment variable, written straight behind the text.
static int appendVariable(const char* name, char* dst, int capacity, int used) {
    if (!name[0]) return 0;  // %% stands for nothing, not for some oddly named variable
    char* end = dst + used;
    int room = capacity - used;  // bytes left, the terminator's included
    unsigned window = room < VariableCapacity ? (unsigned)room : (unsigned)VariableCapacity;
    unsigned length = getEnvironmentVariable(name, end, window);
    if (length < window) {
        end[length] = 0;  // 0 for an absent or empty variable: nothing appended
        return (int)length;
    }
    // Too long for the window: the system answered the size it needs and left the window
    // unspecified.
    zeroFill(end, (int)window);
    // More than the largest value the expansion reads from any variable yields nothing;
    // anything less simply did not fit the destination.
    return length > (unsigned)VariableCapacity ? 0 : -1;
}

// Writes what name stands for behind the first used characters of dst. Answers the
// length appended (0: nothing), or -1 when the text exists but does not fit.
static int resolveName(const char* name, char* dst, int capacity, int used,
                       const ExpansionContext& context) {
    const char* exePath = context.exePath;
    if (textEqual(name, "EXEDIR")) {
        int length = textLength(exePath);
        if (context.exeDirLength < length) length = context.exeDirLength;
        return appendWhole(dst, capacity, used, exePath, length);
    }
    if (textEqual(name, "EXEFILE"))
        return appendWhole(dst, capacity, used, exePath, textLength(exePath));
    if (textEqual(name, "PWD")) {
        char directory[DirectoryCapacity];
        zeroFill(directory, sizeof directory);
        unsigned length = currentDirectory(directory, sizeof directory);
        if (length == 0 || length >= sizeof directory) return 0;  // failed, or too long
        return appendWhole(dst, capacity, used, directory, (int)length);
    }
    if (textEqual(name, "OLDPWD"))
        return appendWhole(dst, capacity, used, context.oldWorkingDir,
                           textLength(context.oldWorkingDir));
    if (textStartsWith(name, "HKEY")) {
        char value[RegistryValueCapacity];
        if (!lookupRegistryValue(name, value, sizeof value, context.has64BitView)) return 0;
        return appendWhole(dst, capacity, used, value, textLength(value));
    }
    return appendVariable(name, dst, capacity, used);
}

// The first character at or after from and before end that is c, or null.
static const char* findCharBefore(const char* from, const char* end, char c) {
    for (const char* at = from; at < end; at++)
        if (*at == c) return at;
    return nullptr;
}

// The count of backslashes that end the length characters at text.
static int trailingBackslashes(const char* text, int length) {
    int count = 0;
    while (count < length && text[length - 1 - count] == '\\') count++;
    return count;
}

// How an expansion treats the backslashes its values put in. A command-line text (the JVM
// options, the options files) reads 2n backslashes before a double quote as n and the
// quote as one that opens or closes, 2n + 1 as n and a literal quote: a value's
// backslashes that come to stand before a quote of the text ("-Dhome=%JAVA_HOME%" with
// JAVA_HOME ending in "\") are doubled there, so that the value arrives as it is and the
// quote keeps its meaning. Any other text takes the values as they are.
struct Expansion {
    char* dst;
    int capacity;
    int* used;
    const ExpansionContext& context;
    int commandLine;
    int valueBackslashes;  // backslashes at the end of dst that values put in, and only
                           // backslashes behind them
};

// Appends a piece of the configured text itself, whole or not at all: 1 when it fitted.
static int appendLiteral(Expansion& expansion, const char* piece, int length) {
    int leading = 0;
    while (leading < length && piece[leading] == '\\') leading++;
    int doubles = 0;
    if (expansion.commandLine && leading < length && piece[leading] == '"') doubles = expansion.valueBackslashes;
    if (leading < length) expansion.valueBackslashes = 0;
    // The doubles and the piece go in together or not at all. The whole run is backslashes:
    // the doubles may stand anywhere in it.
    if (doubles + length > expansion.capacity - 1 - *expansion.used) return 0;
    for (int i = 0; i < doubles; i++) expansion.dst[(*expansion.used)++] = '\\';
    *expansion.used += appendWhole(expansion.dst, expansion.capacity, *expansion.used, piece, length);
    return 1;
}

// Text before, between and after the placeholders goes in whole or not at all, like the
// placeholders' own texts: a destination that fills up ends the expansion with 0 and
// keeps everything before the piece that did not fit. Expands src up to end behind the
// first *used characters of dst, and counts what it appends in *used.
static int expandRange(Expansion& expansion, const char* src, const char* end) {
    char* dst = expansion.dst;
    int* used = expansion.used;
    const char* scan = src;
    while (scan < end) {
        const char* open = findCharBefore(scan, end, '%');
        if (!open) return appendLiteral(expansion, scan, (int)(end - scan));
        const char* close = findCharBefore(open + 1, end, '%');
        if (!close) return 0;  // a lone percent sign: the rest of the text is dropped
        if (!appendLiteral(expansion, scan, (int)(open - scan))) return 0;
        char name[PlaceholderNameCapacity];
        name[0] = 0;
        int resolved = 0;
        if (textAppendPart(name, sizeof name, open + 1, (int)(close - open) - 1))
            resolved = resolveName(name, dst, expansion.capacity, *used, expansion.context);
        logLine("Substitute:\t%s = %s\n", name, resolved > 0 ? dst + *used : "");
        if (resolved < 0) return 0;
        if (resolved > 0) {
            int backslashes = trailingBackslashes(dst + *used, resolved);
            expansion.valueBackslashes = backslashes == resolved ? expansion.valueBackslashes + backslashes : backslashes;
        }
        *used += resolved;
        scan = close + 1;
    }
    return 1;
}

static int expandText(char* dst, int capacity, const char* src, const ExpansionContext& context, int commandLine) {
    // A destination without a terminator is terminated at its end and takes nothing more.
    if (!textAppendPart(dst, capacity, "", 0)) return 0;
    int used = textLength(dst);
    Expansion expansion = {dst, capacity, &used, context, commandLine, 0};
    return expandRange(expansion, src, src + textLength(src));
}

int expandPlaceholders(char* dst, int capacity, const char* src, const ExpansionContext& context) {
    return expandText(dst, capacity, src, context, 0);
}

int expandCommandLineText(char* dst, int capacity, const char* src, const ExpansionContext& context) {
    return expandText(dst, capacity, src, context, 1);
}

// The length of the run of complete placeholders at the start of the count characters at
// src ("%A%%B%" in "%A%%B%\jre"): 0 when the text does not begin with one.
static int leadingPlaceholdersLength(const char* src, int count) {
    int at = 0;
    while (at < count && src[at] == '%') {
        const char* close = findCharBefore(src + at + 1, src + count, '%');
        if (!close) break;
        at = (int)(close - src) + 1;
    }
    return at;
}

int expandPathText(char* dst, int capacity, int* used, const char* src, int count,
                   const ExpansionContext& context, int* rootOnlyByEmptyPlaceholder) {
    *rootOnlyByEmptyPlaceholder = 0;
    int lead = leadingPlaceholdersLength(src, count);
    int before = *used;
    Expansion expansion = {dst, capacity, used, context, 0, 0};
    if (!expandRange(expansion, src, src + lead)) return 0;
    if (lead > 0 && *used == before && lead < count && (src[lead] == '\\' || src[lead] == '/'))
        *rootOnlyByEmptyPlaceholder = 1;
    return expandRange(expansion, src + lead, src + count);
}
