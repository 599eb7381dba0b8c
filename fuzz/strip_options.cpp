// Fuzz target: removal of the launcher's "--pvx-" options from a text, against the rule
// applied step by step.
//
// Input: the text itself, up to its first NUL byte (at most 32767 characters).
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "fuzz_support.h"
#include "launcher_world.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = cText(std::string((const char*)data, size)).substr(0, 32767);
    // Exactly the text and its terminator, so that any access past them is caught.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    stripLauncherOptions(buffer.data());
    FUZZ_CHECK(terminatedWithin(buffer.data(), buffer.size()), "the result is not terminated");
    std::string result(buffer.data());
    std::string expected = strippedByTheRule(text);
    FUZZ_CHECK(result == expected, "\"%s\" became \"%s\", the rule gives \"%s\"", shown(text).c_str(),
               shown(result).c_str(), shown(expected).c_str());
    return 0;
}
