// Bounded text helpers: the family through which the launcher copies and joins its 8-bit
// texts into buffers. (Steps that filter or split a text in place, and the configuration
// reader's copy of resource bytes, index their one buffer directly.) Each writer takes the
// destination and its capacity in bytes, never writes past it, always leaves it
// terminated, and answers 0 when it had to cut.
#pragma once

// The texts' encoding, decided once per launch from the configuration. When the texts are
// UTF-8, every cut falls on a character boundary: a character that does not fit whole is
// left out whole, so a cut text may keep up to three bytes less than its capacity allows.
// Capacities stay counted in bytes. Off (the 8-bit code pages, where a byte is a
// character) at the start.
void setTextsAreUtf8(int on);
int textsAreUtf8();
// Where a text cut after its first length bytes really ends: length itself, or, when the
// texts are UTF-8 and next (the first byte left out) continues a character begun within
// the kept bytes, the start of that character.
int textCharacterCut(const char* text, int length, char next);
// The length of the first length bytes of text without a character they end inside, for
// a text cut where the byte behind it is unknown (a bounded read); length itself when
// the texts are not UTF-8.
int textCompleteLength(const char* text, int length);

int textLength(const char* text);
// Copies source into destination; cut to capacity - 1 characters when it does not fit.
int textCopy(char* destination, int capacity, const char* source);
// Appends source behind the text in destination; cut when it does not fit.
int textAppend(char* destination, int capacity, const char* source);
// Appends at most count characters of source (fewer when source ends first).
int textAppendPart(char* destination, int capacity, const char* source, int count);
int textAppendChar(char* destination, int capacity, char character);
// Appends value in decimal, with a minus sign when negative.
int textAppendInt(char* destination, int capacity, long long value);
// n divided by d (not 0), long-hand, with the remainder in *rest unless rest is null: the
// 32-bit build then carries none of the compiler's 64-bit division routines, which take a
// kilobyte and a section of their own.
unsigned long long divideLong(unsigned long long n, unsigned d, unsigned* rest);
// The one path-join rule: a backslash unless the text already ends in one (an empty
// text counts as not ending in one), then the part.
int appendPathComponent(char* destination, int capacity, const char* part);
// Ends a quoted argument by the system's argument rules: the backslashes at the end of the
// text are doubled, then the closing quote goes on, so that "conf\" reads as conf\ and not
// as a literal quote. All of it or nothing: 0 when it does not fit.
int textAppendClosingQuote(char* destination, int capacity);

// A text that grows at its end: appending through it does not measure the text again, so
// building a long text from many pieces costs its length, not the square of it. Appends
// follow the same rules as textAppendPart; the text stays terminated after each one.
struct TextEnd {
    char* text;
    int capacity;
    int length;
    int cut;  // the text was found unterminated, or a piece did not fit: it takes no more
};
TextEnd textEndOf(char* text, int capacity);
int textEndAppendPart(TextEnd* end, const char* source, int count);
int textEndAppend(TextEnd* end, const char* source);

// The first occurrence of needle in text (case-sensitive), or null.
const char* textFind(const char* text, const char* needle);
const char* textFindChar(const char* text, char character);
const char* textFindLastChar(const char* text, char character);
int textEqual(const char* a, const char* b);
int textStartsWith(const char* text, const char* prefix);
// Byte-by-byte comparison as unsigned characters; a prefix sorts first.
int textCompare(const char* a, const char* b);
// The last character, or 0 for an empty text.
char textLastChar(const char* text);
void zeroFill(void* buffer, int size);
void copyBytes(void* destination, const void* source, int count);
// The atoi rules: leading white space, one optional sign, digits up to the first other
// character. Values beyond the signed 32-bit range are held at its ends.
int parseDecimal(const char* text);
