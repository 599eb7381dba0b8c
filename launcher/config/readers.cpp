// The configuration readers: the only way any step obtains a configured value. Values
// are read straight from the executable's resources at the moment they are needed.
#include "config/config.h"
#include "config/limits.h"
#include "common/text.h"
#include "launch/state.h"
#include "diag/diag.h"

// Copies the text of a present resource, up to its first NUL byte and never beyond its
// data or the destination; 0 (buffer untouched) when absent or unreadable.
int readConfigString(ConfigId id, char* buffer, int capacity) {
    const unsigned char* data = nullptr;
    unsigned size = 0;
    int found = resourceBytes(state.exe.moduleHandle, ResourceTypeData, (unsigned)id, &data, &size);
    if (found == 0) {
        setLastError(ErrorSuccess);  // a value merely not configured is no system error
        return 0;
    }
    if (found < 0 || capacity <= 0) return 0;
    int n = 0;
    while ((unsigned)n < size && n < capacity - 1 && data[n]) {
        buffer[n] = (char)data[n];
        n++;
    }
    if ((unsigned)n < size) n = textCharacterCut(buffer, n, (char)data[n]);
    buffer[n] = 0;
    return 1;
}

// Flags and numbers go through one scratch buffer: at most NumberLength characters count.
int readConfigBool(ConfigId id) {
    char scratch[NumberLength + 1];
    zeroFill(scratch, sizeof scratch);
    readConfigString(id, scratch, sizeof scratch);
    return textEqual(scratch, "true");
}

int readConfigInt(ConfigId id) {
    char scratch[NumberLength + 1];
    zeroFill(scratch, sizeof scratch);
    readConfigString(id, scratch, sizeof scratch);
    return parseDecimal(scratch);
}

int failMissingValue(ConfigId id) {
    unsigned code = lastError();
    if (code == ErrorSuccess) return failWithoutCall(code);
    char number[12];
    number[0] = 0;
    textAppendInt(number, sizeof number, id);
    return fail(code, "ResourceBytes", number);
}
