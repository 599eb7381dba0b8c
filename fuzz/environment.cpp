// Fuzz target: the split of EnvironmentAssignments into NAME=VALUE entries and their
// expansion, over fuzzed resource bytes (with or without a terminator) and environments.
//
// Input fields: 0 control bytes: [0] flags (1: debug log, 2: add the terminator),
// [1] how many times the assignments are repeated; 1 the EnvironmentAssignments bytes;
// 2 the environment before ("NAME=VALUE" lines); 3 the executable's path.
#include <string>
#include <vector>

#include "config/config.h"
#include "fuzz_support.h"
#include "launch/launch.h"
#include "launch/state.h"
#include "launcher_world.h"
#include "simulator/fake.h"
#include "platform/platform.h"

using namespace fuzz;

namespace {

// The entries as the rule splits the value the reader takes into 32768 bytes: at tabs,
// each with an "=" one assignment, named by what comes before its first "=".
std::vector<std::pair<std::string, std::string>> splitEntries(const std::string& value) {
    std::vector<std::pair<std::string, std::string>> entries;
    size_t start = 0;
    while (start < value.size()) {
        size_t tab = value.find('\t', start);
        std::string entry = value.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        size_t equals = entry.find('=');
        if (equals != std::string::npos) entries.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return entries;
}

void prepare(const Fields& fields) {
    freshWorld();
    placeExecutable(fields.at(3));
    setEnvironmentBlock(fields.at(2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    unsigned flags = fields.byte(0, 0);
    std::string bytes = repeated(fields.at(1), fields.byte(0, 1));
    if (flags & 2) bytes += '\0';
    bool configured = fields.has(1);
    std::string value = configured ? cText(bytes).substr(0, 32767) : "";
    std::vector<std::pair<std::string, std::string>> entries = splitEntries(value);

    // What should be set, entry after entry: the value expanded where the earlier entries
    // are in place already (the expansion is the placeholder target's to check), and set
    // only when the system can hold it intact, at most 32766 characters.
    prepare(fields);
    std::vector<std::string> expected;
    std::vector<char> expansion(32768);
    for (const auto& [name, text] : entries) {
        expansion[0] = 0;
        expandPlaceholders(expansion.data(), (int)expansion.size(), text.c_str(), expansionContext());
        std::string expanded = expansion.data();
        if (text.find('%') == std::string::npos)
            FUZZ_CHECK(expanded == text, "\"%s\" expands to \"%s\"", shown(text).c_str(), shown(expanded).c_str());
        if (expanded.size() > 32766) continue;
        expected.push_back(name + "=" + expanded);
        setEnvironmentVariable(name.c_str(), expanded.c_str());
    }

    prepare(fields);
    if (flags & 1) openDebugLog();
    if (configured) fake::setResource(ResourceTypeData, EnvironmentAssignments, bytes);
    applyEnvironmentAssignments();

    std::vector<std::string> events = fake::eventsWithPrefix("setenv:");
    FUZZ_CHECK(events.size() == expected.size(), "%zu variables to set from \"%s\", %zu set", expected.size(),
               shown(value).c_str(), events.size());
    for (size_t i = 0; i < events.size(); i++)
        FUZZ_CHECK(events[i].substr(7) == expected[i], "assignment %zu is \"%s\", expected \"%s\"", i,
                   shown(events[i].substr(7)).c_str(), shown(expected[i]).c_str());
    checkStateTexts();
    checkCleanWorld();
    return 0;
}
