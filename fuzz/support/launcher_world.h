// The fake Windows world for the launcher's fuzz targets: a fresh one per input, the own
// executable in place, scripted surroundings, and the checks every target makes after a run.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "platform/platform.h"
#include "option_strip_rule.h"  // strippedByTheRule

namespace fuzz {

// Every configuration id the launcher reads, in id order.
extern const ConfigId allConfigIds[];
extern const int configIdCount;

// A fresh fake world and launch state, as a new process would find them.
void freshWorld();

// The executable at exePath (cut at a NUL; "C:\App\run.exe" when empty or longer than a
// path may be): the fake's module, and moduleHandle, exePath and exeDirLength as the
// pass's first step sets them.
void placeExecutable(const std::string& exePath);

// Opens the debug log beside the executable, so that every log line of the run is
// formatted with the texts it names.
void openDebugLog();

// Closes the debug log, then checks that no handle was misused and that no registry key,
// listing, file descriptor or log stream is left open.
void checkCleanWorld();

// Every text field of the launch state and the pass's scratch text are terminated within
// their buffers.
void checkStateTexts();

// "NAME=VALUE" lines, separated by LF, become environment variables (NUL bytes dropped,
// as no environment can hold them). A line without "=" is skipped.
void setEnvironmentBlock(const std::string& block);

// The root's name as the placeholders write it ("HKEY_CURRENT_USER"), by index modulo 5.
const char* registryRootName(unsigned index, RegistryRoot* root);

// ASCII upper case, the way the fake compares names.
std::string upperAscii(const std::string& text);

// A buffer of exactly `capacity` bytes (at least one) filled with the guard byte, so that
// AddressSanitizer catches a write one past its end and the guard shows what was written.
const unsigned char GuardByte = 0xA5;
std::vector<char> guardedBuffer(int capacity);
bool untouched(const std::vector<char>& buffer);

}  // namespace fuzz
