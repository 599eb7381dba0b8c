// `wrap --set`: each value is made into the TOML node that the same key would hold in the
// file, parsed under the option's name so that the reader can tell where it came from.
#include "overrides.h"

#include <climits>
#include <cstdio>
#include <filesystem>

#include "config_schema.h"
#include "diagnostics.h"
#include "toml_text.h"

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
  return kind == ValueKind::ClassPath || kind == ValueKind::CommandLine || kind == ValueKind::Environment ||
         kind == ValueKind::SourceList;
}

bool takesNumber(ValueKind kind) {
  return kind == ValueKind::Number || kind == ValueKind::SplashTimeout || kind == ValueKind::Preference ||
         kind == ValueKind::Priority || kind == ValueKind::CodePage;
}

// Only a key that takes a boolean, a number or a list reads its value as TOML; any other
// value is the text the user typed.
bool readsToml(ValueKind kind) { return kind == ValueKind::Flag || takesNumber(kind) || takesList(kind); }

// Whether a key of this kind takes a TOML value of this type other than a string.
bool takes(ValueKind kind, toml::node_type type) {
  switch (type) {
    case toml::node_type::boolean: return kind == ValueKind::Flag;
    case toml::node_type::integer: return takesNumber(kind);
    case toml::node_type::array: return takesList(kind);
    default: return false;
  }
}

// The value parsed as the right side of `v = ...`; nothing when it is no TOML value.
std::optional<toml::table> parseValue(const std::string& literal, const std::string& origin, std::string* error) {
  const std::string document = "v = " + literal;
  if (const std::optional<std::size_t> bare = bareNonAscii(document)) {
    if (error) *error = "a character beyond ASCII outside quotes";
    return std::nullopt;
  }
  try {
    toml::table table = toml::parse(document, origin);
    if (table.size() == 1 && table.contains("v")) return table;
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

std::optional<Override> parseOverride(const std::string& text, bool isDefault) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  return Override{text.substr(0, equals), text.substr(equals + 1), isDefault};
}

std::string overrideOrigin(const Override& override) {
  return (override.isDefault ? "--default " : "--set ") + override.key;
}

namespace {

// The value as the node the key would hold in a file, or nothing after a report.
std::optional<toml::table> valueNode(const KeySpec& def, const Override& override, std::size_t index,
                                     const OverrideReport& report) {
  const std::string origin = overrideOrigin(override);
  std::string value = override.value;
  // A file named on the command line is found from the current directory, as a shell user
  // expects, and not from the configuration file's folder as the file's own names are.
  if (def.kind == ValueKind::InputFile && !value.empty())
    value = std::filesystem::absolute(std::filesystem::path(value)).string();
  if (readsToml(def.kind)) {
    std::string error;
    std::optional<toml::table> document = parseValue(value, origin, &error);
    if (document && takes(def.kind, document->get("v")->type())) return document;
    if (takesList(def.kind) && !value.empty() && value[0] == '[') {
      // A list that does not parse is a mistake, not a text that happens to start with "[".
      report(index, override.key, "the list is not a TOML array: " + error,
             def.kind == ValueKind::SourceList ? "[\"one\", \"two\"]" : "[\"one\", \"two\"], or a plain text");
      return std::nullopt;
    }
  }
  std::string error;
  std::optional<toml::table> document = parseValue(tomlString(value), origin, &error);
  if (!document) report(index, override.key, error, "UTF-8 text");
  return document;
}

bool setIn(const toml::table& root, const char* table, const char* key) {
  const toml::table* entries = root.get_as<toml::table>(table);
  return entries && entries->contains(key);
}

// Whether the file or a --set already gives what a default of `def` would give. A jar to
// embed stands back when the file names how the application starts in another way.
bool alreadySet(const toml::table& root, const KeySpec& def) {
  if (setIn(root, def.table, def.key)) return true;
  return std::string(def.table) == "application" && std::string(def.key) == "embed_jar" &&
         (setIn(root, "application", "jar") || setIn(root, "application", "main_class"));
}

}  // namespace

void applyOverrides(toml::table& root, const std::vector<Override>& overrides, const OverrideReport& report) {
  std::vector<std::pair<const KeySpec*, toml::table>> values(overrides.size());
  for (std::size_t index = 0; index < overrides.size(); ++index) {
    const Override& override = overrides[index];
    const std::size_t dot = override.key.find('.');
    const KeySpec* def = dot == std::string::npos ? nullptr
                                                  : findKey(override.key.substr(0, dot), override.key.substr(dot + 1));
    if (!def) {
      report(index, override.key, "unknown key", nearestKey(override.key));
      continue;
    }
    if (std::optional<toml::table> document = valueNode(*def, override, index, report))
      values[index] = {def, std::move(*document)};
  }
  const auto put = [&root](const KeySpec& def, toml::table& document) {
    toml::node* table = root.get(def.table);
    if (!table) table = root.insert(def.table, toml::table{}).first->second.as_table();
    // A table of the file that is not a table is already an error of the file.
    if (!table->is_table()) return;
    document.get("v")->visit([&](auto&& node) { table->as_table()->insert_or_assign(def.key, std::move(node)); });
  };
  // Every --set first, the later of one key winning; then the defaults, each only where
  // neither the file nor a --set gave its key.
  for (std::size_t index = 0; index < overrides.size(); ++index)
    if (values[index].first && !overrides[index].isDefault) put(*values[index].first, values[index].second);
  std::vector<bool> open(overrides.size(), false);
  for (std::size_t index = 0; index < overrides.size(); ++index)
    if (values[index].first && overrides[index].isDefault) open[index] = !alreadySet(root, *values[index].first);
  for (std::size_t index = 0; index < overrides.size(); ++index)
    if (open[index]) put(*values[index].first, values[index].second);
}

}  // namespace pravonix
