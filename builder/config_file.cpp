// The configuration reader: TOML through toml++, then one check per key against the
// launcher's capacities and forms, then the checks that span keys.
#include "config_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <toml++/toml.h>

#include "command_line.h"
#include "config_schema.h"
#include "file_io.h"
#include "overrides.h"

namespace pravonix {
namespace {

std::string typeName(const toml::node& node) {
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

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string namedList(const std::vector<NamedNumber>& names) {
  std::string list;
  for (const NamedNumber& n : names) list += (list.empty() ? "" : ", ") + std::string(n.name);
  return list;
}

// "idle (64), below-normal (16384), ..., or 0 (the system's default)".
std::string priorityList() {
  std::string list;
  for (const NamedNumber& n : priorityNames())
    list += (list.empty() ? "" : ", ") + std::string(n.name) + " (" + std::to_string(n.value) + ")";
  return list + ", or 0 (the system's default)";
}

bool isAbsolutePath(const std::string& path) {
  return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

std::string backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class Reader {
 public:
  Reader(std::string displayName, std::string baseDir, bool unchecked, std::vector<Override> overrides)
      : file_(std::move(displayName)), baseDir_(std::move(baseDir)), unchecked_(unchecked),
        overrides_(std::move(overrides)) {}

  ConfigResult read(const std::string& text) {
    toml::table root;
    try {
      root = toml::parse(text, file_);
    } catch (const toml::parse_error& error) {
      report(static_cast<int>(error.source().begin.line), "syntax", std::string(error.description()), "TOML", false);
      return finish();
    }
    applyOverrides(root, overrides_, [&](std::size_t index, const std::string& key, const std::string& problem,
                                         const std::string& allowed) {
      report(-static_cast<int>(index) - 1, key, problem, allowed, false);
    });
    readCodePage(root);
    for (auto&& [name, node] : root) {
      const std::string table(name.str());
      const int line = static_cast<int>(name.source().begin.line);
      if (std::find(allTables().begin(), allTables().end(), table) == allTables().end()) {
        report(line, table, node.is_table() ? "unknown table" : "unknown key", suggestion("", table), false);
      } else if (!node.is_table()) {
        report(line, table, "wrong type: " + typeName(node), "a table", false);
      } else {
        readTable(table, *node.as_table());
      }
    }
    crossChecks();
    return finish();
  }

 private:
  // A problem; `isCheck` marks the capacity, form and range checks that --unchecked relaxes.
  void report(int line, const std::string& key, const std::string& problem, const std::string& allowed, bool isCheck) {
    result_.diagnostics.push_back({file_, line, key, problem, allowed, !(isCheck && unchecked_)});
  }
  void warn(int line, const std::string& key, const std::string& problem, const std::string& allowed) {
    result_.diagnostics.push_back({file_, line, key, problem, allowed, false});
  }

  // The line of a node in the file, or for a value given with --set, minus one less the
  // option's index; finish() turns those into the option's name.
  int lineOf(const toml::node& node) const {
    const auto& path = node.source().path;
    if (path && *path != file_) {
      for (std::size_t i = overrides_.size(); i-- > 0;)
        if (overrideOrigin(overrides_[i]) == *path) return -static_cast<int>(i) - 1;
    }
    return static_cast<int>(node.source().begin.line);
  }

  // The file's problems in the order of its lines, then those of the options in theirs.
  ConfigResult finish() {
    const auto order = [](const Diagnostic& d) { return d.line < 0 ? INT_MAX / 2 - d.line : d.line; };
    std::stable_sort(result_.diagnostics.begin(), result_.diagnostics.end(),
                     [&](const Diagnostic& a, const Diagnostic& b) { return order(a) < order(b); });
    for (Diagnostic& d : result_.diagnostics) {
      if (d.line < 0) d.file = overrideOrigin(overrides_[static_cast<std::size_t>(-d.line - 1)]), d.line = 0;
    }
    int& jarLine = result_.config.embeddedJarLine;
    if (jarLine < 0) result_.config.embeddedJarOrigin = overrideOrigin(overrides_[static_cast<std::size_t>(-jarLine - 1)]), jarLine = 0;
    return std::move(result_);
  }

  std::string suggestion(const std::string& table, const std::string& key) const {
    const KeySpec* best = nullptr;
    std::size_t bestDistance = SIZE_MAX;
    std::string bestTable;
    for (const KeySpec& def : allKeys()) {
      const std::size_t distance = levenshtein(key, def.key) + (table == def.table ? 0 : 1);
      if (distance < bestDistance) bestDistance = distance, best = &def;
    }
    if (table.empty()) {
      for (const std::string& name : allTables()) {
        const std::size_t distance = levenshtein(key, name);
        if (distance < bestDistance) bestDistance = distance, bestTable = name;
      }
    }
    if (!bestTable.empty()) return "did you mean [" + bestTable + "]?";
    return best ? "did you mean " + fullName(*best) + "?" : "";
  }

  // Taken before the texts, which are converted to it.
  void readCodePage(const toml::table& root) {
    const toml::node* node = root.at_path("executable.code_page").node();
    if (!node) return;
    const std::string allowed = supportedCodePageList() + ", or \"utf-8\" (also 65001)";
    if (const auto* name = node->as_string()) {
      if (!isUtf8Name(name->get())) {
        report(lineOf(*node), "executable.code_page", quoted(name->get()) + " is not a known code page name", allowed,
               false);
        codePageKnown_ = false;
      } else {
        useUtf8();
      }
      return;
    }
    if (!node->is_integer()) return;  // a wrong type is reported with the other keys
    const std::int64_t page = node->as_integer()->get();
    if (page == kUtf8CodePage) {
      useUtf8();
      return;
    }
    if (page < INT_MIN || page > INT_MAX || !isSupportedCodePage(static_cast<int>(page))) {
      report(lineOf(*node), "executable.code_page", "code page " + std::to_string(page) + " is not supported",
             allowed, false);
      codePageKnown_ = false;
      return;
    }
    result_.config.codePage = static_cast<int>(page);
  }

  static bool isUtf8Name(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "utf-8";
  }

  // The launcher learns from TextCodePage (107) that its texts are UTF-8.
  void useUtf8() {
    result_.config.codePage = kUtf8CodePage;
    result_.config.values[findKey("executable", "code_page")->id] = std::to_string(kUtf8CodePage);
  }

  void readTable(const std::string& table, const toml::table& entries) {
    for (auto&& [name, node] : entries) {
      const std::string key(name.str());
      const KeySpec* def = findKey(table, key);
      if (!def) {
        report(static_cast<int>(name.source().begin.line), table + "." + key, "unknown key", suggestion(table, key), false);
        continue;
      }
      present_.emplace(def, lineOf(node));
      readValue(*def, node);
    }
  }

  // A string value, or a type error; nullptr then.
  const std::string* stringOf(const KeySpec& def, const toml::node& node, const std::string& allowed) {
    if (const auto* text = node.as_string()) return &text->get();
    report(lineOf(node), fullName(def), "wrong type: " + typeName(node), allowed, false);
    return nullptr;
  }

  // The pieces of a value that may be a string or a list of strings.
  std::optional<std::vector<std::pair<std::string, int>>> pieces(const KeySpec& def, const toml::node& node,
                                                                 bool stringAllowed) {
    const std::string allowed = stringAllowed ? "a string or an array of strings" : "an array of strings";
    std::vector<std::pair<std::string, int>> parts;
    if (const auto* text = node.as_string(); text && stringAllowed) {
      parts.emplace_back(text->get(), lineOf(node));
      return parts;
    }
    const auto* array = node.as_array();
    if (!array) {
      report(lineOf(node), fullName(def), "wrong type: " + typeName(node), allowed, false);
      return std::nullopt;
    }
    bool ok = true;
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      if (const auto* text = item.as_string()) {
        parts.emplace_back(text->get(), lineOf(item));
      } else {
        report(lineOf(item), fullName(def) + "[" + std::to_string(i) + "]", "wrong type: " + typeName(item), "a string", false);
        ok = false;
      }
    }
    if (!ok) return std::nullopt;
    return parts;
  }

  std::optional<std::int64_t> integerOf(const KeySpec& def, const toml::node& node, const std::string& allowed) {
    if (const auto* number = node.as_integer()) return number->get();
    report(lineOf(node), fullName(def), "wrong type: " + typeName(node), allowed, false);
    return std::nullopt;
  }

  void storeNumber(const KeySpec& def, const toml::node& node, std::int64_t value, std::int64_t low, std::int64_t high,
                   const std::string& allowed) {
    if (value < low || value > high)
      report(lineOf(node), fullName(def), std::to_string(value) + " is out of range", allowed, true);
    store(def, lineOf(node), std::to_string(value));
  }

  void readValue(const KeySpec& def, const toml::node& node) {
    const std::string key = fullName(def);
    const int line = lineOf(node);
    const std::string int32Range = "a signed 32-bit integer, -2147483648 to 2147483647";
    switch (def.kind) {
      case ValueKind::Text:
        if (const std::string* text = stringOf(def, node, "a string")) store(def, line, *text);
        break;
      case ValueKind::RuntimePath:
        if (const std::string* text = stringOf(def, node, "a string")) store(def, line, backslashes(*text));
        break;
      case ValueKind::RelativePath:
        if (const std::string* text = stringOf(def, node, "a string")) {
          if (isAbsolutePath(*text))
            report(line, key, quoted(*text) + " is an absolute path",
                   "a path relative to the executable's folder, which the launcher always puts in front", true);
          store(def, line, backslashes(*text));
        }
        break;
      case ValueKind::Flag:
        if (const auto* flag = node.as_boolean()) {
          store(def, line, flag->get() ? "true" : "false");
        } else {
          report(line, key, "wrong type: " + typeName(node), "true or false", false);
        }
        break;
      case ValueKind::Number:
        if (auto value = integerOf(def, node, "an integer")) storeNumber(def, node, *value, INT32_MIN, INT32_MAX, int32Range);
        break;
      case ValueKind::SplashTimeout:
        if (auto value = integerOf(def, node, "an integer")) storeNumber(def, node, *value, 1, 900, "1 to 900 seconds");
        break;
      case ValueKind::Preference:
      case ValueKind::Priority:
        readNamedNumber(def, node);
        break;
      case ValueKind::ClassPath:
        if (auto parts = pieces(def, node, true)) {
          std::string joined;
          for (std::size_t i = 0; i < parts->size(); ++i) {
            const auto& [entry, entryLine] = (*parts)[i];
            if (node.is_array() && entry.find(';') != std::string::npos)
              report(entryLine, key + "[" + std::to_string(i) + "]", quoted(entry) + " contains \";\"",
                     "one entry per list item; the entries are joined with \";\"", true);
            joined += (i ? ";" : "") + backslashes(entry);
          }
          store(def, line, joined);
        }
        break;
      case ValueKind::CommandLine:
        if (auto parts = pieces(def, node, true)) {
          std::string joined;
          // Each list item is one argument; a string is the command-line text itself.
          for (std::size_t i = 0; i < parts->size(); ++i)
            joined += (i ? " " : "") + (node.is_array() ? quoteArgument((*parts)[i].first) : (*parts)[i].first);
          store(def, line, joined);
        }
        break;
      case ValueKind::Environment:
        if (auto parts = pieces(def, node, false)) {
          std::string joined;
          for (std::size_t i = 0; i < parts->size(); ++i) {
            const auto& [entry, entryLine] = (*parts)[i];
            const std::string entryKey = key + "[" + std::to_string(i) + "]";
            const std::size_t equals = entry.find('=');
            if (equals == std::string::npos)
              report(entryLine, entryKey, quoted(entry) + " has no \"=\"", "NAME=VALUE", true);
            else if (equals == 0)
              report(entryLine, entryKey, quoted(entry) + " has no name before \"=\"", "NAME=VALUE", true);
            if (entry.find('\t') != std::string::npos)
              report(entryLine, entryKey, "the entry contains a tab", "no tab: the entries are joined with tabs", true);
            joined += (i ? "\t" : "") + entry;
          }
          store(def, line, joined);
        }
        break;
      case ValueKind::InputFile:
        if (const std::string* text = stringOf(def, node, "a string")) readInputFile(def, line, *text);
        break;
      case ValueKind::SourceList:
        readSourceList(def, node);
        break;
      case ValueKind::VersionOrder:
        readVersionOrder(def, node);
        break;
      case ValueKind::Architecture:
        readArchitecture(def, node);
        break;
      case ValueKind::CodePage:  // its value was taken before the texts
        if (!node.is_string()) integerOf(def, node, "an integer or \"utf-8\"");
        break;
      case ValueKind::VersionNumber:
        if (const std::string* text = stringOf(def, node, "a string")) {
          auto numbers = parseVersionNumbers(*text);
          if (!numbers)
            report(line, key, quoted(*text) + " does not begin with a version number",
                   "up to four numbers 0 to 65535 separated by dots, such as 1.2.3.4", true);
          VersionRecord& record = version();
          (std::string(def.key) == "file_version" ? record.fileVersion : record.productVersion) =
              numbers.value_or(std::array<std::uint16_t, 4>{});
          versionStrings_[&def] = *text;
        }
        break;
      case ValueKind::VersionText:
        if (const std::string* text = stringOf(def, node, "a string")) {
          version();
          versionStrings_[&def] = *text;
        }
        break;
    }
  }

  // The known name nearest to `name`, as a hint.
  static std::string nearestName(const std::string& name, const std::vector<std::string>& names) {
    std::string best;
    std::size_t bestDistance = SIZE_MAX;
    for (const std::string& known : names) {
      const std::size_t distance = levenshtein(name, known);
      if (distance < bestDistance) bestDistance = distance, best = known;
    }
    return "did you mean \"" + best + "\"?";
  }

  static std::string nameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
  }

  void readSourceList(const KeySpec& def, const toml::node& node) {
    const auto parts = pieces(def, node, false);
    if (!parts) return;
    const std::string key = fullName(def);
    const auto& names = runtimeSourceNames();
    if (parts->empty())
      report(lineOf(node), key, "the list is empty, so no runtime is ever found", "one or more of " + nameList(names), true);
    std::string joined;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < parts->size(); ++i) {
      const auto& [name, nameLine] = (*parts)[i];
      const std::string entryKey = key + "[" + std::to_string(i) + "]";
      if (std::find(names.begin(), names.end(), name) == names.end())
        report(nameLine, entryKey, quoted(name) + " is not a known source", nearestName(name, names), false);
      else if (std::find(seen.begin(), seen.end(), name) != seen.end())
        report(nameLine, entryKey, quoted(name) + " is listed twice", "each source once", true);
      seen.push_back(name);
      joined += (i ? ";" : "") + name;
    }
    store(def, lineOf(node), joined);
  }

  void readVersionOrder(const KeySpec& def, const toml::node& node) {
    const std::string* text = stringOf(def, node, "\"text\" or \"numeric\"");
    if (!text) return;
    const auto& names = versionOrderNames();
    if (std::find(names.begin(), names.end(), *text) == names.end()) {
      report(lineOf(node), fullName(def), quoted(*text) + " is not a version order", nearestName(*text, names), false);
      return;
    }
    store(def, lineOf(node), *text);
  }

  void readArchitecture(const KeySpec& def, const toml::node& node) {
    const std::string* text = stringOf(def, node, "\"x86\" or \"x64\"");
    if (!text) return;
    const auto& names = architectureNames();
    if (std::find(names.begin(), names.end(), *text) == names.end()) {
      report(lineOf(node), fullName(def), quoted(*text) + " is not a launcher architecture", "\"x86\" or \"x64\"",
             false);
      return;
    }
    result_.config.architecture = *text;
  }

  void readNamedNumber(const KeySpec& def, const toml::node& node) {
    const bool preference = def.kind == ValueKind::Preference;
    const auto& names = preference ? preferenceNames() : priorityNames();
    const std::string allowed = preference ? "0 to 3, or one of " + namedList(names)
                                           : "one of " + namedList(names) + ", or their numbers, or 0";
    if (const auto* text = node.as_string()) {
      for (const NamedNumber& n : names) {
        if (text->get() == n.name) {
          store(def, lineOf(node), std::to_string(n.value));
          return;
        }
      }
      report(lineOf(node), fullName(def), quoted(text->get()) + " is not a known name", allowed, false);
    } else if (const auto* number = node.as_integer()) {
      if (preference) {
        storeNumber(def, node, number->get(), 0, 3, allowed);
      } else {
        // The value goes to process creation as its flags: any other bit would ask for a
        // suspended, debugged or extended start.
        const std::int64_t value = number->get();
        const bool known = value == 0 || std::any_of(names.begin(), names.end(),
                                                     [&](const NamedNumber& n) { return n.value == value; });
        if (!known) report(lineOf(node), fullName(def), std::to_string(value) + " is not a priority class", priorityList(), true);
        store(def, lineOf(node), std::to_string(value));
      }
    } else {
      report(lineOf(node), fullName(def), "wrong type: " + typeName(node), "a string or an integer", false);
    }
  }

  void readInputFile(const KeySpec& def, int line, const std::string& name) {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path path = std::filesystem::path(baseDir_) / relative;
    Bytes bytes;
    try {
      bytes = readFileBytes(path.string());
    } catch (const std::exception& error) {
      report(line, fullName(def), "cannot read " + quoted(name) + ": " + error.what(),
             line < 0 ? "a file relative to the current directory" : "a file relative to the configuration file", false);
      return;
    }
    const std::string key = def.key;
    try {
      if (key == "embed_jar") {
        result_.config.embeddedJar = readJarFile(bytes, name);
        result_.config.embeddedJarLine = line;
        if (const std::uint64_t skipped = result_.config.embeddedJar->skippedStart)
          warn(line, fullName(def), std::to_string(skipped) + " bytes in front of the jar's first entry (such as a launch "
               "script) are not carried into the executable", "");
      } else if (key == "bitmap") {
        result_.config.bitmap = readBitmapFile(bytes, name);
      } else if (key == "icon") {
        result_.config.icon = readIconFile(bytes, name);
      } else {
        result_.config.manifest = bytes;
        result_.config.manifest = manifestAsUtf8(bytes, name);
        checkManifest(*result_.config.manifest, name);
      }
    } catch (const FormatError& error) {
      const char* kind = key == "bitmap"      ? "a Windows BMP file"
                         : key == "icon"      ? "a Windows ICO file"
                         : key == "embed_jar" ? "a jar: a zip archive without zip64 records"
                                              : "an XML manifest";
      // A manifest is embedded as it is, so only its form can be waived; images must parse.
      report(line, fullName(def), error.what(), kind, key == "manifest");
    }
  }

  VersionRecord& version() {
    if (!result_.config.version) result_.config.version.emplace();
    return *result_.config.version;
  }

  // Converts a text to the code page, checks what the launcher can hold, and keeps it.
  void store(const KeySpec& def, int line, const std::string& utf8) {
    const std::string key = fullName(def);
    if (utf8.find('\0') != std::string::npos)
      report(line, key, "the text contains a NUL character", "the launcher would end the text there", true);
    EncodedText encoded = encodeText(utf8, result_.config.codePage);
    if (codePageKnown_) {
      for (char32_t c : encoded.unmappable)
        report(line, key, "the character " + describeCharacter(c) + " cannot be written in code page " +
                              std::to_string(result_.config.codePage),
               "characters of that code page; see executable.code_page", true);
    }
    const std::optional<AcceptedLength> limit = acceptedLength(def);
    if (limit && encoded.bytes.size() > limit->characters) {
      // Limits count bytes; in an 8-bit code page a byte is a character.
      const bool utf8 = result_.config.codePage == kUtf8CodePage;
      report(line, key,
             "the value is " + std::to_string(encoded.bytes.size()) + (utf8 ? " bytes long in UTF-8" : " characters long"),
             "at most " + std::to_string(limit->characters) + (utf8 ? " bytes" : "") + ": the launcher " +
                 (limit->cut ? "cuts a longer value" : "refuses to start with a longer one"),
             true);
    }
    if (def.expanded && std::count(encoded.bytes.begin(), encoded.bytes.end(), '%') % 2 != 0)
      warn(line, key, "a lone \"%\" ends the placeholder expansion; the text after the last complete placeholder is dropped",
           "%NAME% placeholders");
    result_.config.values[def.id] = std::move(encoded.bytes);
  }

  // A manifest's own activeCodePage must agree with the texts: a UTF-8 process reads 8-bit
  // texts wrong, and an 8-bit one reads UTF-8 texts wrong.
  void checkManifestCodePage() {
    if (!result_.config.manifest || !codePageKnown_) return;
    const std::optional<std::string> setting = manifestActiveCodePage(*result_.config.manifest);
    if (!setting) return;
    const KeySpec* def = findKey("executable", "manifest");
    const int line = present_.count(def) ? present_.at(def) : 0;
    const bool settingIsUtf8 = isUtf8Name(*setting);
    if (result_.config.codePage == kUtf8CodePage && !settingIsUtf8)
      report(line, "executable.manifest", "the manifest sets activeCodePage " + quoted(*setting) + " but the texts are UTF-8",
             "activeCodePage UTF-8, or none: wrap adds it", true);
    if (result_.config.codePage != kUtf8CodePage && settingIsUtf8)
      report(line, "executable.manifest",
             "the manifest sets activeCodePage UTF-8 but the texts are in code page " +
                 std::to_string(result_.config.codePage),
             "executable.code_page = \"utf-8\", or a manifest without activeCodePage", true);
  }

  void crossChecks() {
    const auto has = [&](const char* table, const char* key) { return present_.count(findKey(table, key)) != 0; };
    // With an embedded jar, wrap writes an empty class path when none is given.
    if (has("application", "main_class") && !has("application", "class_path") && !has("application", "embed_jar"))
      report(present_.at(findKey("application", "main_class")), "application.main_class", "a main class needs a class path",
             "set application.class_path too; the launcher fails without it", true);
    const auto show = result_.config.values.find(4);
    if (show != result_.config.values.end() && show->second == "true" && !has("splash", "bitmap"))
      warn(present_.at(findKey("splash", "show")), "splash.show", "the splash is on but no splash.bitmap is given",
           "the launcher fails to start without a bitmap");
    for (const char* key : {"search", "version_order"})
      if (has("runtime", key) && !has("runtime", "min_version"))
        warn(present_.at(findKey("runtime", key)), std::string("runtime.") + key,
             "the registry is searched only when runtime.min_version is set",
             "set runtime.min_version, such as \"1.8\"");
    checkManifestCodePage();
    if (!has("messages", "startup_error"))
      warn(0, "messages.startup_error", "not set", "the launcher fails at once, with an empty message, without it");
    if (result_.config.version) {
      for (const KeySpec& def : allKeys()) {
        auto found = versionStrings_.find(&def);
        if (found == versionStrings_.end()) continue;
        result_.config.version->strings.emplace_back(def.member, found->second);
        checkVersionRecordLength(def);
      }
    }
  }

  // The record's blocks carry 16-bit lengths: the string that makes one overflow is named.
  void checkVersionRecordLength(const KeySpec& def) {
    if (versionTooLong_) return;
    try {
      buildVersionRecord(*result_.config.version);
    } catch (const FormatError& error) {
      versionTooLong_ = true;
      report(present_.at(&def), fullName(def), error.what(), "shorter version texts: the whole record holds at most 65535 bytes", false);
    }
  }

  std::string file_;
  std::string baseDir_;
  bool unchecked_;
  std::vector<Override> overrides_;
  bool codePageKnown_ = true;
  bool versionTooLong_ = false;
  ConfigResult result_;
  std::map<const KeySpec*, int> present_;  // the keys given, with their lines
  std::map<const KeySpec*, std::string> versionStrings_;
};

}  // namespace

ConfigResult readConfigurationText(const std::string& text, const std::string& displayName,
                                   const std::string& baseDir, bool unchecked, const std::vector<Override>& overrides) {
  return Reader(displayName, baseDir, unchecked, overrides).read(text);
}

ConfigResult readConfigurationFile(const std::string& path, bool unchecked, const std::vector<Override>& overrides) {
  Bytes bytes;
  try {
    bytes = readFileBytes(path);
  } catch (const std::exception& error) {
    ConfigResult result;
    result.diagnostics.push_back({path, 0, "file", std::string("cannot read the configuration file: ") + error.what(), "", true});
    return result;
  }
  std::string base = std::filesystem::path(path).parent_path().string();
  return readConfigurationText(std::string(bytes.begin(), bytes.end()), path, base.empty() ? "." : base, unchecked,
                               overrides);
}

}  // namespace pravonix
