// Fuzz target: placeholder expansion with fuzzed text, environment, registry, directories
// and destination capacities, and the registry lookup over fuzzed data, unterminated
// strings included. The expansion is checked against a model written from its rules.
//
// Input fields: 0 control bytes: [0] capacity choice, [1] flags (1: WOW64, 2: debug log,
// 4: registry values only in the 64-bit view, 8: in both views, 16: a long current
// directory), [2] how many times the environment block is repeated; 1 the executable's
// path; 2 the text before the expansion; 3 the source text; 4 the environment ("NAME=VALUE"
// lines); 5 the starting directory (OLDPWD); 6, 7, ... registry values, each a root index
// byte, then the key path, a 0x1F byte, the value name, a 0x1F byte and the data.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "config/config.h"
#include "fuzz_support.h"
#include "launch/state.h"
#include "launcher_world.h"
#include "simulator/fake.h"

using namespace fuzz;

namespace {

struct RegistryValue {
    std::string path;  // root\key\value as a placeholder names it
    std::string data;
    bool clean;        // the lookup path names exactly this key and value
    bool reachable;    // the view the lookup reads holds it
};

// What the expansion should append: each piece whole or not at all, and the first piece
// that does not fit ends it with 0.
struct Model {
    int capacity;
    std::string text;
    bool fits(size_t length) const { return text.size() + length <= (size_t)capacity - 1; }
    bool append(const std::string& piece) {
        if (!fits(piece.size())) return false;
        text += piece;
        return true;
    }
};

int expandByModel(Model& model, const std::string& source) {
    size_t at = 0;
    while (at < source.size()) {
        size_t open = source.find('%', at);
        if (open == std::string::npos) return model.append(source.substr(at)) ? 1 : 0;
        size_t close = source.find('%', open + 1);
        if (close == std::string::npos) return 0;
        if (!model.append(source.substr(at, open - at))) return 0;
        std::string name = source.substr(open + 1, close - open - 1);
        at = close + 1;
        if (name.size() >= 260) continue;  // too long to be looked up: stands for nothing
        std::string exePath = state.exe.exePath;
        if (name == "EXEDIR") {
            if (!model.append(exePath.substr(0, std::min(exePath.size(), (size_t)state.exe.exeDirLength)))) return 0;
        } else if (name == "EXEFILE") {
            if (!model.append(exePath)) return 0;
        } else if (name == "PWD") {
            const std::string& directory = fake::currentDir();
            if (!directory.empty() && directory.size() < 260 && !model.append(directory)) return 0;
        } else if (name == "OLDPWD") {
            if (!model.append(state.child.oldWorkingDir)) return 0;
        } else if (name.compare(0, 4, "HKEY") == 0) {
            // The lookup is checked on its own below; here its answer is taken as given.
            char value[1024];
            if (lookupRegistryValue(name.c_str(), value, sizeof value, state.exe.isWow64) && !model.append(value)) return 0;
        } else if (!name.empty()) {
            auto variable = fake::env(name);
            if (variable && variable->size() < 32767 && !model.append(*variable)) return 0;
        }
    }
    return 1;
}

void checkExpansion(const std::string& before, const std::string& source, int capacity) {
    std::vector<char> dst = guardedBuffer(capacity);
    std::string prefix = before.substr(0, capacity > 0 ? (size_t)capacity - 1 : 0);
    if (capacity > 0) {
        std::memcpy(dst.data(), prefix.data(), prefix.size());
        dst[prefix.size()] = 0;
    }
    int result = expandPlaceholders(dst.data(), capacity, source.c_str(), expansionContext());
    if (capacity <= 0) {
        FUZZ_CHECK(result == 0 && untouched(dst), "capacity %d: result %d", capacity, result);
        return;
    }
    FUZZ_CHECK(terminatedWithin(dst.data(), (size_t)capacity), "capacity %d: result not terminated", capacity);
    std::string got(dst.data());
    for (size_t i = got.size() + 1; i < dst.size(); i++)
        if ((unsigned char)dst[i] != GuardByte && dst[i] != 0)
            FUZZ_CHECK(false, "capacity %d: byte %zu behind the text holds %02x", capacity, i, (unsigned char)dst[i]);
    Model model{capacity, prefix};
    int expected = expandByModel(model, source);
    FUZZ_CHECK(result == expected && got == model.text,
               "capacity %d, source \"%s\": result %d \"%s\", expected %d \"%s\"", capacity,
               shown(source).c_str(), result, shown(got).c_str(), expected, shown(model.text).c_str());
    size_t signs = std::count(source.begin(), source.end(), '%');
    FUZZ_CHECK(signs % 2 == 0 || result == 0, "a lone percent sign in \"%s\" answers 1", shown(source).c_str());

    // A path-valued text expands the same way, and is told apart when its leading
    // placeholders yield nothing and a backslash or slash follows them.
    std::vector<char> path = guardedBuffer(capacity);
    std::memcpy(path.data(), prefix.data(), prefix.size());
    path[prefix.size()] = 0;
    int used = (int)prefix.size();
    int rootOnlyByEmpty = -1;
    std::string text = cText(source);
    int pathResult = expandPathText(path.data(), capacity, &used, text.c_str(), (int)text.size(),
                                    expansionContext(), &rootOnlyByEmpty);
    FUZZ_CHECK(pathResult == result && std::string(path.data()) == got && used == (int)got.size(),
               "source \"%s\" as a path: result %d \"%s\", as a text %d \"%s\"", shown(source).c_str(),
               pathResult, shown(path.data()).c_str(), result, shown(got).c_str());
    size_t lead = 0;
    while (lead < text.size() && text[lead] == '%') {
        size_t close = text.find('%', lead + 1);
        if (close == std::string::npos) break;
        lead = close + 1;
    }
    Model leading{capacity, prefix};
    bool leadFits = expandByModel(leading, text.substr(0, lead)) == 1;
    bool expectedFlag = lead > 0 && leadFits && leading.text == prefix && lead < text.size() &&
                        (text[lead] == '\\' || text[lead] == '/');
    FUZZ_CHECK(rootOnlyByEmpty == (expectedFlag ? 1 : 0) || (!leadFits && rootOnlyByEmpty == 0),
               "source \"%s\": root only by empty placeholders %d, expected %d", shown(source).c_str(),
               rootOnlyByEmpty, expectedFlag ? 1 : 0);
}

void checkLookup(const RegistryValue& value, int capacity) {
    std::vector<char> dst = guardedBuffer(capacity);
    int result = lookupRegistryValue(value.path.c_str(), dst.data(), capacity, state.exe.isWow64);
    if (capacity <= 0 || !result) {
        bool zeroed = true;
        for (char c : dst) zeroed = zeroed && c == 0;
        FUZZ_CHECK(result == 0 && (untouched(dst) || zeroed), "lookup of \"%s\", capacity %d: left bytes behind",
                   shown(value.path).c_str(), capacity);
    }
    if (result) {
        FUZZ_CHECK(terminatedWithin(dst.data(), (size_t)capacity), "lookup of \"%s\", capacity %d: not terminated",
                   shown(value.path).c_str(), capacity);
    }
    if (!value.clean) return;
    // Data are a text when they carry a NUL, or leave room for one, within the buffer.
    bool text = value.data.size() <= (size_t)capacity &&
                (value.data.size() < (size_t)capacity || value.data.find('\0') != std::string::npos);
    int expected = value.reachable && capacity > 0 && text;
    FUZZ_CHECK(result == expected, "lookup of \"%s\" with %zu bytes of data, capacity %d: result %d, expected %d",
               shown(value.path).c_str(), value.data.size(), capacity, result, expected);
    if (result)
        FUZZ_CHECK(std::string(dst.data()) == cText(value.data), "lookup of \"%s\": \"%s\", expected \"%s\"",
                   shown(value.path).c_str(), shown(dst.data()).c_str(), shown(cText(value.data)).c_str());
}

bool cleanKeyPath(const std::string& key) {
    if (key.find('\0') != std::string::npos || key.size() >= 259) return false;
    if (key.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t end = key.find('\\', start);
        std::string part = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string normalizedKey(const std::string& key) {
    std::string result;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos) end = key.size();
        if (end > start) result += (result.empty() ? "" : "\\") + key.substr(start, end - start);
        start = end + 1;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    placeExecutable(fields.at(1));
    unsigned flags = fields.byte(0, 1);
    fake::setWow64(flags & 1);
    state.exe.isWow64 = flags & 1;
    state.exe.has64BitView = flags & 1;  // what detectWow64 leaves for a 32-bit launcher
    if (flags & 2) openDebugLog();
    if (flags & 16) fake::setCurrentDir("C:\\" + std::string(300, 'd'));
    setEnvironmentBlock(repeated(fields.at(4), fields.byte(0, 2)));
    textCopy(state.child.oldWorkingDir, sizeof state.child.oldWorkingDir, cText(fields.at(5)).c_str());

    fake::View view = (flags & 8) ? fake::BothViews : (flags & 4) ? fake::View64 : fake::View32;
    // Later values of the same key and name replace earlier ones, as in the fake.
    std::map<std::string, size_t> latest;
    std::vector<RegistryValue> values;
    for (size_t i = 6; i < fields.count(); i++) {
        const std::string& field = fields.at(i);
        RegistryRoot root;
        const char* rootName = registryRootName(fields.byte(i, 0), &root);
        std::string rest = field.size() > 1 ? field.substr(1) : "";
        size_t first = rest.find('\x1f');
        size_t second = first == std::string::npos ? std::string::npos : rest.find('\x1f', first + 1);
        if (second == std::string::npos) continue;
        std::string key = rest.substr(0, first), name = rest.substr(first + 1, second - first - 1);
        RegistryValue value;
        value.data = rest.substr(second + 1);
        fake::setRegistryValue(root, key, name, value.data, view);
        value.path = std::string(rootName) + "\\" + (key.empty() ? "" : key + "\\") + name;
        value.clean = cleanKeyPath(key) && name.find('\\') == std::string::npos &&
                      name.find('\0') == std::string::npos;
        // Without WOW64 there is one view, and keys only in the 64-bit one are out of reach.
        // Under WOW64 the 64-bit view is read whenever the key opens there, and a root
        // always does: a value written only to the default view's root is out of reach.
        bool wow64 = state.exe.has64BitView;
        value.reachable = view == fake::BothViews || (view == fake::View64 && wow64) ||
                          (view == fake::View32 && !(wow64 && normalizedKey(key).empty()));
        // The fake skips empty components when it is scripted, so "A\\\\B" writes to "A\\B".
        std::string identity = upperAscii(std::string(rootName) + "\\" + normalizedKey(key) + "\\" + name);
        auto found = latest.find(identity);
        if (found != latest.end()) values[found->second].clean = false;
        latest[identity] = values.size();
        values.push_back(value);
    }
    for (const RegistryValue& value : values) {
        int n = (int)value.data.size();
        for (int capacity : {0, 1, 2, n - 1, n, n + 1, 1024}) checkLookup(value, capacity);
    }

    const int capacities[] = {1, 2, 3, 8, 20, 128, 260, 1024, 4096, 32768};
    int capacity = capacities[fields.byte(0, 0) % (sizeof capacities / sizeof capacities[0])];
    std::string source = cText(fields.at(3));
    checkExpansion(cText(fields.at(2)), source, capacity);
    checkExpansion("", source, 32768);
    checkExpansion(cText(fields.at(2)), source, 0);
    checkStateTexts();
    checkCleanWorld();
    return 0;
}
