// Fuzz target: the command-line texts: the tail cut from the process command line, the
// recognition of the launcher's options in it, and the removal of every "--pvx-" option
// against the rule applied step by step.
//
// Input: the command line itself, up to its first NUL byte (at most 32767 characters).
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "fuzz_support.h"
#include "launch/launch.h"
#include "launcher_world.h"

using namespace fuzz;

namespace {

// After the program name, quoted or up to the first blank or tab, and the blanks and tabs
// that follow it.
size_t tailStart(const std::string& line) {
    size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        size_t quote = line.find('"', 1);
        at = quote == std::string::npos ? line.size() : quote + 1;
    } else {
        at = line.find_first_of(" \t");
        if (at == std::string::npos) at = line.size();
    }
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) at++;
    return at;
}

// Anywhere in the text, case-sensitive; "--pvx-no-splash" does not count where it begins
// "--pvx-no-splash-err".
bool optionGiven(const std::string& text, const std::string& option) {
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1))
        if (option != "--pvx-no-splash" || text.compare(at, 19, "--pvx-no-splash-err") != 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line = cText(std::string((const char*)data, size)).substr(0, 32767);
    // Exactly the text and its terminator, so that any access past them is caught.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);

    const char* tail = commandLineTail(buffer.data());
    size_t start = tailStart(line);
    FUZZ_CHECK(tail == buffer.data() + start, "the tail of \"%s\" starts at %td, expected %zu", shown(line).c_str(),
               tail - buffer.data(), start);
    std::string tailText = line.substr(start);
    for (const char* option : {"--pvx-debug", "--pvx-no-splash", "--pvx-no-splash-err", "--pvx-dont-wait",
                               "--pvx-default-proc"}) {
        int given = hasOption(tail, option);
        FUZZ_CHECK(given == (int)optionGiven(tailText, option), "hasOption(\"%s\", %s) answers %d",
                   shown(tailText).c_str(), option, given);
    }

    std::vector<char> text(tailText.begin(), tailText.end());
    text.push_back(0);
    stripLauncherOptions(text.data());
    FUZZ_CHECK(terminatedWithin(text.data(), text.size()), "the result is not terminated");
    std::string result(text.data());
    std::string expected = strippedByTheRule(tailText);
    FUZZ_CHECK(result == expected, "\"%s\" became \"%s\", the rule gives \"%s\"", shown(tailText).c_str(),
               shown(result).c_str(), shown(expected).c_str());
    return 0;
}
