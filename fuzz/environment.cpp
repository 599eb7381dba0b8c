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
#include "launch/state.h"
#include "launcher_world.h"
#include "platform/fake.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    placeExecutable(fields.at(3));
    unsigned flags = fields.byte(0, 0);
    if (flags & 1) openDebugLog();
    setEnvironmentBlock(fields.at(2));
    std::string bytes = repeated(fields.at(1), fields.byte(0, 1));
    if (flags & 2) bytes += '\0';
    bool configured = fields.has(1);
    if (configured) fake::setResource(ResourceTypeData, EnvironmentAssignments, bytes);

    applyEnvironmentAssignments();

    // The value as the reader takes it into 32768 bytes, split at tabs.
    std::string value = configured ? cText(bytes).substr(0, 32767) : "";
    std::vector<std::pair<std::string, std::string>> expected;
    size_t start = 0;
    while (start < value.size()) {
        size_t tab = value.find('\t', start);
        std::string entry = value.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        size_t equals = entry.find('=');
        if (equals != std::string::npos) expected.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    std::vector<std::string> events = fake::eventsWithPrefix("setenv:");
    FUZZ_CHECK(events.size() == expected.size(), "%zu entries in \"%s\", %zu variables set", expected.size(),
               shown(value).c_str(), events.size());
    for (size_t i = 0; i < events.size(); i++) {
        std::string assignment = events[i].substr(7);
        size_t equals = assignment.find('=');
        std::string name = assignment.substr(0, equals), set = assignment.substr(equals + 1);
        FUZZ_CHECK(name == expected[i].first, "entry %zu sets \"%s\", expected \"%s\"", i, shown(name).c_str(),
                   shown(expected[i].first).c_str());
        FUZZ_CHECK(set.size() < 32768, "entry %zu sets a value of %zu characters", i, set.size());
        if (expected[i].second.find('%') == std::string::npos)
            FUZZ_CHECK(set == expected[i].second, "entry %zu sets \"%s\", expected \"%s\"", i, shown(set).c_str(),
                       shown(expected[i].second).c_str());
    }
    checkStateTexts();
    checkCleanWorld();
    return 0;
}
