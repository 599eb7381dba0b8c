// `wrap --set`: each value is made into the TOML node that the same key would hold in the
// file, parsed under the option's name so that the reader can tell where it came from.
#include "overrides.h"

#include <climits>
#include <cstdio>
#include <filesystem>

#include "config_schema.h"
#include "diagnostics.h"

namespace pravonix {
namespace {

// The value as a TOML basic string: what the user typed, character for character.
std::string tomlString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

bool takesList(ValueKind kind) {
  return kind == ValueKind::ClassPath || kind == ValueKind::CommandLine || kind == ValueKind::Environment;
}

// Whether a key of this kind takes a TOML value of this type other than a string.
bool takes(ValueKind kind, toml::node_type type) {
  switch (type) {
    case toml::node_type::boolean: return kind == ValueKind::Flag;
    case toml::node_type::integer:
      return kind == ValueKind::Number || kind == ValueKind::SplashTimeout || kind == ValueKind::Preference ||
             kind == ValueKind::Priority || kind == ValueKind::CodePage;
    case toml::node_type::array: return takesList(kind);
    default: return false;
  }
}

// The value parsed as the right side of `v = ...`; nothing when it is no TOML value.
std::optional<toml::table> parseValue(const std::string& literal, const std::string& origin, std::string* error) {
  try {
    toml::table document = toml::parse("v = " + literal, origin);
    if (document.size() == 1 && document.contains("v")) return document;
    if (error) *error = "more than one value";
  } catch (const toml::parse_error& failure) {
    if (error) *error = std::string(failure.description());
  }
  return std::nullopt;
}

std::string nearestKey(const std::string& name) {
  std::string best;
  std::size_t bestDistance = SIZE_MAX;
  for (const KeySpec& def : allKeys()) {
    const std::size_t distance = levenshtein(name, fullName(def));
    if (distance < bestDistance) bestDistance = distance, best = fullName(def);
  }
  return best.empty() ? "" : "did you mean " + best + "?";
}

}  // namespace

std::optional<Override> parseOverride(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  return Override{text.substr(0, equals), text.substr(equals + 1)};
}

std::string overrideOrigin(const Override& override) { return "--set " + override.key; }

void applyOverrides(toml::table& root, const std::vector<Override>& overrides, const OverrideReport& report) {
  for (std::size_t index = 0; index < overrides.size(); ++index) {
    const Override& override = overrides[index];
    const std::string origin = overrideOrigin(override);
    const std::size_t dot = override.key.find('.');
    const KeySpec* def = dot == std::string::npos ? nullptr
                                                  : findKey(override.key.substr(0, dot), override.key.substr(dot + 1));
    if (!def) {
      report(index, override.key, "unknown key", nearestKey(override.key));
      continue;
    }
    std::string value = override.value;
    // A file named on the command line is found from the current directory, as a shell user
    // expects, and not from the configuration file's folder as the file's own names are.
    if (def->kind == ValueKind::InputFile && !value.empty())
      value = std::filesystem::absolute(std::filesystem::path(value)).string();
    std::optional<toml::table> document = parseValue(value, origin, nullptr);
    if (!document || !takes(def->kind, document->get("v")->type())) {
      std::string error;
      if (takesList(def->kind) && !value.empty() && value[0] == '[') {
        // A list that does not parse is a mistake, not a text that happens to start with "[".
        parseValue(value, origin, &error);
        report(index, override.key, "the list is not a TOML array: " + error, "[\"one\", \"two\"], or a plain text");
        continue;
      }
      document = parseValue(tomlString(value), origin, &error);
      if (!document) {
        report(index, override.key, error, "UTF-8 text");
        continue;
      }
    }
    toml::node* table = root.get(def->table);
    if (!table) table = root.insert(def->table, toml::table{}).first->second.as_table();
    // A table of the file that is not a table is already an error of the file.
    if (!table->is_table()) continue;
    document->get("v")->visit([&](auto&& node) { table->as_table()->insert_or_assign(def->key, std::move(node)); });
  }
}

}  // namespace pravonix
