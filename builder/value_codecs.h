// One codec per kind of configuration value (ValueKind): how `wrap` reads a value of the
// kind from TOML, how `show` gives the stored text back as the key's value, and what the
// starter file says of the kind's form.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <toml++/toml.h>

#include "config_schema.h"
#include "version_record.h"

namespace pravonix {

using Strings = std::vector<std::string>;

// A value as `show` writes it: a string, a flag, a number or a list of strings.
using ShownValue = std::variant<std::string, bool, std::int64_t, Strings>;

struct ShownEntry {
  std::string key;
  ShownValue value;
};

// One table of `show`'s output: its keys, and notes on what cannot be written as a key.
struct TableView {
  std::vector<ShownEntry> entries;
  Strings notes;
};

// What a codec reads into: the configuration reader's lines, problems and values.
class ValueInput {
 public:
  // The line of a node, as the reader reports it.
  virtual int lineOf(const toml::node& node) const = 0;
  // A problem; `isCheck` marks the capacity, form and range checks that --unchecked relaxes.
  virtual void report(int line, const std::string& key, const std::string& problem, const std::string& allowed,
                      bool isCheck) = 0;
  // Converts a text to the code page, checks what the launcher can hold, and keeps it.
  virtual void store(const KeySpec& def, int line, const std::string& utf8) = 0;
  // A file the configuration names, read relative to the configuration file.
  virtual void readInputFile(const KeySpec& def, int line, const std::string& name) = 0;
  // The version record the [version] keys write, and one of its strings.
  virtual VersionRecord& version() = 0;
  virtual void keepVersionString(const KeySpec& def, const std::string& text) = 0;
  // The launcher build that `wrap` copies (executable.architecture): "x86" or "x64".
  virtual void chooseArchitecture(const std::string& name) = 0;

 protected:
  ~ValueInput() = default;
};

struct ValueCodec {
  ValueKind kind;
  // Reads the TOML value of key `def` through `input`, reporting every problem.
  void (*read)(const KeySpec& def, const toml::node& node, ValueInput& input);
  // Gives the stored value back into `table`: `raw` as stored up to its terminator, `text`
  // decoded from its code page. Null for kinds that `show` reads from elsewhere.
  void (*show)(const KeySpec& def, const std::string& raw, const std::string& text, TableView& table);
  // The starter file's sentence on the value's form (with a leading blank), or empty.
  std::string (*form)(const KeySpec& def);
};

const ValueCodec& codecOf(ValueKind kind);

// For the reader's own messages: "a string", "an integer", ...; and a text in quotes.
std::string tomlTypeName(const toml::node& node);
std::string quoted(const std::string& text);
// "wrong type: expected a string, found an integer".
std::string wrongTypeProblem(const std::string& expected, const toml::node& found);

}  // namespace pravonix
