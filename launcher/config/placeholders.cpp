// Placeholder expansion (stand-in until expansion is built: texts are taken as they are).
#include "config/config.h"
#include "common/text.h"

int expandPlaceholders(char* dst, int capacity, const char* src, const char*, int) {
    textAppend(dst, capacity, src);
    return 1;
}
