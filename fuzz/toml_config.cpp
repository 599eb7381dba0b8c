// Fuzz target: the tool's configuration reader and validator over arbitrary TOML text.
// A configuration it accepts must keep the launcher's limits, wrap into an executable
// whose resources hold exactly those values, and come back unchanged through `show`.
//
// Input: a flags byte (1: --unchecked), then the configuration text. Input files named in
// it are looked up in a folder that holds splash.bmp, app.ico and app.manifest.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder_support.h"
#include "config_file.h"
#include "config/limits.h"
#include "config_schema.h"
#include "fuzz_support.h"
#include "pe_image.h"
#include "resource_tree.h"
#include "show.h"
#include "wrap.h"

using namespace pravonix;

namespace {

std::string inputFolder;

void removeInputFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(inputFolder, ignored);
}

void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(inputFolder + "/" + name, std::ios::binary);
    out << bytes;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool isCanonicalNumber(const std::string& value, long long low, long long high) {
    char* end = nullptr;
    long long number = std::strtoll(value.c_str(), &end, 10);
    return !value.empty() && *end == 0 && std::to_string(number) == value && number >= low && number <= high;
}

// The limits the launcher relies on, for every value of an accepted configuration.
void checkValue(std::uint16_t id, const std::string& value) {
    const KeySpec* def = keyForId(id);
    FUZZ_CHECK(def, "a value for id %u, which no key writes", id);
    FUZZ_CHECK(value.find('\0') == std::string::npos, "%s holds a NUL", def->key);
    if (const ConfigLimit* limit = findConfigLimit(id))
        FUZZ_CHECK(value.size() <= (size_t)limit->maxLength, "%s: %zu characters, the launcher accepts %d", def->key,
                   value.size(), limit->maxLength);
    switch (def->kind) {
        case ValueKind::Flag:
            FUZZ_CHECK(value == "true" || value == "false", "flag %s is \"%s\"", def->key, value.c_str());
            break;
        case ValueKind::Number:
            FUZZ_CHECK(isCanonicalNumber(value, INT32_MIN, INT32_MAX), "%s is \"%s\"", def->key, value.c_str());
            break;
        case ValueKind::Priority:
            // Only a priority class or 0 reaches process creation.
            FUZZ_CHECK(value == "0" || value == "64" || value == "16384" || value == "32" || value == "32768" ||
                           value == "128" || value == "256",
                       "%s is \"%s\"", def->key, value.c_str());
            break;
        case ValueKind::SplashTimeout:
            FUZZ_CHECK(isCanonicalNumber(value, 1, 900), "%s is \"%s\"", def->key, value.c_str());
            break;
        case ValueKind::Preference:
            FUZZ_CHECK(isCanonicalNumber(value, 0, 3), "%s is \"%s\"", def->key, value.c_str());
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/pravonix-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::abort();
    }
    inputFolder = pattern;
    std::atexit(removeInputFolder);
    writeFile("splash.bmp", text(fuzz::tinyBitmapFile()));
    writeFile("app.ico", text(fuzz::tinyIconFile()));
    writeFile("app.manifest", fuzz::tinyManifest());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool unchecked = data[0] & 1;
    std::string configText((const char*)data + 1, size - 1);
    // Input files are read from disk; names of devices and system folders would only make
    // the run read endless or unrelated files.
    for (const char* folder : {"/dev", "/proc", "/sys", "/run"})
        if (configText.find(folder) != std::string::npos) return 0;

    ConfigResult result = readConfigurationText(configText, "fuzz.toml", inputFolder, unchecked);
    for (size_t i = 1; i < result.diagnostics.size(); i++)
        FUZZ_CHECK(result.diagnostics[i - 1].line <= result.diagnostics[i].line, "diagnostics out of line order");
    if (unchecked || hasErrors(result.diagnostics)) return 0;

    const Configuration& config = result.config;
    for (const auto& [id, value] : config.values) checkValue(id, value);

    std::vector<std::string> notes;
    Bytes wrapped = wrapImage(PeImage(fuzz::minimalImage(), "launcher.exe"), config, notes);
    PeImage image(wrapped, "wrapped.exe");
    ResourceTree tree = readResources(image);
    for (const auto& [id, value] : config.values) {
        const ResourceData* stored = findResource(tree, kRtRcData, id, kConfigLanguage);
        FUZZ_CHECK(stored, "value %u is not in the wrapped executable", id);
        std::string bytes(stored->bytes.begin(), stored->bytes.end());
        FUZZ_CHECK(bytes == value + std::string(1, '\0'), "value %u is stored as \"%s\", expected \"%s\"", id,
                   fuzz::shown(bytes).c_str(), fuzz::shown(value).c_str());
    }

    if (config.values.empty()) return 0;  // `show` refuses an executable without configuration
    std::string shown = showConfiguration(image, ShowFormat::Toml);
    ConfigResult again = readConfigurationText(shown, "shown.toml", inputFolder, false);
    for (const Diagnostic& diagnostic : again.diagnostics)
        FUZZ_CHECK(!diagnostic.error, "show's output of an accepted configuration is refused: %s\n%s",
                   diagnostic.format().c_str(), fuzz::shown(shown).c_str());
    FUZZ_CHECK(again.config.codePage == config.codePage, "code page %d came back as %d", config.codePage,
               again.config.codePage);
    FUZZ_CHECK(again.config.values.size() == config.values.size(), "%zu values came back as %zu",
               config.values.size(), again.config.values.size());
    for (const auto& [id, value] : config.values) {
        auto back = again.config.values.find(id);
        FUZZ_CHECK(back != again.config.values.end() && back->second == value,
                   "value %u \"%s\" came back as \"%s\"", id, fuzz::shown(value).c_str(),
                   back == again.config.values.end() ? "(absent)" : fuzz::shown(back->second).c_str());
    }
    return 0;
}
