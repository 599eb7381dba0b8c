// Splitting an argument text into the runtime's argument vector, without the heap.
#include "cmdline/split.h"

static int isBlank(char c) { return c == ' ' || c == '\t'; }

// One argument from at (which is no blank and not the end) into out, up to limit; answers
// where the text goes on, and sets *fits to 0 when the argument did not fit.
static const char* takeArgument(const char* at, char* out, const char* limit, char** end, int* fits) {
    int quoted = 0;
    while (*at && (quoted || !isBlank(*at))) {
        int backslashes = 0;
        while (*at == '\\') {
            backslashes++;
            at++;
        }
        int kept = *at == '"' ? backslashes / 2 : backslashes;
        for (; kept > 0; kept--)
            if (out < limit) *out++ = '\\'; else *fits = 0;
        if (*at == '"') {
            char literal = 0;
            if (backslashes % 2) {
                literal = '"';
                at++;
            } else if (quoted && at[1] == '"') {
                literal = '"';
                at += 2;
            } else {
                quoted = !quoted;
                at++;
            }
            if (literal) {
                if (out < limit) *out++ = literal; else *fits = 0;
            }
        } else if (*at && (quoted || !isBlank(*at))) {
            if (out < limit) *out++ = *at; else *fits = 0;
            at++;
        }
    }
    *end = out;
    return at;
}

int splitArguments(const char* text, char* buffer, int capacity, const char** argv, int argvCapacity,
                   int* count) {
    if (argvCapacity < 1 || *count >= argvCapacity) return 0;
    argv[*count] = nullptr;
    char* next = buffer;
    const char* limit = buffer + capacity;
    for (;;) {
        while (isBlank(*text)) text++;
        if (!*text) return 1;
        // Room for the pointer and the null behind it, and for the terminator.
        if (*count + 1 >= argvCapacity || next >= limit) return 0;
        char* end = nullptr;
        int fits = 1;
        text = takeArgument(text, next, limit - 1, &end, &fits);
        if (!fits) return 0;
        *end = 0;
        argv[(*count)++] = next;
        argv[*count] = nullptr;
        next = end + 1;
    }
}
