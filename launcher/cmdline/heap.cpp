// Heap sizing: the -Xms and -Xmx options, each the larger of a fixed size in MiB and a
// share of the physical memory that is free at launch.
#include "cmdline/cmdline.h"
#include "platform/platform.h"
#include "common/text.h"
#include "diag/diag.h"

// Per cent, and bytes per MiB.
static const long long PercentOfMebibyte = 100ll * 1048576ll;

// The share in whole MiB, truncated toward zero. Free bytes (at most 2^32 - 1) times any
// 32-bit percentage stays inside signed 64 bits; the quotient of a percentage far above
// 100 can leave the 32-bit range, and is then held at the range's end rather than
// wrapped, which could turn a huge share into a small or negative one.
static int heapShare(unsigned freeBytes, int percent) {
    long long product = (long long)freeBytes * (long long)percent;
    long long share = product / PercentOfMebibyte;
    if (share > 2147483647ll) return 2147483647;
    if (share < -2147483647ll - 1) return -2147483647 - 1;
    return (int)share;
}

void addHeapOption(char* args, int capacity, ConfigId mbId, ConfigId percentId,
                   unsigned long freeBytes, const char* option) {
    int mb = readConfigInt(mbId);
    int percent = readConfigInt(percentId);
    unsigned free32 = (unsigned)freeBytes;  // the system reports a 32-bit count of bytes
    int share = heapShare(free32, percent);
    int size = mb >= share ? mb : share;
    if (size <= 0) return;
    // The option goes in whole or not at all: a cut size would ask for another heap.
    char text[48];
    text[0] = 0;
    if (!textAppend(text, sizeof text, option) || !textAppendInt(text, sizeof text, size) ||
        !textAppend(text, sizeof text, "m "))
        return;
    if (capacity <= 0 || textLength(args) + textLength(text) >= capacity) return;
    logLine("Heap %s:\t%d MB / %d%%, Free: %d MB, Heap size: %d MB\n", option, mb, percent,
            (int)(free32 >> 20), size);
    textAppend(args, capacity, text);
}

void addHeapOptions(char* args, int capacity) {
    unsigned long freeBytes = availablePhysicalMemory();  // one sample for both options
    addHeapOption(args, capacity, InitialHeapMb, InitialHeapPercent, freeBytes, "-Xms");
    addHeapOption(args, capacity, MaxHeapMb, MaxHeapPercent, freeBytes, "-Xmx");
}
