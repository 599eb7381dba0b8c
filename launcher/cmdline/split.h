// The runtime's reading of an argument text: the arguments that its own launcher takes
// from a command line, written into fixed buffers.
#pragma once

// Splits text into arguments behind the *count already in argv, as the runtime's launcher
// splits its command line behind the program name: blanks and tabs outside a quoted part
// separate arguments; 2n backslashes before a quote give n backslashes and the quote opens
// or closes a quoted part, 2n + 1 give n and a literal quote; inside a quoted part two
// quotes give one and the part goes on; other backslashes stay as they are.
// Each argument goes into buffer (capacity bytes) with its terminator, and argv
// (argvCapacity pointers) gets a null behind the last one. 1 when every argument fit; 0
// when not, with the arguments that fit whole in argv, still ended by a null.
// A text that fits capacity bytes always fits buffer too, and needs at most
// capacity / 2 + 1 pointers (one argument of one character and a blank each).
int splitArguments(const char* text, char* buffer, int capacity, const char** argv, int argvCapacity,
                   int* count);
