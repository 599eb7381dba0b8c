// The codecs of the value kinds, each kind's reading, showing and starter form side by
// side. Reading stores the text the launcher reads; showing turns that text back into the
// key's value when `wrap` would store exactly it again, and says why not otherwise.
#include "value_codecs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "command_line.h"
#include "config/choices.h"
#include "config/limits.h"
#include "diagnostics.h"
#include "show.h"

namespace pravonix {

// Converts configuration values between TOML and the text the launcher stores, one codec per kind
// of value. codecOf picks the codec; its read function checks a node, reports problems through
// ValueInput and hands the result on, while its show function adds an entry or a note to a
// TableView, and its form function words the starter file's hint. The last argument of report is
// true where the reader still keeps the value and false where it drops it. Kinds that show handles
// elsewhere have a null show function, so callers must test it first.
std::string tomlTypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a floating-point number";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    default: return "nothing";
  }
}

// Adds the quotes without escaping anything, which suits messages; the notes that print stored
// text go through tomlString instead.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// For the integer 5 where text belongs, this gives "wrong type: expected a string, found an
// integer".
std::string wrongTypeProblem(const std::string& expected, const toml::node& found) {
  return "wrong type: expected " + expected + ", found " + tomlTypeName(found);
}

namespace {

// --- What the kinds share ------------------------------------------------------------

void wrongType(const KeySpec& def, const toml::node& node, ValueInput& input, const std::string& allowed) {
  // The message already names the allowed form, so the hint stays empty.
  input.report(input.lineOf(node), fullName(def), wrongTypeProblem(allowed, node), "", false);
}

// A string value, or a type error; nullptr then.
const std::string* stringOf(const KeySpec& def, const toml::node& node, ValueInput& input, const std::string& allowed) {
  // The pointer reaches into the parsed node, so it must not outlive the TOML tree.
  if (const auto* text = node.as_string()) return &text->get();
  wrongType(def, node, input, allowed);
  return nullptr;
}

// TOML's own types decide: 5.0 is a floating-point node and is refused, not converted to 5.
std::optional<std::int64_t> integerOf(const KeySpec& def, const toml::node& node, ValueInput& input,
                                      const std::string& allowed) {
  if (const auto* number = node.as_integer()) return number->get();
  wrongType(def, node, input, allowed);
  return std::nullopt;
}

using Pieces = std::vector<std::pair<std::string, int>>;  // each text with its line

// The pieces of a value that may be a string or a list of strings.
std::optional<Pieces> pieces(const KeySpec& def, const toml::node& node, ValueInput& input, bool stringAllowed) {
  const std::string allowed = stringAllowed ? "a string or an array of strings" : "an array of strings";
  Pieces parts;
  // Where a plain string is not allowed, it falls through to the array test below and is reported
  // there as a wrong type.
  if (const auto* text = node.as_string(); text && stringAllowed) {
    parts.emplace_back(text->get(), input.lineOf(node));
    return parts;
  }
  const auto* array = node.as_array();
  if (!array) {
    wrongType(def, node, input, allowed);
    return std::nullopt;
  }
  // The loop goes on after a bad item so that one run reports them all, yet a single bad item
  // withholds the whole list: ["a", 1, true] reports items 1 and 2 and gives no pieces.
  bool ok = true;
  for (std::size_t i = 0; i < array->size(); ++i) {
    const toml::node& item = *array->get(i);
    if (const auto* text = item.as_string()) {
      parts.emplace_back(text->get(), input.lineOf(item));
    } else {
      input.report(input.lineOf(item), fullName(def) + "[" + std::to_string(i) + "]",
                   wrongTypeProblem("a string", item), "", false);
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return parts;
}

// Reads a string (where `stringAllowed`) or a list of strings and stores the pieces joined
// with `separator`, each as `piece(text, line, key)` gives it; `piece` reports its problems.
template <typename Piece>
void readJoined(const KeySpec& def, const toml::node& node, ValueInput& input, bool stringAllowed,
                const char* separator, const Piece& piece) {
  const auto parts = pieces(def, node, input, stringAllowed);
  if (!parts) return;
  std::string joined;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const auto& [text, line] = (*parts)[i];
    // The separator stands between pieces, and empty pieces keep theirs: "a", "" and "b" joined
    // with ";" give "a;;b". A plain string gets the index [0] in its key name as well, so a piece
    // function should report under that name only for arrays.
    joined += (i ? separator : "") + piece(text, line, fullName(def) + "[" + std::to_string(i) + "]");
  }
  // An empty array has no pieces and is stored as an empty text; a kind that minds must check for
  // it before calling.
  input.store(def, input.lineOf(node), joined);
}

// Both bounds are inclusive. A value outside them is reported and still stored: with 1 to 900, the
// value 1000 gives "1000 is out of range" and the text "1000".
void storeNumber(const KeySpec& def, const toml::node& node, ValueInput& input, std::int64_t value, std::int64_t low,
                 std::int64_t high, const std::string& allowed) {
  if (value < low || value > high)
    input.report(input.lineOf(node), fullName(def), std::to_string(value) + " is out of range", allowed, true);
  input.store(def, input.lineOf(node), std::to_string(value));
}

// The known name nearest to `name`, as a hint.
std::string nearestName(const std::string& name, const std::vector<std::string>& names) {
  // Starting from the largest distance lets the first name win at once, and the strict comparison
  // keeps the earlier of two equally near names. The list must not be empty, or the hint would
  // name nothing.
  std::string best;
  std::size_t bestDistance = SIZE_MAX;
  for (const std::string& known : names) {
    const std::size_t distance = levenshtein(name, known);
    if (distance < bestDistance) bestDistance = distance, best = known;
  }
  return "did you mean \"" + best + "\"?";
}

std::string nameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// Works on its own copy, so a caller can still quote the path as the user wrote it: "lib/a.jar"
// becomes "lib\a.jar".
std::string backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Undoes a join and keeps empty parts: "a;;b" gives "a", "" and "b", and "a;" gives "a" and "". An
// empty text gives one empty part, not none, so a caller for whom empty means no items must test
// for that first.
Strings split(const std::string& text, char separator) {
  Strings parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// A note that the stored text is no form `wrap` writes, and what the launcher makes of it.
void cannotWrite(const KeySpec& def, const std::string& text, TableView& table, const std::string& meaning) {
  // Adds a note but no entry, so the key is missing from the shown table and wrapping that output
  // again leaves it unset.
  table.notes.push_back(def.key + std::string(" is stored as ") + tomlString(text) + ", a form this tool does not write; " +
                        meaning);
}

// The note does not replace the entry, which the callers add with the slashes as stored; wrapping
// it again would turn "lib/a.jar" into "lib\a.jar".
void pathNote(const KeySpec& def, const std::string& text, TableView& table) {
  if (text.find('/') != std::string::npos)
    table.notes.push_back(std::string(def.key) + " is stored with \"/\", which wrap writes as \"\\\"");
}

// The unnamed parameter is the raw stored text, which only the number kinds need, named numbers
// included; the others work from the last text.
void showText(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  table.entries.push_back({def.key, text});
}

// The sentence on a text's length, for the kinds whose value the launcher reads as text.
std::string lengthForm(const KeySpec& def) {
  // The leading space is part of the sentence because the starter text appends it directly; a key
  // without a limit adds nothing.
  const std::optional<AcceptedLength> limit = acceptedLength(def);
  return limit ? " At most " + std::to_string(limit->characters) + " characters." : "";
}

std::string noForm(const KeySpec&) { return ""; }

// --- Text: a string written as it is --------------------------------------------------

void readText(const KeySpec& def, const toml::node& node, ValueInput& input) {
  if (const std::string* text = stringOf(def, node, input, "a string")) input.store(def, input.lineOf(node), *text);
}

// The fields are the kind, the reader, the show function and the form; codecOf compares the kind
// with the one asked for.
const ValueCodec textCodec{ValueKind::Text, readText, showText, lengthForm};

// --- RuntimePath and RelativePath: "/" becomes "\" ------------------------------------

bool isAbsolutePath(const std::string& path) {
  // A leading slash of either sort counts, and so does a colon in second place, which makes
  // "C:lib" absolute although Windows resolves it against the drive's current folder.
  return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

// Differs from the relative path in accepting absolute paths without a report.
void readRuntimePath(const KeySpec& def, const toml::node& node, ValueInput& input) {
  if (const std::string* text = stringOf(def, node, input, "a string"))
    input.store(def, input.lineOf(node), backslashes(*text));
}

void readRelativePath(const KeySpec& def, const toml::node& node, ValueInput& input) {
  const int line = input.lineOf(node);
  if (const std::string* text = stringOf(def, node, input, "a string")) {
    if (isAbsolutePath(*text))
      input.report(line, fullName(def), quoted(*text) + " is an absolute path",
                   "a path relative to the executable's folder, which the launcher always puts in front", true);
    // Stored even after the report above, which passes true to say that the value is kept.
    input.store(def, line, backslashes(*text));
  }
}

void showPath(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  pathNote(def, text, table);
  table.entries.push_back({def.key, text});
}

const ValueCodec runtimePathCodec{ValueKind::RuntimePath, readRuntimePath, showPath, lengthForm};
const ValueCodec relativePathCodec{ValueKind::RelativePath, readRelativePath, showPath, lengthForm};

// --- Flag: true or false --------------------------------------------------------------

void readFlag(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // Takes a TOML boolean alone; the string "true" is a wrong type, although the stored text looks
  // the same.
  if (const auto* flag = node.as_boolean())
    input.store(def, input.lineOf(node), flag->get() ? "true" : "false");
  else
    wrongType(def, node, input, "true or false");
}

void showFlag(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  // The match is exact, so "TRUE" or "1" gets a note instead of an entry.
  if (text == "true" || text == "false")
    table.entries.push_back({def.key, text == "true"});
  else
    cannotWrite(def, text, table, "the launcher reads it as off");
}

const ValueCodec flagCodec{ValueKind::Flag, readFlag, showFlag, noForm};

// --- The numbers: Number, SplashTimeout, Preference, Priority ---------------------------

// The launcher's number reading: only the first `length` characters count (its read
// buffer), then optional blanks and sign and digits, held in the signed 32-bit range.
long long launcherNumber(const std::string& stored, std::size_t length) {
  // Cutting comes before parsing, so a digit past the limit never counts: with a length of 3,
  // "12345" is read as 123.
  const std::string text = stored.substr(0, length);
  std::size_t pos = text.find_first_not_of(" \t\n\v\f\r");
  // Text that is empty or all blanks reads as 0, and so does text without a digit after the
  // optional sign, since the loop below then adds nothing.
  if (pos == std::string::npos) return 0;
  bool negative = false;
  // Steps over one sign of either sort; a second sign is no digit and ends the number at 0.
  if (text[pos] == '+' || text[pos] == '-') negative = text[pos++] == '-';
  long long value = 0;
  // Capping at each digit keeps a long run of digits from overflowing. The cap is one above the
  // largest positive value so that "-2147483648" comes out whole; the return then lowers a
  // positive "2147483648" to 2147483647.
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    value = std::min(value * 10 + (text[pos++] - '0'), 2147483648LL);
  return std::min(negative ? -value : value, 2147483647LL);
}

// The number when `text` is exactly how the tool writes one.
std::optional<std::int64_t> canonicalNumber(const std::string& text) {
  // The longest 64-bit number, the minimum with its sign, has 20 characters, so anything longer
  // cannot be canonical.
  if (text.empty() || text.size() > 20) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not reset it, so an old error would otherwise count
  // against this number.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // strtoll accepts leading blanks, "+5" and "007"; printing the value again and comparing rejects
  // these, since 007 comes back as "7".
  if (errno != 0 || *end != '\0' || std::to_string(value) != text) return std::nullopt;
  return value;
}

// The stored number when the launcher reads what the tool would write for it; otherwise a
// note, and none.
std::optional<std::int64_t> storedNumber(const KeySpec& def, const std::string& raw, const std::string& text,
                                         TableView& table) {
  const std::size_t length = static_cast<std::size_t>(configMaxLength(static_cast<ConfigId>(def.id)));
  // Two readings are compared: what the launcher makes of the raw text, and what the tool would
  // have written. An entry is given only when they agree.
  const long long read = launcherNumber(raw, length);
  const auto number = canonicalNumber(text);
  // Comes before the comparison because a plain "0" passes that one; the note can then name the 60
  // seconds that apply instead.
  if (def.kind == ValueKind::SplashTimeout && (read < 1 || read > 900)) {
    cannotWrite(def, text, table, "the launcher reads it as " + std::to_string(read) + ", outside 1 to 900, so it uses 60");
    return std::nullopt;
  }
  // Catches text such as "12 ", which the launcher reads as 12 but the tool never writes, and
  // "3000000000", which is canonical but beyond the launcher's range.
  if (!number || *number != read) {
    cannotWrite(def, text, table, "the launcher reads it as " + std::to_string(read));
    return std::nullopt;
  }
  return number;
}

void showNumber(const KeySpec& def, const std::string& raw, const std::string& text, TableView& table) {
  // Without a number there is nothing left to do, as storedNumber has added its note already.
  if (const auto number = storedNumber(def, raw, text, table)) table.entries.push_back({def.key, *number});
}

const std::string int32Range = "a signed 32-bit integer, -2147483648 to 2147483647";

void readNumber(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // The value stays 64 bits wide until the range check, so 3000000000 is reported as itself and
  // not as a wrapped number.
  if (auto value = integerOf(def, node, input, "an integer")) storeNumber(def, node, input, *value, INT32_MIN, INT32_MAX, int32Range);
}

std::string numberForm(const KeySpec&) { return " A signed 32-bit integer."; }

// The bounds match the test in storedNumber; change both together, or show and wrap would disagree
// on which timeouts are valid.
void readSplashTimeout(const KeySpec& def, const toml::node& node, ValueInput& input) {
  if (auto value = integerOf(def, node, input, "an integer"))
    storeNumber(def, node, input, *value, 1, 900, "1 to 900 seconds");
}

const ValueCodec numberCodec{ValueKind::Number, readNumber, showNumber, numberForm};
// Shares showNumber, since storedNumber looks at the kind to apply the timeout's range.
const ValueCodec splashTimeoutCodec{ValueKind::SplashTimeout, readSplashTimeout, showNumber, noForm};

// Preference and Priority: a name of the shared table (config/choices.h), or its number.
struct NamedNumber {
  // Compared exactly with the configuration's text, so case matters.
  std::string name;
  // As wide as a TOML integer, so comparing a configured number with it loses no bits.
  std::int64_t value;
};
using NamedNumbers = std::vector<NamedNumber>;

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const NamedNumbers& preferences() {
  static const NamedNumbers names = [] {
    NamedNumbers list;
    for (const PreferenceName& n : preferenceNames) list.push_back({n.name, n.preference});
    return list;
  }();
  return names;
}

const NamedNumbers& priorities() {
  static const NamedNumbers names = [] {
    NamedNumbers list;
    for (const PriorityClassName& n : priorityClasses) list.push_back({n.name, static_cast<std::int64_t>(n.flag)});
    return list;
  }();
  return names;
}

std::string namedList(const NamedNumbers& names) {
  std::string list;
  for (const NamedNumber& n : names) list += (list.empty() ? "" : ", ") + n.name;
  return list;
}

// Stores the number of a known name; a string that is none is reported, a wrong type too.
// Returns the integer when the value is one, for the kind to check.
std::optional<std::int64_t> readNamedNumber(const KeySpec& def, const toml::node& node, ValueInput& input,
                                            const NamedNumbers& names, const std::string& allowed) {
  if (const auto* text = node.as_string()) {
    for (const NamedNumber& n : names) {
      if (text->get() == n.name) {
        input.store(def, input.lineOf(node), std::to_string(n.value));
        // No value means that nothing is left for the caller to do, whether the name was stored
        // here or a problem was reported below. With "idle" standing for 64, the text "64" is
        // stored and the caller must not store again.
        return std::nullopt;
      }
    }
    // A number in quotes is compared with the names as well and is not read as a number.
    input.report(input.lineOf(node), fullName(def), quoted(text->get()) + " is not a known name", allowed, false);
  } else if (const auto* number = node.as_integer()) {
    return number->get();
  } else {
    wrongType(def, node, input, "a string or an integer");
  }
  return std::nullopt;
}

void showNamedNumber(const KeySpec& def, const std::string& raw, const std::string& text, TableView& table,
                     const NamedNumbers& names) {
  const auto number = storedNumber(def, raw, text, table);
  if (!number) return;
  std::optional<std::string> name;
  // The loop has no early exit, so the last of several names for one number would be shown; any of
  // them reads back to the same number.
  for (const NamedNumber& n : names)
    if (n.value == *number) name = n.name;
  // A name is preferred because it explains itself; a number without one is shown as an integer.
  if (name)
    table.entries.push_back({def.key, *name});
  else
    table.entries.push_back({def.key, *number});
}

void readPreference(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // Built from the constants and the name table, so the hint follows them. PreferJreOnly must
  // remain the lowest value and PreferJdkOnly the highest, as they also serve as the bounds below.
  const std::string allowed = std::to_string(PreferJreOnly) + " to " + std::to_string(PreferJdkOnly) + ", or one of " +
                              namedList(preferences());
  if (const auto number = readNamedNumber(def, node, input, preferences(), allowed))
    storeNumber(def, node, input, *number, PreferJreOnly, PreferJdkOnly, allowed);
}

void showPreference(const KeySpec& def, const std::string& raw, const std::string& text, TableView& table) {
  showNamedNumber(def, raw, text, table, preferences());
}

const ValueCodec preferenceCodec{ValueKind::Preference, readPreference, showPreference, noForm};

// "idle (64), below-normal (16384), ..., or 0 (the system's default)".
std::string priorityList() {
  std::string list;
  for (const NamedNumber& n : priorities()) list += (list.empty() ? "" : ", ") + n.name + " (" + std::to_string(n.value) + ")";
  return list + ", or 0 (the system's default)";
}

void readPriority(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // This shorter hint answers an unknown name; an unknown number gets priorityList, which pairs
  // the names with their numbers.
  const std::string allowed = "one of " + namedList(priorities()) + ", or their numbers, or 0";
  const auto value = readNamedNumber(def, node, input, priorities(), allowed);
  if (!value) return;
  // The value goes to process creation as its flags: any other bit would ask for a
  // suspended, debugged or extended start.
  const bool known = *value == 0 || std::any_of(priorities().begin(), priorities().end(),
                                                [&](const NamedNumber& n) { return n.value == *value; });
  // The value must equal one class: 64 and 16384 combined, 16448, is reported even though both
  // parts are known. As with the other reports that pass true, the number is stored all the same.
  if (!known) input.report(input.lineOf(node), fullName(def), std::to_string(*value) + " is not a priority class", priorityList(), true);
  input.store(def, input.lineOf(node), std::to_string(*value));
}

void showPriority(const KeySpec& def, const std::string& raw, const std::string& text, TableView& table) {
  showNamedNumber(def, raw, text, table, priorities());
}

const ValueCodec priorityCodec{ValueKind::Priority, readPriority, showPriority, noForm};

// --- ClassPath: a string, or a list joined with ";" -----------------------------------

void readClassPath(const KeySpec& def, const toml::node& node, ValueInput& input) {
  readJoined(def, node, input, true, ";", [&](const std::string& entry, int line, const std::string& key) {
    // In a plain string ";" is the separator itself. Within a list item it would split the entry
    // once joined: ["a.jar;b.jar"] would be stored just like two entries.
    if (node.is_array() && entry.find(';') != std::string::npos)
      input.report(line, key, quoted(entry) + " contains \";\"",
                   "one entry per list item; the entries are joined with \";\"", true);
    return backslashes(entry);
  });
}

void showClassPath(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  pathNote(def, text, table);
  // The result is a list even where the configuration gave a string; joining its items again
  // yields the same stored text, apart from the slashes the note mentions.
  table.entries.push_back({def.key, split(text, ';')});
}

const ValueCodec classPathCodec{ValueKind::ClassPath, readClassPath, showClassPath, lengthForm};

// --- CommandLine: a string taken as written, or a list of arguments, each quoted --------

void readCommandLine(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // Each list item is one argument; a string is the command-line text itself.
  readJoined(def, node, input, true, " ", [&](const std::string& item, int, const std::string&) {
    // Quoting keeps an item with blanks together as one argument. A plain string may hold several
    // arguments with quotes of their own, so quoting it would turn it into a single one.
    return node.is_array() ? quoteArgument(item) : item;
  });
}

// Shown with showText as one string, because the reader stores a string unchanged, whereas list
// items would be quoted anew.
const ValueCodec commandLineCodec{ValueKind::CommandLine, readCommandLine, showText, lengthForm};

// --- Environment: a list of NAME=VALUE entries joined with tabs -----------------------

void readEnvironment(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // Passing false refuses a plain string, so even a single variable must stand in a list.
  readJoined(def, node, input, false, "\t", [&](const std::string& entry, int line, const std::string& key) {
    // The first "=" ends the name, so a value may contain more of them: "OPTS=a=b" passes.
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos)
      input.report(line, key, quoted(entry) + " has no \"=\"", "NAME=VALUE", true);
    else if (equals == 0)
      input.report(line, key, quoted(entry) + " has no name before \"=\"", "NAME=VALUE", true);
    // Tested apart from the "=" checks, so one entry can get two reports. A tab kept inside an
    // entry would make it two entries when the text is split again.
    if (entry.find('\t') != std::string::npos)
      input.report(line, key, "the entry contains a tab", "no tab: the entries are joined with tabs", true);
    return entry;
  });
}

void showEnvironment(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  table.entries.push_back({def.key, split(text, '\t')});
}

const ValueCodec environmentCodec{ValueKind::Environment, readEnvironment, showEnvironment, lengthForm};

// --- SourceList: runtime sources by name (config/choices.h), joined with ";" ------------

const Strings& sourceNames() {
  static const Strings names(std::begin(runtimeSourceNames), std::end(runtimeSourceNames));
  return names;
}

void readSourceList(const KeySpec& def, const toml::node& node, ValueInput& input) {
  const Strings& names = sourceNames();
  // readJoined would store an empty list without a word, so it is caught here first; the report
  // passes true and the empty text is still stored.
  if (const auto* array = node.as_array(); array && array->empty())
    input.report(input.lineOf(node), fullName(def), "the list is empty, so no runtime is ever found",
                 "one or more of " + nameList(names), true);
  // Lives outside the piece function, which is called once per item and needs to remember the
  // earlier names.
  Strings seen;
  readJoined(def, node, input, false, ";", [&](const std::string& name, int line, const std::string& key) {
    // The launcher passes an unknown name over; --unchecked keeps one that `show` printed.
    if (std::find(names.begin(), names.end(), name) == names.end())
      input.report(line, key, quoted(name) + " is not a known source", nearestName(name, names), true);
    else if (std::find(seen.begin(), seen.end(), name) != seen.end())
      input.report(line, key, quoted(name) + " is listed twice", "each source once", true);
    // Added after the search, as a name would otherwise find itself and count as listed twice.
    seen.push_back(name);
    return name;
  });
}

void showSourceList(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  // Splitting an empty text would give one empty name and with it a note about an unknown source,
  // so the empty case is made an empty list.
  const Strings names = text.empty() ? Strings{} : split(text, ';');
  for (const std::string& name : names)
    if (std::find(sourceNames().begin(), sourceNames().end(), name) == sourceNames().end())
      table.notes.push_back(def.key + std::string(" names ") + tomlString(name) +
                            ", which is no source the launcher knows; it passes it over, and wrap takes it only with "
                            "--unchecked");
  if (names.empty())
    table.notes.push_back(def.key + std::string(" is stored empty: the launcher finds no runtime, and wrap refuses an empty list"));
  // The entry is added even after a note, so the stored names are not lost from the output.
  table.entries.push_back({def.key, names});
}

const ValueCodec sourceListCodec{ValueKind::SourceList, readSourceList, showSourceList, lengthForm};

// --- VersionOrder: "text" or "numeric" ------------------------------------------------

void readVersionOrder(const KeySpec& def, const toml::node& node, ValueInput& input) {
  const std::string* text = stringOf(def, node, input, "\"text\" or \"numeric\"");
  if (!text) return;
  const Strings& names = versionOrderNames();
  // The launcher compares as text for any other value; --unchecked keeps one `show` printed.
  if (std::find(names.begin(), names.end(), *text) == names.end())
    input.report(input.lineOf(node), fullName(def), quoted(*text) + " is not a version order", nearestName(*text, names),
                 true);
  // An unknown order is stored after its report, unlike an unknown message icon, which is dropped.
  input.store(def, input.lineOf(node), *text);
}

void showVersionOrder(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  const Strings& names = versionOrderNames();
  // Does not use cannotWrite, because the text is still given as an entry below.
  if (std::find(names.begin(), names.end(), text) == names.end())
    table.notes.push_back(def.key + std::string(" is stored as ") + tomlString(text) + ", which is no version order; "
                          "the launcher compares versions as text, and wrap takes it only with --unchecked");
  table.entries.push_back({def.key, text});
}

const ValueCodec versionOrderCodec{ValueKind::VersionOrder, readVersionOrder, showVersionOrder, lengthForm};

// --- Architecture: "x86" or "x64", the launcher build `wrap` copies ---------------------
// No resource holds it: `show` gives it from the executable's PE machine.

void readArchitecture(const KeySpec& def, const toml::node& node, ValueInput& input) {
  const std::string* text = stringOf(def, node, input, "\"x86\" or \"x64\"");
  if (!text) return;
  const Strings& names = architectureNames();
  // An unknown name ends here, so chooseArchitecture receives only names from the list.
  if (std::find(names.begin(), names.end(), *text) == names.end()) {
    input.report(input.lineOf(node), fullName(def), quoted(*text) + " is not a launcher architecture",
                 "\"x86\" or \"x64\"", false);
    return;
  }
  // Goes to its own call instead of store, since the choice concerns which launcher is copied and
  // not a value inside it.
  input.chooseArchitecture(*text);
}

const ValueCodec architectureCodec{ValueKind::Architecture, readArchitecture, nullptr, noForm};

// --- MessageIcon: a name of the launcher's table, stored as written ----------------------

const Strings& messageIconNames() {
  static const Strings names = [] {
    Strings list;
    for (const MessageIconName& icon : messageIcons) list.push_back(icon.name);
    return list;
  }();
  return names;
}

void readMessageIcon(const KeySpec& def, const toml::node& node, ValueInput& input) {
  std::string allowed;
  // The first name opens with a bare quote and later ones with a comma before it, which gives a
  // list of the form "a", "b".
  for (const std::string& name : messageIconNames()) allowed += (allowed.empty() ? "\"" : ", \"") + name + "\"";
  const std::string* text = stringOf(def, node, input, allowed);
  if (!text) return;
  const Strings& names = messageIconNames();
  if (std::find(names.begin(), names.end(), *text) == names.end()) {
    // Passes false and returns, so no unknown icon name is ever stored by this reader.
    input.report(input.lineOf(node), fullName(def), quoted(*text) + " is not an icon", nearestName(*text, names), false);
    return;
  }
  input.store(def, input.lineOf(node), *text);
}

void showMessageIcon(const KeySpec& def, const std::string&, const std::string& text, TableView& table) {
  const Strings& names = messageIconNames();
  // A name outside the table gets a note without an entry, matching the reader, which would refuse
  // it.
  if (std::find(names.begin(), names.end(), text) != names.end())
    table.entries.push_back({def.key, text});
  else
    cannotWrite(def, text, table, "the launcher shows the box without an icon");
}

const ValueCodec messageIconCodec{ValueKind::MessageIcon, readMessageIcon, showMessageIcon, noForm};

// --- InputFile: a file next to the configuration, embedded as a resource ----------------
// `show` describes the resources themselves.

void readInputFile(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // The string is a path, not the value itself, so it is handed to the input object to read
  // instead of being stored.
  if (const std::string* text = stringOf(def, node, input, "a string")) input.readInputFile(def, input.lineOf(node), *text);
}

const ValueCodec inputFileCodec{ValueKind::InputFile, readInputFile, nullptr, lengthForm};

// --- CodePage: the reader takes its value before the texts, which are converted to it;
// `show` gives it from the code page the texts are stored in. ---------------------------

void readCodePage(const KeySpec& def, const toml::node& node, ValueInput& input) {
  // Checks the type alone: a string or an integer passes without a word. integerOf is called for
  // the error it reports on other types, and its result is dropped.
  if (!node.is_string()) integerOf(def, node, input, "an integer or \"utf-8\"");
}

const ValueCodec codePageCodec{ValueKind::CodePage, readCodePage, nullptr, lengthForm};

// --- VersionNumber and VersionText: the version record; `show` reads it back whole ------

void readVersionNumber(const KeySpec& def, const toml::node& node, ValueInput& input) {
  const std::string* text = stringOf(def, node, input, "a string");
  if (!text) return;
  // Parsed before the record is touched, so the outcome is known when the numbers are assigned
  // below.
  auto numbers = parseVersionNumbers(*text);
  if (!numbers)
    input.report(input.lineOf(node), fullName(def), quoted(*text) + " does not begin with a version number",
                 "up to four numbers 0 to 65535 separated by dots, such as 1.2.3.4", true);
  // The key chooses the half to fill: "file_version" sets the file's numbers, and another key of
  // this kind sets the product's. A text that does not parse has been reported and leaves four
  // zeros.
  VersionRecord& record = input.version();
  (std::string(def.key) == "file_version" ? record.fileVersion : record.productVersion) =
      numbers.value_or(std::array<std::uint16_t, 4>{});
  // The text is kept beside the numbers, even when it gave none.
  input.keepVersionString(def, *text);
}

void readVersionText(const KeySpec& def, const toml::node& node, ValueInput& input) {
  if (const std::string* text = stringOf(def, node, input, "a string")) {
    // The returned record is not used, since a text key sets no numbers; the text itself goes
    // through keepVersionString.
    input.version();
    input.keepVersionString(def, *text);
  }
}

const ValueCodec versionNumberCodec{ValueKind::VersionNumber, readVersionNumber, nullptr, lengthForm};
const ValueCodec versionTextCodec{ValueKind::VersionText, readVersionText, nullptr, lengthForm};

}  // namespace

// Finds the codec by using the kind as an index. A new kind needs its codec in the array at the
// position it has in the enumeration. The codecs live as long as the program, so the reference may
// be kept.
const ValueCodec& codecOf(ValueKind kind) {
  // In the order of ValueKind.
  static const ValueCodec* const codecs[] = {
      &textCodec,        &runtimePathCodec,   &relativePathCodec, &flagCodec,
      &numberCodec,      &splashTimeoutCodec, &preferenceCodec,   &priorityCodec,
      &classPathCodec,   &commandLineCodec,   &environmentCodec,  &inputFileCodec,
      &codePageCodec,    &versionNumberCodec, &versionTextCodec,  &sourceListCodec,
      &versionOrderCodec, &architectureCodec, &messageIconCodec};
  const std::size_t index = static_cast<std::size_t>(kind);
  // The bound is tested before the array is read: with 19 codecs, index 19 already throws.
  // Comparing the kind catches two codecs in swapped places, which would otherwise read values by
  // the wrong rules.
  if (index >= sizeof codecs / sizeof codecs[0] || codecs[index]->kind != kind)
    throw std::logic_error("the codecs are out of step with ValueKind");
  return *codecs[index];
}

}  // namespace pravonix
