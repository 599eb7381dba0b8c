// Fuzz target: the simulator's registry-file loader (pravonix preview --registry), over
// fuzzed file bytes and over files written from fuzzed keys and values, whose values must
// read back through the platform calls exactly.
//
// Input fields: 0 control bytes: [0] mode (0: field 1 is the whole file; 1: a REGEDIT4
// file; 2: a version 5 file in UTF-16), [1] flags (1: a 64-bit machine); 1 the file, or
// the key path below HKEY_CURRENT_USER; 2 the value's name; 3 the value's text.
#include <string>

#include "fuzz_support.h"
#include "launcher_world.h"
#include "simulator/fake.h"
#include "simulator/loaders.h"
#include "platform/platform.h"

using namespace fuzz;

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// The key path as the system takes it: components without backslashes, none empty.
bool plainKey(const std::string& path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
    if (path.find("\\\\") != std::string::npos) return false;
    for (char c : path)
        if (c == ']' || c == '\r' || c == '\n' || c == 0 || c == ';') return false;
    return path.find_first_not_of(" \t") == 0;
}

bool plainText(const std::string& text) {
    for (char c : text)
        if (c == '\r' || c == '\n' || c == 0) return false;
    return true;
}

std::string utf16(const std::string& latin1) {
    std::string bytes = "\xFF\xFE";
    for (char c : latin1) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    unsigned mode = fields.byte(0, 0) % 3;
    bool wow64 = (fields.byte(0, 1) & 1) != 0;
    fake::setWow64(wow64);
    if (mode == 0) {
        try {
            simulator::loadRegistryText(fields.at(1), "fuzzed.reg", wow64);
        } catch (const simulator::LoadError& error) {
            std::string text = error.what();
            FUZZ_CHECK(text.compare(0, 11, "fuzzed.reg:") == 0, "an error that names no file: %s", text.c_str());
        }
        checkCleanWorld();
        return 0;
    }
    const std::string& key = fields.at(1);
    const std::string& name = fields.at(2);
    const std::string& value = fields.at(3);
    if (!plainKey(key) || !plainText(name) || !plainText(value)) return 0;
    std::string body = "[HKEY_CURRENT_USER\\" + key + "]\r\n\"" + escaped(name) + "\"=\"" + escaped(value) + "\"\r\n";
    std::string file = mode == 1 ? "REGEDIT4\r\n\r\n" + body
                                 : utf16("Windows Registry Editor Version 5.00\r\n\r\n" + body);
    try {
        simulator::loadRegistryText(file, "made.reg", wow64);
    } catch (const simulator::LoadError& error) {
        FUZZ_CHECK(false, "a well-formed file was refused: %s", error.what());
    }
    // A shared key: both views hold it.
    for (int view64 = 0; view64 <= 1; view64++) {
        RegKey handle = nullptr;
        long opened = openRegistryKey(RegCurrentUser, key.c_str(), view64, &handle);
        FUZZ_CHECK(opened == 0, "the key %s is missing (view64 %d)", shown(key).c_str(), view64);
        unsigned char read[70000];
        unsigned length = sizeof read;
        long queried = queryRegistryValue(handle, name.c_str(), read, &length);
        closeRegistryKey(handle);
        FUZZ_CHECK(queried == 0, "the value %s is missing", shown(name).c_str());
        FUZZ_CHECK(std::string(reinterpret_cast<char*>(read), length) == value + std::string(1, '\0'),
                   "the value reads back as %s", shown(std::string(reinterpret_cast<char*>(read), length)).c_str());
    }
    checkCleanWorld();
    return 0;
}
