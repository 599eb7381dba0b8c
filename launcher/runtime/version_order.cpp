// The two orders of runtime versions: plain text, byte by byte, and numeric, element by
// element, for the version names today's installers and release files write.
#include "runtime/runtime.h"
#include "common/text.h"

static int isDigit(char c) { return c >= '0' && c <= '9'; }

static int isSeparator(char c) { return c == '.' || c == '_' || c == '-' || c == '+'; }

static const char* const NoMoreElements = "";

// Where the version's numbers begin: behind a leading name such as "zulu-" or "jdk-", and
// behind the "1." of a legacy version, so that 1.8.0_381 reads as 8.0.381 and ranks below 9.
static const char* firstElement(const char* version) {
    while (*version && !isDigit(*version)) version++;
    if (version[0] == '1' && version[1] == '.' && isDigit(version[2])) version += 2;
    return version;
}

// The element behind the one that ends at end. Anything but a separator followed by a
// digit ends the version: "17.0.9-ea" has the elements 17, 0 and 9.
static const char* nextElement(const char* end) {
    return isSeparator(end[0]) && isDigit(end[1]) ? end + 1 : NoMoreElements;
}

static const char* digitsEnd(const char* element) {
    while (isDigit(*element)) element++;
    return element;
}

// Elements compare as numbers of any length: without their leading zeros, the longer run
// of digits is the greater number, and runs of one length compare digit by digit. No
// element is ever converted, so no element is too large.
static int compareElements(const char* a, const char* aEnd, const char* b, const char* bEnd) {
    while (a < aEnd - 1 && *a == '0') a++;
    while (b < bEnd - 1 && *b == '0') b++;
    if (aEnd - a != bEnd - b) return aEnd - a < bEnd - b ? -1 : 1;
    for (; a < aEnd; a++, b++)
        if (*a != *b) return *a < *b ? -1 : 1;
    return 0;
}

int compareNumericVersions(const char* a, const char* b) {
    a = firstElement(a);
    b = firstElement(b);
    for (;;) {
        // A missing element counts as smaller: 17 ranks below 17.0.0.
        if (!isDigit(*a) || !isDigit(*b)) return isDigit(*a) - isDigit(*b);
        const char* aEnd = digitsEnd(a);
        const char* bEnd = digitsEnd(b);
        int order = compareElements(a, aEnd, b, bEnd);
        if (order) return order;
        a = nextElement(aEnd);
        b = nextElement(bEnd);
    }
}

int compareVersions(const char* a, const char* b, int numeric) {
    int order = numeric ? compareNumericVersions(a, b) : textCompare(a, b);
    return order < 0 ? -1 : order > 0;
}
