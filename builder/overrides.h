// Values given on the command line with `wrap --set KEY=VALUE`, each of which overrides or
// adds one key of the configuration file, and `wrap --default KEY=VALUE`, which gives a key
// only where the file and every --set leave it out. Both go through the file's own checks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <toml++/toml.h>

namespace pravonix {

struct Override {
  std::string key;    // "version.file_version"
  std::string value;  // the text after the first "="
  bool isDefault = false;  // --default: only where nothing else gives the key
};

// "KEY=VALUE" split at its first "="; nothing when there is no "=" or no key before it.
std::optional<Override> parseOverride(const std::string& text, bool isDefault = false);

// What diagnostics name in place of FILE:LINE for a value that came from the command line.
std::string overrideOrigin(const Override& override);

// Puts each override into `root` as the node the key would hold in a file, the later of two
// for one key winning; then each default whose key neither the file nor a --set gives (a
// default of application.embed_jar also yields to application.jar and main_class, which
// name another way to start). Only keys that take a boolean, a number or a list read their
// value as TOML; the others take it as text. The nodes' source path is overrideOrigin(),
// which tells the reader where they came from. Unknown keys and values that are no TOML are
// passed to `report` with the option's index, and left out.
using OverrideReport = std::function<void(std::size_t index, const std::string& key, const std::string& problem,
                                          const std::string& allowed)>;
void applyOverrides(toml::table& root, const std::vector<Override>& overrides, const OverrideReport& report);

}  // namespace pravonix
