// The one table of text-mode reads (openTextFile, readTextFile), held against both sides of
// the seam: the Windows layer under Wine, where the platform smoke test also compares each
// row with the C run-time library's text mode the layer replaced, and the simulator, in
// tests/unit/fake_test.cpp. Plain data, for the smoke test's MinGW build as for the host.
//
// What the text mode does: CR LF becomes LF, a lone CR stays; a CR at the end of the
// bytes a read takes looks at the next byte, and before an LF it is dropped and the LF is
// left for the next read, unless nothing was kept yet; a Ctrl+Z ends the file (the rest
// is never read).
#pragma once

// A text literal as its bytes and their count, NUL bytes inside it included.
#define TEXT_MODE_BYTES(literal) literal, static_cast<int>(sizeof literal - 1)

struct TextModeRead {
    const char* name;
    const char* bytes;  // the file's bytes
    int length;
    unsigned count;     // what the first read asks for
    const char* first;  // what the first read gives
    int firstLength;
    const char* rest;   // what one more read of up to 64 bytes gives
    int restLength;
};

static const TextModeRead textModeReads[] = {
    {"CR LF pairs", TEXT_MODE_BYTES("a\r\nb\r\n"), 32, TEXT_MODE_BYTES("a\nb\n"), TEXT_MODE_BYTES("")},
    {"CR LF pairs, all asked for", TEXT_MODE_BYTES("a\r\nb\r\n"), 64, TEXT_MODE_BYTES("a\nb\n"),
     TEXT_MODE_BYTES("")},
    {"the pair counts as two raw bytes", TEXT_MODE_BYTES("a\r\nb"), 3, TEXT_MODE_BYTES("a\n"),
     TEXT_MODE_BYTES("b")},
    {"a lone CR", TEXT_MODE_BYTES("a\rb"), 32, TEXT_MODE_BYTES("a\rb"), TEXT_MODE_BYTES("")},
    {"a lone CR before an LF of its own line", TEXT_MODE_BYTES("a\rb\n"), 64, TEXT_MODE_BYTES("a\rb\n"),
     TEXT_MODE_BYTES("")},
    {"a CR at the end of the file", TEXT_MODE_BYTES("a\r"), 32, TEXT_MODE_BYTES("a\r"), TEXT_MODE_BYTES("")},
    {"CR CR LF", TEXT_MODE_BYTES("a\r\r\nb"), 32, TEXT_MODE_BYTES("a\r\nb"), TEXT_MODE_BYTES("")},
    {"Ctrl Z ends the file", TEXT_MODE_BYTES("a\x1a" "b"), 32, TEXT_MODE_BYTES("a"), TEXT_MODE_BYTES("")},
    {"Ctrl Z ends the file, all asked for", TEXT_MODE_BYTES("ab\x1a" "cd"), 64, TEXT_MODE_BYTES("ab"),
     TEXT_MODE_BYTES("")},
    {"Ctrl Z first", TEXT_MODE_BYTES("\x1a" "abc"), 32, TEXT_MODE_BYTES(""), TEXT_MODE_BYTES("")},
    {"Ctrl Z after a CR", TEXT_MODE_BYTES("a\r\x1a" "b"), 32, TEXT_MODE_BYTES("a\r"), TEXT_MODE_BYTES("")},
    {"Ctrl Z before a CR LF", TEXT_MODE_BYTES("a\n\x1a\r\nb"), 32, TEXT_MODE_BYTES("a\n"),
     TEXT_MODE_BYTES("")},
    {"a NUL byte stays", TEXT_MODE_BYTES("a\0b\x1a" "c"), 32, TEXT_MODE_BYTES("a\0b"), TEXT_MODE_BYTES("")},
    {"a CR at the end of the read, before an LF", TEXT_MODE_BYTES("ab\r\ncd"), 3, TEXT_MODE_BYTES("ab"),
     TEXT_MODE_BYTES("\ncd")},
    {"a CR at the end of the read, before an LF and one more", TEXT_MODE_BYTES("ab\r\nc"), 3,
     TEXT_MODE_BYTES("ab"), TEXT_MODE_BYTES("\nc")},
    {"the whole pair in the read", TEXT_MODE_BYTES("ab\r\ncd"), 4, TEXT_MODE_BYTES("ab\n"),
     TEXT_MODE_BYTES("cd")},
    {"a CR at the end of the read, before another byte", TEXT_MODE_BYTES("ab\rxcd"), 3,
     TEXT_MODE_BYTES("ab\r"), TEXT_MODE_BYTES("xcd")},
    {"a CR at the end of the read, before the next line", TEXT_MODE_BYTES("ab\rc"), 3,
     TEXT_MODE_BYTES("ab\r"), TEXT_MODE_BYTES("c")},
    {"a CR LF read one byte, nothing kept yet", TEXT_MODE_BYTES("\r\ncd"), 1, TEXT_MODE_BYTES("\n"),
     TEXT_MODE_BYTES("cd")},
    {"a CR LF read one byte, before one more", TEXT_MODE_BYTES("\r\nc"), 1, TEXT_MODE_BYTES("\n"),
     TEXT_MODE_BYTES("c")},
    {"a CR LF read two bytes", TEXT_MODE_BYTES("\r\ncd"), 2, TEXT_MODE_BYTES("\n"), TEXT_MODE_BYTES("cd")},
    {"a CR at the end of the read and of the file", TEXT_MODE_BYTES("ab\r"), 3, TEXT_MODE_BYTES("ab\r"),
     TEXT_MODE_BYTES("")},
    {"Ctrl Z inside the read", TEXT_MODE_BYTES("a\x1a\r\n"), 2, TEXT_MODE_BYTES("a"), TEXT_MODE_BYTES("")},
    {"Ctrl Z after a CR at the end of the read", TEXT_MODE_BYTES("ab\r\x1a"), 3, TEXT_MODE_BYTES("ab\r"),
     TEXT_MODE_BYTES("")},
    {"a read shorter than the file", TEXT_MODE_BYTES("abcdef"), 4, TEXT_MODE_BYTES("abcd"),
     TEXT_MODE_BYTES("ef")},
    {"an empty file", TEXT_MODE_BYTES(""), 32, TEXT_MODE_BYTES(""), TEXT_MODE_BYTES("")},
    {"an empty file, all asked for", TEXT_MODE_BYTES(""), 64, TEXT_MODE_BYTES(""), TEXT_MODE_BYTES("")},
};
