// Fuzz target: the three configuration readers over arbitrary resource bytes (data
// without a terminator included) into buffers of many capacities.
//
// Input: field 0 holds control bytes: [0] the index of a resource that exists but cannot
// be loaded (none when past the last), [1] how many times the resource chosen by [2] is
// repeated. Fields 1, 2, ... are the bytes of the resources, in configuration id order;
// ids past the last field are absent.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "fuzz_support.h"
#include "launch/state.h"
#include "launcher_world.h"
#include "simulator/fake.h"

using namespace fuzz;

namespace {

const unsigned LoadError = 1812;  // ERROR_RESOURCE_DATA_NOT_FOUND

struct Resource {
    bool present = false;
    bool unloadable = false;
    std::string bytes;
};

// The text a reader with this capacity takes from the data: up to the first NUL, the
// end of the data, or capacity - 1 bytes, whichever comes first.
std::string expectedText(const std::string& bytes, int capacity) {
    std::string text = cText(bytes);
    if (text.size() > (size_t)(capacity - 1)) text.resize((size_t)(capacity - 1));
    return text;
}

// atoi over the reader's 19 characters, held at the 32-bit range's ends, by the C library.
int expectedNumber(const std::string& text) {
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

void checkString(ConfigId id, const Resource& resource, int capacity) {
    std::vector<char> buffer = guardedBuffer(capacity);
    fake::setLastErrorCode(12345);
    int result = readConfigString(id, buffer.data(), capacity);
    if (!resource.present) {
        FUZZ_CHECK(result == 0 && untouched(buffer), "absent id %d, capacity %d: result %d", id, capacity, result);
        FUZZ_CHECK(fake::lastErrorCode() == 0, "absent id %d leaves error %u", id, fake::lastErrorCode());
        return;
    }
    if (resource.unloadable || capacity <= 0) {
        FUZZ_CHECK(result == 0 && untouched(buffer), "id %d (unloadable %d), capacity %d: result %d", id,
                   resource.unloadable, capacity, result);
        if (resource.unloadable)
            FUZZ_CHECK(fake::lastErrorCode() == LoadError, "unloadable id %d leaves error %u", id,
                       fake::lastErrorCode());
        return;
    }
    FUZZ_CHECK(result == 1, "id %d, capacity %d: result %d", id, capacity, result);
    std::string expected = expectedText(resource.bytes, capacity);
    size_t n = expected.size();
    FUZZ_CHECK(std::memcmp(buffer.data(), expected.data(), n) == 0 && buffer[n] == 0,
               "id %d, capacity %d: read \"%s\", expected \"%s\"", id, capacity,
               shown(std::string(buffer.data(), strnlen(buffer.data(), buffer.size()))).c_str(),
               shown(expected).c_str());
    std::vector<char> behind(buffer.begin() + (long)n + 1, buffer.end());
    FUZZ_CHECK(untouched(behind), "id %d, capacity %d: bytes behind the text written", id, capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    placeExecutable("");

    std::vector<Resource> resources((size_t)configIdCount);
    unsigned unloadable = fields.byte(0, 0);
    unsigned stretch = fields.byte(0, 1);
    unsigned stretched = fields.byte(0, 2);
    for (int i = 0; i < configIdCount && fields.has((size_t)i + 1); i++) {
        Resource& resource = resources[(size_t)i];
        resource.present = true;
        resource.bytes = fields.at((size_t)i + 1);
        if ((unsigned)i == stretched % (unsigned)configIdCount) resource.bytes = repeated(resource.bytes, stretch);
        fake::setResource(ResourceTypeData, allConfigIds[i], resource.bytes);
        if ((unsigned)i == unloadable) {
            resource.unloadable = true;
            fake::setResourceUnloadable(ResourceTypeData, allConfigIds[i], LoadError);
        }
    }

    for (int i = 0; i < configIdCount; i++) {
        ConfigId id = allConfigIds[i];
        const Resource& resource = resources[(size_t)i];
        int n = (int)resource.bytes.size();
        const int capacities[] = {n - 1, n, n + 1, n + 2, 1, 2, 20, 128, 260, 1024, 32768, -1, 0, 3, 19, 21, 129};
        // An absent value is checked with a few capacities only: it takes nothing from any.
        int tried = resource.present ? (int)(sizeof capacities / sizeof capacities[0]) : 6;
        for (int k = 0; k < tried; k++) checkString(id, resource, capacities[k]);

        bool readable = resource.present && !resource.unloadable;
        std::string flagText = readable ? expectedText(resource.bytes, 20) : "";
        int flag = readConfigBool(id);
        FUZZ_CHECK(flag == (flagText == "true"), "readConfigBool(%d) of \"%s\" answers %d", id,
                   shown(resource.bytes).c_str(), flag);
        int number = readConfigInt(id);
        int expected = readable ? expectedNumber(flagText) : 0;
        FUZZ_CHECK(number == expected, "readConfigInt(%d) of \"%s\" answers %d, expected %d", id,
                   shown(resource.bytes).c_str(), number, expected);
    }
    checkCleanWorld();
    return 0;
}
