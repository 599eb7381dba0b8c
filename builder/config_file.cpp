// The configuration reader: TOML through toml++, then each key read by the codec of its
// kind (value_codecs.h) against the launcher's capacities and forms, then the checks that
// span keys.
#include "config_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

#include <toml++/toml.h>

#include "config_schema.h"
#include "file_io.h"
#include "overrides.h"
#include "toml_text.h"
#include "value_codecs.h"

namespace pravonix {
namespace {

// Reads one configuration into one ConfigResult. The codecs get this object as their ValueInput
// and report problems and hand over values through its overrides. A Reader serves a single text,
// because finish() moves the result out.
class Reader : public ValueInput {
 public:
  Reader(std::string displayName, std::string baseDir, bool unchecked, std::vector<Override> overrides)
      : file_(std::move(displayName)), baseDir_(std::move(baseDir)), unchecked_(unchecked),
        overrides_(std::move(overrides)) {}

  // The steps depend on their order: the options are merged into the parsed tree before any key is
  // read, so their values meet the same codecs and checks as the file's, and the checks that span
  // keys run once every table is in. Problems are collected rather than thrown, so one run can
  // report many.
  ConfigResult read(const std::string& text) {
    toml::table root;
    if (const std::optional<std::size_t> bare = bareNonAscii(text)) {
      // Takes in the continuation bytes (10xxxxxx) so that the message shows a whole character:
      // for "é", C3 A9, the loop steps over A9 and both bytes are quoted.
      std::size_t end = *bare + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      report(lineAt(text, *bare), "syntax",
             "\"" + wellFormedUtf8(text.substr(*bare, end - *bare)) + "\" stands outside quotes",
             "TOML: a text, and a key that holds more than ASCII letters, digits, \"-\" and \"_\", goes between quotes",
             false);
      return finish();
    }
    // Without a parsed tree there is nothing to check, so a syntax error is the only problem
    // reported and the options are not applied.
    try {
      root = toml::parse(text, file_);
    } catch (const toml::parse_error& error) {
      report(static_cast<int>(error.source().begin.line), "syntax", std::string(error.description()), "TOML", false);
      return finish();
    }
    applyOverrides(root, overrides_, [&](std::size_t index, const std::string& key, const std::string& problem,
                                         const std::string& allowed) {
      // Option index 0 becomes line -1, index 1 line -2. The negative numbers cannot clash with
      // the file's lines or with 0, which stands for no line.
      report(-static_cast<int>(index) - 1, key, problem, allowed, false);
    });
    // Must come before the loop: store() encodes each text as it arrives, and the table that holds
    // code_page may come after others that hold texts.
    readCodePage(root);
    for (auto&& [name, node] : root) {
      const std::string table(name.str());
      const int line = static_cast<int>(name.source().begin.line);
      if (std::find(allTables().begin(), allTables().end(), table) == allTables().end()) {
        report(line, table, node.is_table() ? "unknown table" : "unknown key", suggestion("", table), false);
      } else if (!node.is_table()) {
        report(line, table, wrongTypeProblem("a table", node), "", false);
      } else {
        readTable(table, *node.as_table());
      }
    }
    crossChecks();
    return finish();
  }

 private:
  void report(int line, const std::string& key, const std::string& problem, const std::string& allowed,
              bool isCheck) override {
    // The last field tells an error from a warning. A problem marked isCheck becomes a warning
    // when the reader is unchecked; one that is not marked stays an error in either case.
    result_.diagnostics.push_back({file_, line, key, problem, allowed, !(isCheck && unchecked_)});
  }
  void warn(int line, const std::string& key, const std::string& problem, const std::string& allowed) {
    result_.diagnostics.push_back({file_, line, key, problem, allowed, false});
  }

  // The line of a node in the file, or for a value given with --set, minus one less the
  // option's index; finish() turns those into the option's name.
  int lineOf(const toml::node& node) const override {
    // The parser was given file_ as the source path, so a node with another path came from an
    // option. The search runs from the last option back, so of several with the same origin the
    // latest is taken.
    const auto& path = node.source().path;
    if (path && *path != file_) {
      for (std::size_t i = overrides_.size(); i-- > 0;)
        if (overrideOrigin(overrides_[i]) == *path) return -static_cast<int>(i) - 1;
    }
    return static_cast<int>(node.source().begin.line);
  }

  // The file's problems in the order of its lines, then those of the options in theirs.
  ConfigResult finish() {
    // Option lines sort behind the file's: -1 maps to INT_MAX / 2 + 1 and -2 to one more. Problems
    // without a line (0) come first, and the stable sort keeps problems of the same line in the
    // order they were reported.
    const auto order = [](const Diagnostic& d) { return d.line < 0 ? INT_MAX / 2 - d.line : d.line; };
    std::stable_sort(result_.diagnostics.begin(), result_.diagnostics.end(),
                     [&](const Diagnostic& a, const Diagnostic& b) { return order(a) < order(b); });
    // Only after the sort, since this sets the negative lines it relies on to 0. The list kept for
    // launchers without a jar carries the same encoding and needs the same translation.
    for (auto* list : {&result_.diagnostics, &result_.config.unlessJarCarried}) {
      for (Diagnostic& d : *list)
        if (d.line < 0) d.file = overrideOrigin(overrides_[static_cast<std::size_t>(-d.line - 1)]), d.line = 0;
    }
    // The embedded jar's line is kept outside the diagnostics, so its option index is turned into
    // an origin separately.
    int& jarLine = result_.config.embeddedJarLine;
    if (jarLine < 0) result_.config.embeddedJarOrigin = overrideOrigin(overrides_[static_cast<std::size_t>(-jarLine - 1)]), jarLine = 0;
    return std::move(result_);
  }

  // Finds the nearest name by edit distance, with 1 added for a key of another table so that a key
  // of the same table wins a near tie. "serch" under runtime is 1 away from runtime.search; under
  // splash the same key counts as 2. On equal distances the first in schema order stays.
  std::string suggestion(const std::string& table, const std::string& key) const {
    const KeySpec* best = nullptr;
    std::size_t bestDistance = SIZE_MAX;
    std::string bestTable;
    for (const KeySpec& def : allKeys()) {
      const std::size_t distance = levenshtein(key, def.key) + (table == def.table ? 0 : 1);
      if (distance < bestDistance) bestDistance = distance, best = &def;
    }
    // An empty table means the unknown name stood at the top level. Table names carry no extra 1
    // there while every key does, and bestTable is set only when a table beats the best key.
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
    // When the key is absent the configuration keeps the code page it was created with.
    const toml::node* node = root.at_path("executable.code_page").node();
    if (!node) return;
    const std::string allowed = supportedCodePageList() + ", or \"utf-8\" (also 65001)";
    if (const auto* name = node->as_string()) {
      // UTF-8 is the only code page that can be given by name; the others are given by number, so
      // a text such as "1252" is refused here.
      if (!isUtf8Name(name->get())) {
        report(lineOf(*node), "executable.code_page", quoted(name->get()) + " is not a known code page name", allowed,
               false);
        // Later texts are still encoded, with the code page the configuration already had, but
        // store() then leaves out its complaints about missing characters, which would only follow
        // from this error.
        codePageKnown_ = false;
      } else {
        useUtf8();
      }
      return;
    }
    if (!node->is_integer()) return;  // a wrong type is reported with the other keys
    const std::int64_t page = node->as_integer()->get();
    // Tested first because isSupportedCodePage() knows only the 8-bit tables and would refuse
    // 65001.
    if (page == kUtf8CodePage) {
      useUtf8();
      return;
    }
    // The range is tested before the cast: 4294968548 is 2^32 + 1252 and, narrowed to 32 bits,
    // would pass as 1252.
    if (page < INT_MIN || page > INT_MAX || !isSupportedCodePage(static_cast<int>(page))) {
      report(lineOf(*node), "executable.code_page", "code page " + std::to_string(page) + " is not supported",
             allowed, false);
      codePageKnown_ = false;
      return;
    }
    result_.config.codePage = static_cast<int>(page);
  }

  // The letter case does not matter. The lambda takes unsigned char because std::tolower is
  // undefined for negative values, which bytes from 0x80 up can have as plain char.
  static bool isUtf8Name(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "utf-8";
  }

  // The launcher learns from TextCodePage (107) that its texts are UTF-8.
  void useUtf8() {
    result_.config.codePage = kUtf8CodePage;
    // The key must stay in the schema under this name, as the result of findKey() is dereferenced
    // directly.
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
      // Entered before the value is read, so a key counts as given even when its value is then
      // refused. The later checks use present_ to ask whether the user wrote a key, and
      // config.values to ask what was stored for it; a refused value thus does not also draw a
      // "not set" message.
      present_.emplace(def, lineOf(node));
      readValue(*def, node);
    }
  }

  void readValue(const KeySpec& def, const toml::node& node) { codecOf(def.kind).read(def, node, *this); }

  void readInputFile(const KeySpec& def, int line, const std::string& name) override {
    // Backslashes become slashes so that a path written the Windows way also works where a
    // backslash is an ordinary file name character. An absolute name replaces baseDir_ when the
    // two are joined.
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
    // The schema key decides which reader gets the bytes. The last branch takes whatever is not a
    // jar, bitmap or icon, so a new kind of input file needs its own branch before it.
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
        // The raw bytes are stored first on purpose: if manifestAsUtf8() throws, they remain, and
        // an unchecked run embeds them as they are. Otherwise the converted text replaces them,
        // and that is what checkManifest() sees.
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

  // The record comes into being at the first call, so a configuration for which nothing asks for
  // it ends with none.
  VersionRecord& version() override {
    if (!result_.config.version) result_.config.version.emplace();
    return *result_.config.version;
  }

  // Held back until crossChecks(), which adds the strings to the record in schema order, whatever
  // their order in the file.
  void keepVersionString(const KeySpec& def, const std::string& text) override { versionStrings_[&def] = text; }
  void chooseArchitecture(const std::string& name) override { result_.config.architecture = name; }

  // Encodes a text and stores it under the key's id. The problems found here are checks, and the
  // value is stored in spite of them, so an unchecked run carries it into the result.
  void store(const KeySpec& def, int line, const std::string& utf8) override {
    const std::string key = fullName(def);
    if (utf8.find('\0') != std::string::npos)
      report(line, key, "the text contains a NUL character", "the launcher would end the text there", true);
    EncodedText encoded = encodeText(utf8, result_.config.codePage);
    if (codePageKnown_ && !encoded.unmappable.empty()) {
      // One report for the value, naming its first few such characters.
      const std::vector<char32_t>& missing = encoded.unmappable;
      // At most three characters are named: two missing give "A and B", three give "A, B and C",
      // five give "A, B, C and 2 more".
      const std::size_t named = std::min<std::size_t>(missing.size(), 3);
      std::string list;
      for (std::size_t i = 0; i < named; ++i)
        list += (i == 0 ? "" : i + 1 == named && named == missing.size() ? " and " : ", ") + describeCharacter(missing[i]);
      if (named < missing.size()) list += " and " + std::to_string(missing.size() - named) + " more";
      report(line, key,
             (missing.size() == 1 ? "the character " : "the characters ") + list + " cannot" +
                 " be written in code page " + std::to_string(result_.config.codePage),
             "characters of that code page; see executable.code_page", true);
    }
    const std::optional<AcceptedLength> limit = acceptedLength(def);
    // The length is taken after encoding, because that is the form the launcher reads: "€" counts
    // as 1 in code page 1252 but as 3 in UTF-8. A key without a limit skips the test.
    if (limit && encoded.bytes.size() > limit->characters) {
      // Limits count bytes; in an 8-bit code page a byte is a character.
      const bool utf8 = result_.config.codePage == kUtf8CodePage;
      report(line, key,
             "the value is " + std::to_string(encoded.bytes.size()) + (utf8 ? " bytes long in UTF-8" : " characters long"),
             "at most " + std::to_string(limit->characters) + (utf8 ? " bytes" : "") + ": the launcher " +
                 (limit->cut ? "cuts a longer value"
                             : def.id == 110 ? "does not set a longer one" : "refuses to start with a longer one"),
             true);
    }
    // Placeholders use up percent signs in pairs: "%EXEDIR%\lib" has two and passes, "50% of
    // %NAME%" has three and draws the warning.
    if (def.expanded && std::count(encoded.bytes.begin(), encoded.bytes.end(), '%') % 2 != 0)
      warn(line, key, "a lone \"%\" ends the placeholder expansion; the text after the last complete placeholder is dropped",
           "%NAME% placeholders");
    // Comes last because it moves the bytes that the checks above still read.
    result_.config.values[def.id] = std::move(encoded.bytes);
  }

  // A manifest's own activeCodePage must agree with the texts: a UTF-8 process reads 8-bit
  // texts wrong, and an 8-bit one reads UTF-8 texts wrong.
  void checkManifestCodePage() {
    // With a refused code page there is no reliable setting to compare the manifest with, so the
    // check is left out.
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

  // Runs after all tables are read, since the keys it compares may stand in any order. Where a
  // stored value is found, present_.at() has a line for it, because readTable() enters a key
  // before its value is read.
  void crossChecks() {
    const auto has = [&](const char* table, const char* key) { return present_.count(findKey(table, key)) != 0; };
    // With an embedded jar, wrap writes an empty class path when none is given.
    if (has("application", "main_class") && !has("application", "class_path") && !has("application", "embed_jar"))
      report(present_.at(findKey("application", "main_class")), "application.main_class", "a main class needs a class path",
             "set application.class_path too; the launcher fails without it", true);
    // Key 4 is splash.show. It is looked up among the values because only "true" matters; the
    // bitmap needs only to have been given, since a file that failed to load has its own report.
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
    checkInProcess();
    checkStart();
    if (!has("messages", "startup_error"))
      warn(0, "messages.startup_error", "not set", "the launcher fails at once, with an empty message, without it");
    if (result_.config.version) {
      // The strings are added one at a time and the record is measured after each, so the report
      // can name the string that first makes it too long.
      for (const KeySpec& def : allKeys()) {
        auto found = versionStrings_.find(&def);
        if (found == versionStrings_.end()) continue;
        result_.config.version->strings.emplace_back(def.member, found->second);
        checkVersionRecordLength(def);
      }
    }
  }

  // What the launcher starts must be named. Without a jar of the executable's own, a file
  // that names no jar and no main class starts nothing, and the executable as the jar
  // (jar_is_executable) is a jar that is not there; a --launcher that carries one saves both.
  void checkStart() {
    const auto has = [&](const char* key) { return present_.count(findKey("application", key)) != 0; };
    if (!has("embed_jar")) {
      // jar_is_executable names the executable itself; the warning below says what it lacks.
      const auto flag = result_.config.values.find(findKey("application", "jar_is_executable")->id);
      const bool selfAsJar = flag != result_.config.values.end() && flag->second == "true";
      // Goes to a list of its own, as only the caller knows whether the launcher carries a jar.
      // This bypasses report(), so unchecked_ is applied by hand in the last field.
      if (!has("jar") && !has("main_class") && !selfAsJar)
        result_.config.unlessJarCarried.push_back(
            {file_, 0, "application", "names no jar to start: neither application.jar, application.main_class nor "
             "application.embed_jar is set", "the launcher would start the runtime with nothing to run", !unchecked_});
      if (selfAsJar)
        result_.config.unlessJarCarried.push_back(
            {file_, present_.at(findKey("application", "jar_is_executable")), "application.jar_is_executable",
             "the executable is to be the jar, but it carries none", "name the jar with application.embed_jar", false});
    }
    checkRelativeClassPath();
  }

  // Entries of the class-path form reach the runtime as written, so a relative one is found
  // from whatever folder the user started the program in, unless the file sets one.
  void checkRelativeClassPath() {
    const KeySpec* workingDirectory = findKey("application", "working_directory");
    // Only the form with a main class is concerned, and any working directory given in the file
    // ends the question, whatever its value.
    if (!present_.count(findKey("application", "main_class")) || present_.count(workingDirectory)) return;
    // Not relative are entries that begin with a backslash, with a "%" placeholder, or with a
    // drive such as "C:". So "lib\a.jar" is reported and "%EXEDIR%\lib\a.jar" is not. Empty
    // entries are passed over.
    const auto relative = [](const std::string& entry) {
      return !entry.empty() && entry[0] != '\\' && entry[0] != '%' && !(entry.size() >= 2 && entry[1] == ':');
    };
    const std::string advice = "it depends on the folder the program is started from; write %EXEDIR%\\... for the "
                               "executable's folder, or set application.working_directory";
    const KeySpec* jar = findKey("application", "jar");
    const auto jarValue = result_.config.values.find(jar->id);
    // application.jar is looked at only when no jar is embedded.
    const bool jarHeads = jarValue != result_.config.values.end() && !present_.count(findKey("application", "embed_jar"));
    // The stored value is in the launcher's code page, so it is decoded back to UTF-8 for the
    // message.
    if (jarHeads && relative(jarValue->second))
      warn(present_.at(jar), "application.jar",
           quoted(decodeText(jarValue->second, result_.config.codePage)) + " heads the class path as written, relative to the "
           "working directory, which the file does not set", advice);
    const KeySpec* classPath = findKey("application", "class_path");
    const auto entries = result_.config.values.find(classPath->id);
    if (entries == result_.config.values.end()) return;
    std::vector<std::string> found;
    std::size_t start = 0;
    for (;;) {
      // A missing semicolon gives npos, which the minimum turns into the end of the text. For
      // "a;b" the first round takes "a" with end 1, the second "b" with end 3, the size, and the
      // loop stops; an empty value gives one empty entry.
      const std::size_t end = std::min(entries->second.find(';', start), entries->second.size());
      const std::string entry = entries->second.substr(start, end - start);
      if (relative(entry)) found.push_back(quoted(decodeText(entry, result_.config.codePage)));
      if (end == entries->second.size()) break;
      start = end + 1;
    }
    if (found.empty()) return;
    std::string list = found[0];
    // Three entries at most are named, so five relative ones read as the first three "and 2 more".
    for (std::size_t i = 1; i < found.size() && i < 3; ++i) list += ", " + found[i];
    if (found.size() > 3) list += " and " + std::to_string(found.size() - 3) + " more";
    warn(present_.at(classPath), "application.class_path",
         (found.size() == 1 ? "the entry " : "the entries ") + list + (found.size() == 1 ? " is" : " are") +
             " relative to the working directory, which the file does not set",
         advice);
  }

  // executable.app_id must be an ID the system takes; it reaches the application only in
  // the launcher's own process, and there the settings of a second process mean nothing.
  void checkInProcess() {
    // Key 110 is executable.app_id; key 109, read below, is runtime.in_process.
    const auto id = result_.config.values.find(110);
    if (id != result_.config.values.end()) {
      const std::string& text = id->second;
      const int line = present_.at(findKey("executable", "app_id"));
      // An empty text is caught first, which also keeps front() and back() from being called on
      // it. Dots at either end leave an empty part, as in ".a" or "a.", and the loop finds the one
      // in "a..b".
      bool blank = false, emptyPart = text.empty() || text.front() == '.' || text.back() == '.';
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Compared as unsigned, so bytes from 0x80 up are not taken for control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c == 0x7f) blank = true;
        if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') emptyPart = true;
      }
      // An ID without any dot has a single part and is refused too. When it also holds a blank,
      // the message names the blank.
      if (blank || emptyPart || text.find('.') == std::string::npos)
        report(line, "executable.app_id",
               blank ? "the ID holds a blank or a control character" : "the ID is not made of parts separated by dots",
               "at most 128 characters, no blanks, two or more parts separated by dots, such as \"Company.Product\"",
               true);
    }
    const auto inProcess = result_.config.values.find(109);
    const bool inProcessOn = inProcess != result_.config.values.end() && inProcess->second == "true";
    if (id != result_.config.values.end() && !inProcessOn)
      warn(present_.at(findKey("executable", "app_id")), "executable.app_id",
           "with a child process the ID is the launcher's alone and never reaches the application",
           "runtime.in_process = true");
    // What follows concerns only settings that lose their meaning in the launcher's own process.
    // They draw a warning when stored as "true"; a "false" changes nothing and stays silent.
    if (!inProcessOn) return;
    for (const KeySpec* def : {findKey("application", "stay_alive"), findKey("runtime", "private_process_name")}) {
      const auto value = result_.config.values.find(def->id);
      if (value != result_.config.values.end() && value->second == "true")
        warn(present_.at(def), fullName(*def),
             "means nothing when the runtime runs in the launcher's own process",
             "it applies only when the launcher falls back to a child process");
    }
  }

  // The record's blocks carry 16-bit lengths: the string that makes one overflow is named.
  void checkVersionRecordLength(const KeySpec& def) {
    // Once the record is too long, each further string would fail as well, so only the first is
    // reported.
    if (versionTooLong_) return;
    try {
      // Built only to see whether it throws; the result is dropped. The problem is no waivable
      // check, since a record that cannot be built cannot be written.
      buildVersionRecord(*result_.config.version);
    } catch (const FormatError& error) {
      versionTooLong_ = true;
      report(present_.at(&def), fullName(def), error.what(), "shorter version texts: the whole record holds at most 65535 bytes", false);
    }
  }

  std::string file_;
  std::string baseDir_;
  bool unchecked_;
  // Negative lines are indexes into this list, so its order must not change while the reader runs.
  std::vector<Override> overrides_;
  // False once executable.code_page was refused; it silences the checks that depend on the code
  // page.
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

// A file that cannot be read comes back as a result with a single error, not as an exception, so
// callers handle it like any other problem.
ConfigResult readConfigurationFile(const std::string& path, bool unchecked, const std::vector<Override>& overrides) {
  Bytes bytes;
  try {
    bytes = readFileBytes(path);
  } catch (const std::exception& error) {
    ConfigResult result;
    result.diagnostics.push_back({path, 0, "file", std::string("cannot read the configuration file: ") + error.what(), "", true});
    return result;
  }
  // Input files are looked up beside the configuration file: "conf/app.toml" gives "conf". A bare
  // "app.toml" has an empty parent, which becomes "." for the current directory.
  std::string base = std::filesystem::path(path).parent_path().string();
  return readConfigurationText(std::string(bytes.begin(), bytes.end()), path, base.empty() ? "." : base, unchecked,
                               overrides);
}

}  // namespace pravonix
