// Every key of the configuration file: its table, the launcher value it writes (ConfigId),
// its form, and what it means. The reader, `wrap --set`, `show` and `init` use it, and
// tests hold docs/configuration.md to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pravonix {

enum class ValueKind {
  Text,           // a text written as it is
  RuntimePath,    // a path, relative to the launcher's folder or absolute; "/" becomes "\"
  RelativePath,   // a path the launcher always joins behind its own folder; "/" becomes "\"
  Flag,           // true or false
  Number,         // a signed 32-bit integer
  SplashTimeout,  // seconds, 1 to 900
  Preference,     // a runtime preference name or 0 to 3
  Priority,       // a priority class name or an integer
  ClassPath,      // a string, or a list joined with ";"
  CommandLine,    // a string taken as written, or a list of arguments, each quoted as needed
  Environment,    // a list of NAME=VALUE entries joined with tabs
  InputFile,      // a file next to the configuration file, embedded as a resource (or appended: a jar)
  CodePage,       // the code page of the 8-bit texts
  VersionNumber,  // a version text that begins with up to four numbers
  VersionText,    // a text of the version record
  SourceList,     // runtime sources by name, joined with ";"
  VersionOrder,   // "text" or "numeric"
  Architecture,   // "x86" or "x64": which launcher build wrap copies
  MessageIcon,    // an icon name of the launcher's table (config/choices.h)
};

struct KeySpec {
  const char* table;
  const char* key;
  std::uint16_t id;      // the ConfigId; 0 for keys that are not a configuration value
  const char* member;    // the ConfigId member, the resource, or the version record key
  ValueKind kind;
  bool expanded;         // %NAME% placeholders are expanded by the launcher
  const char* whenAbsent;
  const char* meaning;
  const char* sample;    // a value for the starter file
  bool activeInStarter;  // the starter file sets it rather than showing it as a comment
};

const std::vector<KeySpec>& allKeys();
const std::vector<std::string>& allTables();  // in the order the file presents them
const KeySpec* findKey(const std::string& table, const std::string& key);
const KeySpec* keyForId(std::uint16_t id);
std::string fullName(const KeySpec& def);  // "runtime.bundled"

// The two version orders runtime.version_order takes. The names of the preferences, the
// runtime sources and the priority classes are the launcher's own (config/choices.h).
const std::vector<std::string>& versionOrderNames();
// The launcher builds executable.architecture names: "x86" (the default) and "x64".
const std::vector<std::string>& architectureNames();

// executable.console: the configuration value that also makes the output a console program.
constexpr std::uint16_t kConsoleModeId = 108;

// The most characters the launcher accepts for a value, and what it does with a longer one;
// none for keys that are no configuration value.
struct AcceptedLength {
  std::size_t characters;
  bool cut;  // the launcher cuts a longer value; otherwise it refuses to launch
};
std::optional<AcceptedLength> acceptedLength(const KeySpec& def);

}  // namespace pravonix
