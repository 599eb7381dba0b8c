// Reading the configuration back: each value is decoded from its code page and turned back
// into the key and form `wrap` takes. What the tool cannot write that way, and the binary
// resources, become comments (TOML) or notes (JSON).
#include "show.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "codepage.h"
#include "config_schema.h"
#include "embedded_jar.h"
#include "file_io.h"
#include "image_files.h"
#include "resource_tree.h"
#include "value_codecs.h"
#include "version_record.h"

namespace pravonix {
namespace {

// Turns the resources of an executable back into configuration text, as TOML or JSON.
// showConfiguration reads the resource tree, refuses an image without a configuration value, and
// settles one code page before any text is decoded. The helpers then fill a single Shown with
// entries and notes per table and a JSON fragment about the binary resources, and a renderer
// formats it at the end, so a finding must be in it by then. A damaged bitmap, icon group, version
// record or jar becomes a note, while a damaged resource directory ends the run with an error that
// runShow prints.
struct Shown {
  std::map<std::string, TableView> tables;
  Strings notes;  // about the executable as a whole
  std::string resourcesJson;
};

// The language whose value the launcher reads. It asks for 0x0400; where that is missing,
// Windows and Wine fall back to the neutral language 0x0000, then to the user's and the
// system's languages, then to US English 0x0409, and at last to the first language stored.
struct ReadLanguage {
  // Points into the language map, which must outlive this; null when the map is empty.
  const ResourceData* data = nullptr;
  std::uint16_t language = 0;
  bool machineDependent = false;  // another language of the user's or system's comes first
};

// With 0x0407 and 0x0409 stored it returns 0x0409 and marks it machine-dependent. With 0x0407
// alone it returns that one unmarked, since there is nothing else to choose from.
ReadLanguage languageRead(const LanguageMap& languages) {
  // The neutral language is written with its type because a braced list in a loop needs elements
  // of one type.
  for (std::uint16_t wanted : {kConfigLanguage, std::uint16_t{0x0000}}) {
    auto found = languages.find(wanted);
    if (found != languages.end()) return {&found->second, wanted, false};
  }
  if (languages.empty()) return {};
  const bool several = languages.size() > 1;
  auto english = languages.find(0x0409);
  if (english != languages.end()) return {&english->second, 0x0409, several};
  // The map is sorted, so the first language is the one with the lowest number.
  return {&languages.begin()->second, languages.begin()->first, several};
}

std::string languageName(std::uint16_t language) {
  // "0x0400" and its NUL take 7 bytes; a 16-bit number never needs more than four digits.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", language);
  return text;
}

// The value of id the launcher reads, or null.
const ResourceData* valueRead(const ResourceTree& tree, std::uint16_t id) {
  const LanguageMap* languages = findLanguages(tree, kRtRcData, id);
  return languages ? languageRead(*languages).data : nullptr;
}

// Looks at the code page field of each value the launcher reads. The sign of the result carries a
// second answer, which the caller must split off: 1252 means that the values name it, -1252 that
// it is only assumed. Without any value the result is negative too, but no note is added.
int storedCodePage(const ResourceTree& tree, Strings& notes) {
  std::optional<std::uint32_t> found;
  bool mixed = false;
  for (const KeySpec& def : allKeys()) {
    const ResourceData* data = def.id ? valueRead(tree, def.id) : nullptr;
    if (!data) continue;
    // Comparing with the previous value is enough: if the values are not all alike, some
    // neighbours differ. For example, 1252, 1252, 65001 is mixed at the third.
    if (found && *found != data->codePage) mixed = true;
    found = data->codePage;
  }
  // UTF-8 is tested apart from the supported code pages and accepted as well.
  if (found && !mixed && (isSupportedCodePage(static_cast<int>(*found)) || *found == kUtf8CodePage))
    return static_cast<int>(*found);
  if (found) notes.push_back("the values do not name one supported code page; they are shown as code page 1252");
  return -kDefaultCodePage;  // negative: not stored, so not shown as a key
}

// Cuts the stored bytes at the first NUL, decodes them and hands both forms to the codec of the
// key's kind, which adds the entry. Oddities in the bytes become notes of the same table and do
// not stop the value from being shown.
void showValue(const KeySpec& def, const ResourceData& data, int codePage, Shown& shown) {
  // operator[] creates the table on first use, and the reference stays valid while other tables
  // are added, since map nodes do not move.
  TableView& table = shown.tables[def.table];
  const std::string label = std::string(def.member) + " (" + std::to_string(def.id) + ")";
  std::string raw(data.bytes.begin(), data.bytes.end());
  const std::size_t nul = raw.find('\0');
  if (nul == std::string::npos) {
    table.notes.push_back(label + " has no terminating NUL; the launcher reads it to the end of its data");
  } else {
    // "abc" with its NUL is 4 bytes with the NUL at 3, so nothing is noted; with two more bytes
    // the size is 6, a note is added, and raw is still cut to "abc".
    if (nul + 1 != raw.size()) table.notes.push_back(label + " has bytes after its terminating NUL, which the launcher ignores");
    raw.resize(nul);
  }
  int undefined = 0;
  const std::string text = decodeText(raw, codePage, &undefined);
  if (undefined) table.notes.push_back(label + " holds " + std::to_string(undefined) + " bytes that code page " +
                                       std::to_string(codePage) + " does not define (shown as U+FFFD)");
  // A kind without a show function adds no entry, though the notes above remain.
  if (const auto show = codecOf(def.kind).show) show(def, raw, text, table);
}

// The code page as wrap takes it, and what the launcher will make of it: it treats its
// texts as UTF-8 only when TextCodePage says so.
void showCodePage(const ResourceTree& tree, int codePage, Shown& shown) {
  TableView& table = shown.tables["executable"];
  // The schema must keep this key, since the result is dereferenced directly.
  const KeySpec& def = *findKey("executable", "code_page");
  const ResourceData* marker = findResource(tree, kRtRcData, def.id, kConfigLanguage);
  std::string stored;
  // Cuts at the first NUL, or takes all the bytes when there is none. A missing marker leaves the
  // text empty, which counts as not UTF-8.
  if (marker) stored = std::string(marker->bytes.begin(), std::find(marker->bytes.begin(), marker->bytes.end(), 0));
  const bool launcherReadsUtf8 = stored == std::to_string(kUtf8CodePage);
  if (codePage == kUtf8CodePage) {
    // Built as a std::string because a bare literal could be taken for the variant's bool.
    table.entries.push_back({def.key, std::string("utf-8")});
    if (!launcherReadsUtf8)
      table.notes.push_back(std::string("the texts are UTF-8 but ") + def.member + " (" + std::to_string(def.id) +
                            ") does not say so, so the launcher cuts them as 8-bit texts; wrap writes it");
  } else {
    // The cast names the variant's integer type exactly, since an int converts to bool as well.
    table.entries.push_back({def.key, std::int64_t{codePage}});
    if (marker)
      table.notes.push_back(std::string(def.member) + " (" + std::to_string(def.id) + ") holds " + tomlString(stored) +
                            " although the texts are in code page " + std::to_string(codePage) +
                            "; wrap removes it");
  }
}

// Which launcher build the executable is, from its PE machine: no resource records it,
// and none needs to, since the machine is what Windows itself goes by.
void showArchitecture(const PeImage& image, Shown& shown) {
  TableView& table = shown.tables["executable"];
  const std::string name = architectureName(image.machine());
  // Only a name that is a launcher build becomes a key; any other machine is reported as a note,
  // so the output never offers it as a setting.
  if (name == "x86" || name == "x64")
    table.entries.push_back({"architecture", name});
  else
    table.notes.push_back("architecture: the executable is a program for " + name + ", which no launcher build is");
}

// Icon groups keep each side in one byte, where 0 stands for 256: sides of 0 and 0 with 32 bits
// give "256x256 32-bit".
std::string describeIcon(const IconImage& image) {
  return std::to_string(image.width ? image.width : 256) + "x" + std::to_string(image.height ? image.height : 256) +
         " " + std::to_string(image.bitCount) + "-bit";
}

// The jar appended to the executable, with what its manifest says about starting it.
template <typename Add>
void showEmbeddedJar(const PeImage& image, Shown& shown, const Add& add) {
  Strings& notes = shown.tables["application"].notes;
  try {
    const std::optional<EmbeddedJar> jar = findEmbeddedJar(image);
    // Comes before the return below, because conflicts are reported even when no jar is found.
    for (const std::string& conflict : javaReadingConflicts(image, jar)) notes.push_back("warning: " + conflict);
    if (!jar) return;
    std::optional<std::string> mainClass, classPath;
    std::string manifestProblem;
    // A try of its own, so that a jar with an unreadable manifest is still reported with its size
    // and entry count instead of as damaged altogether.
    try {
      if (const std::optional<std::string> manifest = readManifest(jar->archive)) {
        mainClass = manifestAttribute(*manifest, "Main-Class");
        classPath = manifestAttribute(*manifest, "Class-Path");
        // Manifest bytes come from the file and may not be valid UTF-8, which the rendered text
        // has to be.
        if (mainClass) mainClass = wellFormedUtf8(*mainClass);
        if (classPath) classPath = wellFormedUtf8(*classPath);
      }
    } catch (const FormatError& error) {
      manifestProblem = wellFormedUtf8(error.what());
    }
    std::string note = "embed_jar: the executable carries a jar of " + std::to_string(jar->size) + " bytes with " +
                       std::to_string(jar->archive.entries.size()) + " entries; its manifest names ";
    note += mainClass ? "Main-Class " + *mainClass : std::string("no Main-Class");
    if (classPath) note += " and Class-Path " + *classPath;
    // Replaces the note built so far, as a failed read says nothing about whether the attributes
    // exist. The closing advice below is appended either way.
    if (!manifestProblem.empty()) note = "embed_jar: the executable carries a jar of " + std::to_string(jar->size) +
                                         " bytes whose manifest cannot be read: " + manifestProblem;
    notes.push_back(note + ". It is not extracted: wrapping this file into this executable again keeps it unless "
                    "embed_jar names another, but another launcher gets no jar from this file (set embed_jar to "
                    "the jar; wrap warns without it)");
    // JSON gets null for an attribute that was not obtained; why the manifest failed is told only
    // in the note.
    add("\"embedded_jar\": {\"bytes\": " + std::to_string(jar->size) + ", \"entries\": " +
        std::to_string(jar->archive.entries.size()) + ", \"main_class\": " + (mainClass ? jsonString(*mainClass) : "null") +
        ", \"class_path\": " + (classPath ? jsonString(*classPath) : "null") + "}");
  } catch (const FormatError& error) {
    notes.push_back("embed_jar: the jar appended to the executable is damaged: " + wellFormedUtf8(error.what()));
  }
}

// Describes the binary resources twice: as notes in the table whose key would set them, and as
// members of one JSON object. A damaged resource gets its note but no JSON member.
void showResources(const PeImage& image, const ResourceTree& tree, Shown& shown) {
  std::string json;
  // Puts the commas between members, so each caller passes one complete "key": value piece and
  // need not know whether others came before.
  const auto add = [&](const std::string& item) { json += (json.empty() ? "" : ", ") + item; };
  if (const ResourceData* bitmap = firstLanguage(tree, kRtBitmap, 1)) {
    try {
      const BitmapSummary s = describeBitmap(ByteView(bitmap->bytes, image.label() + ": splash bitmap"));
      // A bitmap stores a negative height when its rows run from top to bottom, so the sign is
      // dropped for display.
      const std::string size = std::to_string(s.width) + " x " + std::to_string(std::abs(s.height));
      shown.tables["splash"].notes.push_back("bitmap: the executable carries a splash bitmap (" + size + ", " +
                                             std::to_string(s.bitCount) + " bits per pixel, " +
                                             std::to_string(bitmap->bytes.size()) + " bytes); it is not extracted, "
                                             "so set bitmap = \"FILE.bmp\" to carry one again");
      add("\"bitmap\": {\"width\": " + std::to_string(s.width) + ", \"height\": " + std::to_string(std::abs(s.height)) +
          ", \"bits\": " + std::to_string(s.bitCount) + ", \"bytes\": " + std::to_string(bitmap->bytes.size()) + "}");
    } catch (const FormatError& error) {
      shown.tables["splash"].notes.push_back(std::string("bitmap: the splash bitmap is damaged: ") + error.what());
    }
  }
  auto groups = tree.find(ResourceKey::number(kRtGroupIcon));
  // Each level is checked for content before begin() is dereferenced below.
  if (groups != tree.end() && !groups->second.empty() && !groups->second.begin()->second.empty()) {
    // The first group in key order, so a named group comes before numbered ones; of its languages,
    // the lowest number.
    const ResourceData& group = groups->second.begin()->second.begin()->second;
    try {
      // Both grow in the same loop: list is the readable text for the note, items the JSON
      // objects.
      std::string list, items;
      for (const IconGroupEntry& entry : parseIconGroup(ByteView(group.bytes, image.label() + ": icon group"))) {
        list += (list.empty() ? "" : ", ") + describeIcon(entry.image);
        items += std::string(items.empty() ? "" : ", ") + "{\"width\": " +
                 std::to_string(entry.image.width ? entry.image.width : 256) + ", \"height\": " +
                 std::to_string(entry.image.height ? entry.image.height : 256) +
                 ", \"bits\": " + std::to_string(entry.image.bitCount) + "}";
      }
      shown.tables["executable"].notes.push_back("icon: icon group " + groups->second.begin()->first.describe() +
                                                 " with " + (list.empty() ? "no images" : list) +
                                                 "; it is not extracted (wrap keeps the icon unless icon is set)");
      // describe() puts quotes around a group's name, and these are escaped here as part of the
      // string; a numbered group appears as a string too, such as "1".
      add("\"icon\": {\"group\": " + tomlString(groups->second.begin()->first.describe()) + ", \"images\": [" + items + "]}");
    } catch (const FormatError& error) {
      shown.tables["executable"].notes.push_back(std::string("icon: the icon group is damaged: ") + error.what());
    }
  }
  if (const ResourceData* manifest = firstLanguage(tree, kRtManifest, 1)) {
    shown.tables["executable"].notes.push_back("manifest: " + std::to_string(manifest->bytes.size()) +
                                               " bytes; it is not extracted (wrap keeps it unless manifest is set)");
    add("\"manifest\": {\"bytes\": " + std::to_string(manifest->bytes.size()) + "}");
  }
  if (const ResourceData* version = firstLanguage(tree, kRtVersion, 1)) {
    try {
      const VersionRecord record = parseVersionRecord(ByteView(version->bytes, image.label() + ": version record"));
      // Shown as keys only when wrap would write exactly this record from them.
      VersionRecord rebuilt;
      // Collected aside and moved into the version table only once the comparison below succeeds,
      // so a record never ends up half as keys and half as notes.
      TableView keys;
      // The outer loop follows the record, so the rebuilt strings keep its order. A string the
      // schema does not know is left out of rebuilt, which lets the comparison reveal it.
      for (const auto& [name, value] : record.strings) {
        for (const KeySpec& def : allKeys()) {
          if (std::string(def.table) == "version" && name == def.member) {
            keys.entries.push_back({def.key, value});
            rebuilt.strings.emplace_back(name, value);
          }
        }
      }
      for (const auto& [name, value] : record.strings) {
        // The numeric versions are derived from the texts alone. If a record's FileVersion text
        // and its numeric field disagree, the rebuilt bytes differ and the record is shown as
        // notes. A text that does not parse keeps the default numbers.
        if (name == "FileVersion") rebuilt.fileVersion = parseVersionNumbers(value).value_or(rebuilt.fileVersion);
        if (name == "ProductVersion") rebuilt.productVersion = parseVersionNumbers(value).value_or(rebuilt.productVersion);
      }
      std::string strings;
      for (const auto& [name, value] : record.strings)
        strings += (strings.empty() ? "" : ", ") + jsonString(name) + ": " + jsonString(value);
      // Compares whole records byte for byte, so a difference in layout counts as well. The check
      // for entries keeps a record without known strings from being shown as an empty table of
      // keys.
      if (!keys.entries.empty() && buildVersionRecord(rebuilt) == version->bytes) {
        shown.tables["version"].entries = keys.entries;
      } else {
        TableView& table = shown.tables["version"];
        table.notes.push_back("a version record that this tool did not write (wrap keeps it unless [version] is set):");
        // The leading blanks matter: commentLines keeps them, which sets the details in under the
        // line above.
        table.notes.push_back("  file version " + formatVersionNumbers(record.fileVersion) + ", product version " +
                              formatVersionNumbers(record.productVersion));
        for (const auto& [name, value] : record.strings) table.notes.push_back("  " + name + " = " + tomlString(value));
        add("\"version\": {\"file_version\": " + jsonString(formatVersionNumbers(record.fileVersion)) +
            ", \"product_version\": " + jsonString(formatVersionNumbers(record.productVersion)) +
            ", \"strings\": {" + strings + "}}");
      }
    } catch (const FormatError& error) {
      shown.tables["version"].notes.push_back(std::string("the version record is damaged: ") + error.what());
    }
  }
  // Must run before json is wrapped below, because it adds its member through the same lambda.
  showEmbeddedJar(image, shown, add);
  // With nothing added this is "{}", still a valid object for renderJson to insert.
  shown.resourcesJson = "{" + json + "}";
}

// Tries the variant's types in turn; what is neither text, flag nor number must be a list, or
// std::get would throw.
std::string tomlValue(const ShownValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return tomlString(*text);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  std::string list = "[";
  // The opening bracket makes the size 1, so a comma goes in front of each item but the first.
  // Even an empty item adds its two quotes, so the test holds after it.
  for (const std::string& item : std::get<Strings>(value)) list += (list.size() > 1 ? ", " : "") + tomlString(item);
  return list + "]";
}

// Only texts and lists are handled here; flags and numbers look the same in both formats and are
// left to tomlValue.
std::string jsonValue(const ShownValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return jsonString(*text);
  if (const auto* list = std::get_if<Strings>(&value)) {
    std::string out = "[";
    for (const std::string& item : *list) out += (out.size() > 1 ? ", " : "") + jsonString(item);
    return out + "]";
  }
  return tomlValue(value);
}

std::string renderToml(const Shown& shown, const std::string& label) {
  std::string out = "# The configuration that " + label + " carries, as `pravonix show` read it.\n"
                    "# `pravonix wrap FILE.toml` writes it into a launcher again.\n";
  for (const std::string& note : shown.notes) out += commentLines(note);
  // Goes by the schema's table order and not the map's alphabetical one. A table must therefore be
  // listed in allTables to be written.
  for (const std::string& name : allTables()) {
    auto table = shown.tables.find(name);
    if (table == shown.tables.end()) continue;
    out += "\n[" + name + "]\n";
    // Notes come straight after the header, before the keys. A table that has only notes still
    // gets its header, with comments below it.
    for (const std::string& note : table->second.notes) out += commentLines(note);
    for (const ShownEntry& entry : table->second.entries) out += entry.key + " = " + tomlValue(entry.value) + "\n";
  }
  return out;
}

std::string renderJson(const Shown& shown) {
  std::string out = "{\n";
  // JSON has no comments, so the notes of all tables are gathered here behind those about the
  // whole executable, each with its table's name in front: "splash: bitmap: ...".
  Strings notes = shown.notes;
  for (const std::string& name : allTables()) {
    auto table = shown.tables.find(name);
    if (table == shown.tables.end()) continue;
    for (const std::string& note : table->second.notes) notes.push_back(name + ": " + note);
    out += "  " + jsonString(name) + ": {";
    for (std::size_t i = 0; i < table->second.entries.size(); ++i) {
      const ShownEntry& entry = table->second.entries[i];
      out += std::string(i ? ", " : "") + jsonString(entry.key) + ": " + jsonValue(entry.value);
    }
    // A comma can follow every table, because the resources member always comes after the last
    // one.
    out += "},\n";
  }
  out += "  \"resources\": " + shown.resourcesJson + ",\n  \"notes\": [";
  for (std::size_t i = 0; i < notes.size(); ++i) out += std::string(i ? ",\n    " : "\n    ") + jsonString(notes[i]);
  // An empty list closes on the same line as "[]"; otherwise the bracket goes on a line of its own
  // after the last note.
  out += notes.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

std::string escaped(const std::string& utf8, bool json) {
  std::string out = "\"";
  // Unsigned, because with a signed char the bytes from 0x80 up would be negative and pass for
  // control characters below 0x20.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        // TOML does not allow a raw 0x7F in a string; JSON does, but reads the escaped form as the
        // same character.
        if (c < 0x20 || c == 0x7F) {
          // The escape is 6 characters long, so with its NUL it fits.
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04X", c);
          out += code;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  (void)json;  // TOML basic strings and JSON strings escape alike for these characters
  return out + "\"";
}

}  // namespace

std::string tomlString(const std::string& utf8) { return escaped(utf8, false); }

// Names and texts from the executable may hold any character; in a comment a control
// character would make the file unreadable, and a line end would start a live line.
static std::string visibleInComment(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // The conversion keeps UTF-8 bytes out of the control range and makes the shift below give a
    // valid index. A line feed, 0x0A, becomes \x0a.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Fills lines word by word up to width, counted in bytes. With width 12 and no indent, "alpha beta
// gamma" gives "# alpha beta", exactly 12 long, and then "# gamma". A word longer than the width
// is not broken but gets a line of its own, and an empty text gives a lone "#".
std::string commentLines(const std::string& raw, const std::string& indent, std::size_t width) {
  // Made visible before wrapping, so the longer escaped forms count towards the width and no raw
  // line end can get in.
  const std::string text = visibleInComment(raw);
  std::string out, line = "#";
  std::size_t pos = 0;
  // Leading blanks of the text are kept, so indented notes stay indented.
  const std::size_t lead = text.find_first_not_of(' ');
  if (lead != std::string::npos && lead > 0) {
    // These blanks come on top of the one put before each word, so a text with two leading blanks
    // starts with "#" and three. Continuation lines use indent instead.
    line += std::string(lead, ' ');
    pos = lead;
  }
  bool first = true;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    // Without the test of first, an overlong first word would leave an empty comment line above
    // it.
    if (!first && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = "#" + indent;
    }
    line += " " + word;
    first = false;
    // Skips a single blank, so a double one inside the text yields an empty word and is kept as an
    // extra space.
    pos = end + 1;
  }
  return out + line + "\n";
}
std::string jsonString(const std::string& utf8) { return escaped(utf8, true); }

// Makes two passes over the values: the first, by resource, notes unknown ones and languages; the
// second, by schema key, decodes them. Within a table, language notes therefore precede the notes
// about the values themselves.
std::string showConfiguration(const PeImage& image, ShowFormat format) {
  const ResourceTree tree = readResources(image);
  Shown shown;
  bool configured = false;
  if (const NameMap* rcdata = findType(tree, kRtRcData)) {
    for (const auto& [name, languages] : *rcdata) {
      // Configuration values have numeric names, so a named resource is never looked up in the
      // schema.
      const KeySpec* def = name.named ? nullptr : keyForId(name.id);
      if (!def) {
        shown.notes.push_back("RT_RCDATA " + name.describe() + " is not a configuration value; wrap keeps it");
        continue;
      }
      // One known id is enough for the image to count as configured, whatever its value holds.
      configured = true;
      const ReadLanguage read = languageRead(languages);
      const std::string label = std::string(def->member) + " (" + std::to_string(def->id) + ")";
      Strings& notes = shown.tables[def->table].notes;
      if (read.language != kConfigLanguage && read.data) {
        std::string stored;
        for (const auto& entry : languages) stored += (stored.empty() ? "" : ", ") + languageName(entry.first);
        if (read.machineDependent)
          notes.push_back(label + " is stored in languages " + stored + ", not in 0x0400: the launcher reads the one "
                          "of the user's or the system's language where there is one, else " +
                          languageName(read.language) + ", which is shown; wrap writes it as 0x0400");
        else
          notes.push_back(label + " is stored in language " + languageName(read.language) +
                          ", not in 0x0400; the system falls back to it, so the launcher reads it; wrap writes it as "
                          "0x0400");
      }
      for (const auto& entry : languages) {
        // With 0x0400 and 0x0409 stored, only 0x0409 gets this note. Where the choice depends on
        // the machine nothing is said, since any of the languages might be the one read there.
        if (entry.first == read.language || read.machineDependent) continue;
        notes.push_back(label + " is also stored in language " + languageName(entry.first) + ", which the launcher "
                        "does not read (" + languageName(read.language) + " comes first); wrap removes it");
      }
    }
  }
  if (!configured)
    throw FormatError(image.label() + ": carries no Pravonix configuration (none of its resources is a configuration value)");
  int codePage = storedCodePage(tree, shown.notes);
  const bool codePageStored = codePage > 0;
  // Undoes the sign that storedCodePage uses: -1252 becomes 1252 for decoding, while
  // codePageStored remembers not to show it as a key.
  if (!codePageStored) codePage = -codePage;
  // Following the schema puts the keys of a table in schema order, not in the order of their ids.
  // Keys with id 0 have no resource of their own to read.
  for (const KeySpec& def : allKeys()) {
    if (def.id == 0) continue;
    if (const ResourceData* data = valueRead(tree, def.id)) showValue(def, *data, codePage, shown);
  }
  if (codePageStored) showCodePage(tree, codePage, shown);
  showArchitecture(image, shown);
  showResources(image, tree, shown);
  return format == ShowFormat::Toml ? renderToml(shown, image.label()) : renderJson(shown);
}

int runShow(const std::string& path, ShowFormat format, std::ostream& out, std::ostream& err) {
  try {
    const PeImage image(readFileBytes(path), path);
    // The text is complete before anything is written, so a failure while reading leaves out
    // untouched.
    out << showConfiguration(image, format);
    return 0;
  } catch (const FormatError& error) {
    // The FormatErrors raised in this file and by the resource reader begin with the image's
    // label, so the path is added only for other exceptions below.
    err << "pravonix: " << error.what() << "\n";
  } catch (const std::exception& error) {
    err << "pravonix: cannot read " << path << ": " << error.what() << "\n";
  }
  return 1;
}

}  // namespace pravonix
