// Heap sizing: the -Xms and -Xmx options, each the larger of a fixed size in MiB and a
// share of the physical memory that is free at launch.
#include "cmdline/cmdline.h"
#include "platform/platform.h"
#include "common/text.h"
#include "diag/diag.h"

// Per cent, and bytes per MiB.
static const unsigned PercentOfMebibyte = 100u * 1048576u;
// Just past the 32-bit range: a share this large is held at the range's end.
static const unsigned long long BeyondIntRange = 2147483648ull;

// The share in whole MiB, truncated toward zero. The 32-bit launcher sees at most
// 2^32 - 1 free bytes, the 64-bit one any 64-bit count, whose product with a percentage
// would not fit 64 bits: the share is formed from the whole hundreds of MiB and the rest
// apart, which gives the same quotient. One that leaves the 32-bit range, from a large
// memory or a percentage far above 100, is held at the range's end rather than wrapped,
// which could turn a huge share into a small or negative one.
static int heapShare(unsigned long long freeBytes, int percent) {
    unsigned factor = percent < 0 ? 0u - (unsigned)percent : (unsigned)percent;
    unsigned rest = 0;
    unsigned long long whole = divideLong(freeBytes, PercentOfMebibyte, &rest);
    unsigned long long share = BeyondIntRange;
    if (factor == 0 || whole <= divideLong(BeyondIntRange, factor, nullptr))  // rest times factor stays below 2^58
        share = whole * factor + divideLong((unsigned long long)rest * factor, PercentOfMebibyte, nullptr);
    if (share > BeyondIntRange) share = BeyondIntRange;
    if (percent < 0) return share >= BeyondIntRange ? -2147483647 - 1 : -(int)share;
    return share >= BeyondIntRange ? 2147483647 : (int)share;
}

// Free memory in whole MiB for the log line, held to the 32-bit range.
static int freeMebibytes(unsigned long long freeBytes) {
    unsigned long long mib = freeBytes >> 20;
    return mib > 2147483647ull ? 2147483647 : (int)mib;
}

void addHeapOption(char* args, int capacity, ConfigId mbId, ConfigId percentId,
                   unsigned long long freeBytes, const char* option) {
    int mb = readConfigInt(mbId);
    int percent = readConfigInt(percentId);
    int share = heapShare(freeBytes, percent);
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
            freeMebibytes(freeBytes), size);
    textAppend(args, capacity, text);
}

void addHeapOptions(char* args, int capacity) {
    unsigned long long freeBytes = availablePhysicalMemory();  // one sample for both options
    addHeapOption(args, capacity, InitialHeapMb, InitialHeapPercent, freeBytes, "-Xms");
    addHeapOption(args, capacity, MaxHeapMb, MaxHeapPercent, freeBytes, "-Xmx");
}
