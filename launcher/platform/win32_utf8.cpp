// UTF-8 <-> UTF-16 in the caller's fixed buffers, for the seam functions that call the
// wide forms because an 8-bit form falls short when the texts are UTF-8.
#include "platform/win32.h"

int utf8ToWide(const char* text, wchar_t* wide, int capacity) {
    if (capacity <= 0) return 0;
    int written = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, capacity);
    if (written == 0) wide[0] = 0;
    return written;
}

// The next character of wide at *at (advanced past it), U+FFFD for an unpaired surrogate.
static unsigned nextCharacter(const wchar_t* wide, int wideLength, int* at) {
    unsigned unit = (unsigned short)wide[(*at)++];
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit <= 0xDBFF && *at < wideLength) {
        unsigned low = (unsigned short)wide[*at];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            (*at)++;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return 0xFFFD;
}

static int encodedLength(unsigned character) {
    return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

static int wideLengthOf(const wchar_t* wide, int wideLength) {
    if (wideLength >= 0) return wideLength;
    int n = 0;
    while (wide[n]) n++;
    return n;
}

int utf8LengthOfWide(const wchar_t* wide, int wideLength) {
    wideLength = wideLengthOf(wide, wideLength);
    int length = 0;
    for (int at = 0; at < wideLength;) length += encodedLength(nextCharacter(wide, wideLength, &at));
    return length;
}

int wideToUtf8(const wchar_t* wide, int wideLength, char* text, int capacity) {
    if (capacity <= 0) return 0;
    wideLength = wideLengthOf(wide, wideLength);
    int length = 0;
    for (int at = 0; at < wideLength;) {
        unsigned c = nextCharacter(wide, wideLength, &at);
        int size = encodedLength(c);
        if (length + size > capacity - 1) break;  // the whole character, or none of it
        if (size == 1) {
            text[length++] = (char)c;
        } else {
            int lead = size == 2 ? 0xC0 : size == 3 ? 0xE0 : 0xF0;
            text[length++] = (char)(lead | (c >> (6 * (size - 1))));
            for (int k = size - 2; k >= 0; k--) text[length++] = (char)(0x80 | ((c >> (6 * k)) & 0x3F));
        }
    }
    text[length] = 0;
    return length;
}
