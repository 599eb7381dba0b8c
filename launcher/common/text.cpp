// Bounded text helpers; see text.h for the contract every function keeps.
#include "common/text.h"
#include "launch/state.h"

// The one setting of the text family: it belongs to the encoding of every text of the
// launch, not to any one buffer, so it lives in the launch state and starts over with it.
void setTextsAreUtf8(int on) { state.scratch.utf8Texts = on != 0; }
int textsAreUtf8() { return state.scratch.utf8Texts; }

// In UTF-8 the bytes 0x80 to 0xBF, whose top two bits are 10, only ever continue a character.
static int continuesCharacter(char byte) { return ((unsigned char)byte & 0xC0) == 0x80; }

// Walks back from the end to the last byte that is no continuation and compares the size it
// announces with the bytes present. For 61 E2 82 and length 3, E2 at index 1 announces three bytes
// but two are there, so the result is 1.
int textCompleteLength(const char* text, int length) {
    if (!state.scratch.utf8Texts) return length;
    // Three bytes back are enough: a lead byte four back has room for the longest sequence.
    for (int at = length - 1; at >= 0 && length - at <= 3; at--) {
        unsigned char byte = (unsigned char)text[at];
        if ((byte & 0xC0) == 0x80) continue;
        if (byte < 0xC0) return length;  // ASCII, or no sequence at all: nothing to drop
        int size = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return length - at < size ? at : length;
    }
    // Reached for an empty text or when the bytes looked at are all continuations, so no
    // unfinished character is found.
    return length;
}

int textCharacterCut(const char* text, int length, char next) {
    if (!state.scratch.utf8Texts || !continuesCharacter(next)) return length;
    // A character has at most three continuation bytes; its lead byte is 11xxxxxx. Bytes
    // that are no such sequence are left as they are: no cut can make them worse.
    int at = length;
    while (at > 0 && length - at < 3 && continuesCharacter(text[at - 1])) at--;
    // With E2 82 kept and AC as next, the walk stops behind E2 and the cut moves to 0, dropping
    // the whole character.
    if (at > 0 && ((unsigned char)text[at - 1] & 0xC0) == 0xC0) return at - 1;
    return length;
}

int textLength(const char* text) {
    int n = 0;
    while (text[n]) n++;
    return n;
}

TextEnd textEndOf(char* text, int capacity) {
    // Starts as cut, so that without any capacity later appends return before they touch the
    // buffer.
    TextEnd end = {text, capacity, 0, 1};
    if (capacity <= 0) return end;
    while (end.length < capacity && text[end.length]) end.length++;
    if (end.length == capacity) {
        // Unterminated: terminated at its end, and full.
        end.length = textCharacterCut(text, capacity - 1, text[capacity - 1]);
        text[end.length] = 0;
        return end;
    }
    end.cut = 0;
    return end;
}

// Relies on length staying below capacity while cut is 0, which leaves room for the terminator
// even when nothing is appended.
int textEndAppendPart(TextEnd* end, const char* source, int count) {
    if (end->cut) return 0;
    for (int i = 0; i < count && source[i]; i++) {
        if (end->length + 1 >= end->capacity) {
            end->cut = 1;
            // The cut can also take back bytes of an earlier append, when a character arrives in
            // several pieces.
            end->length = textCharacterCut(end->text, end->length, source[i]);
            break;
        }
        end->text[end->length++] = source[i];
    }
    end->text[end->length] = 0;
    return !end->cut;
}

int textEndAppend(TextEnd* end, const char* source) {
    // The count is the largest int, so in practice the end of source stops the copy.
    return textEndAppendPart(end, source, 0x7fffffff);
}

int textAppendPart(char* destination, int capacity, const char* source, int count) {
    TextEnd end = textEndOf(destination, capacity);
    return textEndAppendPart(&end, source, count);
}

int textAppend(char* destination, int capacity, const char* source) {
    return textAppendPart(destination, capacity, source, 0x7fffffff);
}

int textCopy(char* destination, int capacity, const char* source) {
    if (capacity <= 0) return 0;
    // Emptied first so that the append starts at index 0; a source that begins at destination
    // would be lost here.
    destination[0] = 0;
    return textAppend(destination, capacity, source);
}

int textAppendChar(char* destination, int capacity, char character) {
    char one[2] = {character, 0};
    return textAppend(destination, capacity, one);
}

// Binary long division, highest bit first. 13 by 5 takes the bits 1101: the remainder runs 1, 3, 6
// less 5 = 1, then 3, giving quotient 2 and rest 3.
unsigned long long divideLong(unsigned long long n, unsigned d, unsigned* rest) {
    unsigned long long quotient = 0, remainder = 0;
    for (int bit = 63; bit >= 0; bit--) {
        // The remainder is below d, a 32-bit value, before each shift, so it cannot overflow 64
        // bits.
        remainder = remainder << 1 | (n >> bit & 1);
        quotient <<= 1;
        if (remainder >= d) {
            remainder -= d;
            quotient |= 1;
        }
    }
    if (rest) *rest = (unsigned)remainder;
    return quotient;
}

int textAppendInt(char* destination, int capacity, long long value) {
    char digits[24];
    int n = 0;
    // Negated as unsigned, because the lowest long long has no positive counterpart in its own
    // type.
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value
                                             : (unsigned long long)value;
    // Runs at least once, so 0 gives "0". The digits come out lowest first and are reversed below.
    do {
        unsigned digit = 0;
        magnitude = divideLong(magnitude, 10, &digit);
        digits[n++] = (char)('0' + digit);
    } while (magnitude);
    char text[24];
    int at = 0;
    if (value < 0) text[at++] = '-';
    while (n) text[at++] = digits[--n];
    text[at] = 0;
    return textAppend(destination, capacity, text);
}

int textAppendClosingQuote(char* destination, int capacity) {
    TextEnd end = textEndOf(destination, capacity);
    if (end.cut) return 0;
    int length = end.length;
    int backslashes = 0;
    while (backslashes < length && destination[length - 1 - backslashes] == '\\') backslashes++;
    if (length + backslashes + 1 > capacity - 1) return 0;
    for (int i = 0; i < backslashes; i++) destination[length++] = '\\';
    destination[length++] = '"';
    destination[length] = 0;
    return 1;
}

char textLastChar(const char* text) {
    int n = textLength(text);
    return n ? text[n - 1] : 0;
}

int appendPathComponent(char* destination, int capacity, const char* part) {
    int ok = 1;
    if (textLastChar(destination) != '\\') ok = textAppendChar(destination, capacity, '\\');
    // An empty part appends successfully, so ok is what still reports a separator that did not
    // fit.
    return textAppend(destination, capacity, part) && ok;
}

const char* textFind(const char* text, const char* needle) {
    // Without this an empty needle would not be found in an empty text, as the loop never runs
    // there.
    if (!needle[0]) return text;
    for (; *text; text++) {
        int i = 0;
        while (needle[i] && text[i] == needle[i]) i++;
        if (!needle[i]) return text;
    }
    return 0;
}

const char* textFindChar(const char* text, char character) {
    for (; *text; text++)
        if (*text == character) return text;
    return 0;
}

const char* textFindLastChar(const char* text, char character) {
    const char* found = 0;
    for (; *text; text++)
        if (*text == character) found = text;
    return found;
}

int textCompare(const char* a, const char* b) {
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    // Testing x alone suffices: while the bytes are equal, both texts end together.
    while (*x && *x == *y) {
        x++;
        y++;
    }
    return (int)*x - (int)*y;
}

int textEqual(const char* a, const char* b) { return textCompare(a, b) == 0; }

int textStartsWith(const char* text, const char* prefix) {
    while (*prefix)
        if (*text++ != *prefix++) return 0;
    return 1;
}

void zeroFill(void* buffer, int size) {
    char* p = (char*)buffer;
    for (int i = 0; i < size; i++) p[i] = 0;
}

void copyBytes(void* destination, const void* source, int count) {
    char* d = (char*)destination;
    const char* s = (const char*)source;
    // Copies upwards, so overlapping ranges come out right only when destination lies below
    // source.
    for (int i = 0; i < count; i++) d[i] = s[i];
}

int parseDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
    int negative = 0;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (*text - '0');
        if (value > 2147483648ll) value = 2147483648ll;  // held at the range's end
    }
    if (negative) value = -value;
    // The limit above is one past the largest int so that -2147483648 stays exact; a positive
    // value held there drops to 2147483647 here.
    if (value > 2147483647ll) value = 2147483647ll;
    return (int)value;
}
