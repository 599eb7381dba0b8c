// Fuzz target: the options-file filter over fuzzed file contents, texts before it and
// buffer capacities.
//
// Input fields: 0 control bytes: [0] capacity choice, [1] how many times the file content
// is repeated, [2] flags (1: no file, 2: the read fails, 4: the file cannot be opened);
// 1 the executable's path; 2 the text before (the JVM options); 3 the file's content.
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "fuzz_support.h"
#include "launch/state.h"
#include "launcher_world.h"
#include "simulator/fake.h"
#include "platform/platform.h"

using namespace fuzz;

namespace {

const int OptionsTextLimit = 31744;

// What the filter keeps of content, blanks aside: the text mode's bytes up to a Ctrl-Z,
// without comments, line ends and NUL bytes.
std::string keptWithoutBlanks(const std::string& content) {
    std::string kept;
    bool copying = true;
    for (char c : content) {
        if (c == '\x1a') break;
        if (c == '#') copying = false;
        else if (c == '\r' || c == '\n') copying = true;
        else if (copying && c != 0 && c != ' ') kept += c;
    }
    return kept;
}

std::string withoutBlanks(const std::string& text) {
    std::string result;
    for (char c : text)
        if (c != ' ') result += c;
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    placeExecutable(fields.at(1));
    unsigned flags = fields.byte(0, 2);
    std::string content = repeated(fields.at(3), fields.byte(0, 1));
    std::string exePath = state.exe.exePath;
    std::string optionsPath = exePath.substr(0, exePath.size() >= 3 ? exePath.size() - 3 : 0) + "pvx.ini";
    if (!(flags & 1)) fake::addFile(optionsPath, content);
    if (flags & 4) fake::setUnopenable(optionsPath, 32);
    // Whether the system would open it: a path that only its full form makes too long
    // (relative to the current directory) cannot be, and that is the fake's to say.
    int probe = optionsPath.size() < 260 ? openTextFile(optionsPath.c_str()) : -1;
    if (probe >= 0) closeFile(probe);
    bool readable = !(flags & 2) && probe >= 0;
    if (flags & 2) fake::failCall(fake::Call::ReadTextFile, 1, 5);

    const int capacities[] = {1, 2, 3, 8, 64, 260, 1024, 31744, 31745, 31746, 31747, 32768, 40000};
    int capacity = capacities[fields.byte(0, 0) % (sizeof capacities / sizeof capacities[0])];
    std::vector<char> text = guardedBuffer(capacity);
    std::string before = cText(fields.at(2)).substr(0, (size_t)capacity - 1);
    std::memcpy(text.data(), before.data(), before.size());
    text[before.size()] = 0;

    readOptionsFile(state.exe.exePath, text.data(), capacity);

    FUZZ_CHECK(terminatedWithin(text.data(), (size_t)capacity), "capacity %d: text not terminated", capacity);
    std::string result(text.data());
    FUZZ_CHECK(result.compare(0, before.size(), before) == 0, "the text before was changed: \"%s\"",
               shown(result).c_str());
    std::string added = result.substr(before.size());
    int start = (int)before.size();
    int end = std::min(capacity - 2, OptionsTextLimit);
    int count = end - start;
    FUZZ_CHECK((int)result.size() <= std::max(start, end) + 1, "capacity %d: %zu characters after the read",
               capacity, result.size());
    FUZZ_CHECK(added.find_first_of(std::string("\r\n#\0", 4)) == std::string::npos,
               "a line end, comment or NUL came through: \"%s\"", shown(added).c_str());
    if (!readable || count <= 0) {
        FUZZ_CHECK(added.empty(), "nothing to read, yet \"%s\" was added", shown(added).c_str());
    } else {
        std::string kept = keptWithoutBlanks(content);
        std::string got = withoutBlanks(added);
        FUZZ_CHECK(kept.compare(0, got.size(), got) == 0 && got.size() <= kept.size(),
                   "added \"%s\", not a beginning of the file's options \"%s\"", shown(got).c_str(),
                   shown(kept).c_str());
        size_t raw = content.find('\x1a');
        if (raw == std::string::npos) raw = content.size();
        if (raw <= (size_t)count)
            FUZZ_CHECK(got == kept, "the whole file fits, yet \"%s\" was added for \"%s\"", shown(got).c_str(),
                       shown(kept).c_str());
        if (raw > 0 && !result.empty())
            FUZZ_CHECK(result.back() == ' ', "a read of %zu bytes ends without its blank: \"%s\"", raw,
                       shown(result).c_str());
    }
    checkCleanWorld();
    return 0;
}
