// `show` over values the tool writes and over values it does not write (as another tool
// or a hand edit may leave them): each becomes a key or a comment that says why.
#include <gtest/gtest.h>

#include "config_file.h"
#include "resource_tree.h"
#include "show.h"
#include "test_files.h"
#include "version_record.h"
#include "wrap.h"

namespace pravonix {
namespace {

// Turns a string into the bytes of one stored value, with a NUL after it unless `terminated` is
// false. A std::string keeps its length, so a NUL inside it survives: the three characters a, NUL,
// b become four bytes, which gives a value with data after its first NUL.
Bytes text(const std::string& value, bool terminated = true) {
  Bytes bytes(value.begin(), value.end());
  if (terminated) bytes.push_back(0);
  return bytes;
}

// Comment lines joined again where `show` wrapped them.
std::string unwrapped(std::string shown) {
  // The pattern is five characters: a line feed, `#` and three spaces, the indent of a continued
  // comment. An ordinary comment has one space after `#` and keeps its own line, as do keys. Each
  // replacement removes one line feed, so the loop ends.
  for (std::size_t at; (at = shown.find("\n#   ")) != std::string::npos;) shown.replace(at, 5, " ");
  return shown;
}

// The fixture with `tree`'s RT_RCDATA entries in place of its own.
PeImage withValues(const std::map<std::uint16_t, ResourceData>& values, std::uint16_t language = 0x0400) {
  // Only the ids in `values` are put into the tree. The fixture's other entries stay, which is why
  // RT_RCDATA 500 still turns up in the expected output. The default language 0x0400 is the one
  // that draws no language note.
  const PeImage stub(test::readFixture("stub.exe"), "stub.exe");
  ResourceTree tree = readResources(stub);
  for (const auto& [id, data] : values) putResource(tree, kRtRcData, id, language, data);
  std::vector<std::string> notes;
  // Entries in a resource section hold the addresses of their data, so the section can be built
  // only once its own address is known; the callback receives it. The second argument is the name
  // that `show` prints in its heading.
  return PeImage(stub.withResourceSection([&](std::uint32_t rva) { return buildResourceSection(tree, rva); }, notes),
                 "app.exe");
}

// One value for each kind of conversion: booleans, numbers, lists and names. "2" becomes
// "jdk-first" and "16384" (0x4000, the Windows below-normal priority class) becomes
// "below-normal". The class path splits at semicolons and keeps its empty middle item, the
// environment splits at the tab, and an empty string still gives a key. The title bytes C6 E8 E2
// EE are Cyrillic letters in code page 1251.
TEST(Show, ValuesBecomeTheKeysAndFormsWrapTakes) {
  const PeImage image = withValues({
      {1, {text("%EXEDIR%\\jre"), 1251}},
      {4, {text("true"), 1251}},
      {9, {text("false"), 1251}},
      {10, {text("\xC6\xE8\xE2\xEE \"q\"\t\\"), 1251}},
      {16, {text("lib\\*.jar;;conf"), 1251}},
      {18, {text("2"), 1251}},
      {19, {text("A=1\tB=%A%"), 1251}},
      {20, {text("16384"), 1251}},
      {25, {text("-7"), 1251}},
      {6, {text("900"), 1251}},
      {13, {text(""), 1251}},
  });
  // The whole text is compared, so the order of tables and keys, the blank lines and the points
  // where comments wrap are all fixed here. Backslashes are escaped twice, for C++ and for TOML:
  // four in this source are two in the output and one in the stored value.
  EXPECT_EQ(showConfiguration(image, ShowFormat::Toml),
            "# The configuration that app.exe carries, as `pravonix show` read it.\n"
            "# `pravonix wrap FILE.toml` writes it into a launcher again.\n"
            "# RT_RCDATA 500 is not a configuration value; wrap keeps it\n"
            "\n[runtime]\nbundled = \"%EXEDIR%\\\\jre\"\npreference = \"jdk-first\"\nprivate_process_name = false\n"
            "\n[application]\nclass_path = [\"lib\\\\*.jar\", \"\", \"conf\"]\narguments = \"\"\n"
            "environment = [\"A=1\", \"B=%A%\"]\npriority = \"below-normal\"\n"
            "\n[heap]\ninitial_mb = -7\n"
            "\n[splash]\nshow = true\ntimeout = 900\n"
            "\n[messages]\ntitle = \"\u0416\u0438\u0432\u043E \\\"q\\\"\\t\\\\\"\n"
            "\n[executable]\n"
            "# icon: icon group 1 with 16x16 32-bit; it is not extracted (wrap keeps the icon unless icon\n"
            "#   is set)\n"
            "# manifest: 323 bytes; it is not extracted (wrap keeps it unless manifest is set)\n"
            "code_page = 1251\n"
            "architecture = \"x86\"\n"
            "\n[version]\n"
            "# a version record that this tool did not write (wrap keeps it unless [version] is set):\n"
            "#   file version 9.8.7.6, product version 9.8.0.0\n"
            "#   FileVersion = \"9.8.7.6\"\n"
            "#   ProductName = \"Test stub\"\n"
            "#   InternalName = \"stub\"\n");
}

// The stored bytes as text (a table of vectors makes g++ 12 warn about its temporaries).
struct ForeignCase {
  // The RT_RCDATA id under which the value is stored; it decides which key or message name the
  // note speaks of.
  std::uint16_t id;
  std::string stored;
  // Goes into the resource entry beside the bytes. The row with 0 checks that show falls back to
  // 1252 and leaves out the code_page key.
  std::uint32_t codePage;
  std::string note;  // a comment line the value must produce
  // Matched only at the start of a line, so the same word inside a comment does not count. Empty
  // means that nothing is checked.
  std::string absentLine;  // a key line that must not appear
  bool terminated = true;  // a NUL follows `stored`
};

// Each row stores a single odd value. Some lose their key and leave only a comment; others, such
// as a title without its NUL, are checked for the comment alone. For the limits: "0000000090" cut
// to nine characters is 000000009, so 9, and 1234567890123456789, the first 19 digits of the
// longest row, is held down to 2147483647.
TEST(Show, FormsTheToolDoesNotWriteBecomeComments) {
  const std::vector<ForeignCase> table = {
      {4, "TRUE", 1252, "# show is stored as \"TRUE\", a form this tool does not write; the launcher reads it",
       "show ="},
      {11, "true ", 1252, "# stay_alive is stored as \"true \", a form this tool does not write;", "stay_alive ="},
      {25, " 42abc", 1252, "reads it as 42", "initial_mb ="},
      {18, "+1", 1252, "the launcher reads it as 1", "preference ="},
      {6, "abc", 1252, "the launcher reads it as 0", "timeout ="},
      {10, "no end", 1252, "# MessageTitle (10) has no terminating NUL; the launcher reads it to the end of its data", "",
       false},
      {10, std::string("a\0b", 3), 1252, "# MessageTitle (10) has bytes after its terminating NUL, which the launcher", ""},
      {14, "lib/app.jar", 1252, "# jar is stored with \"/\", which wrap writes as \"\\\"", ""},
      {10, "x", 0, "# the values do not name one supported code page; they are shown as code page 1252",
       "code_page ="},
      {10, "\xAA", 1253, "# MessageTitle (10) holds 1 bytes that code page 1253 does not define (shown as U+FFFD)", ""},
      // Numbers as the launcher reads them: their first 19 characters, held in the signed 32-bit range.
      {25, "12345678901234567890123", 1252, "the launcher reads it as 2147483647", "initial_mb ="},
      {27, "9223372036854775807", 1252, "the launcher reads it as 2147483647", "max_mb ="},
      {26, "-9999999999", 1252, "the launcher reads it as -2147483648", "initial_percent ="},
      {28, "0000000000000000000042", 1252, "the launcher reads it as 0", "max_percent ="},
      // The time-out is read through 9 characters, and outside 1 to 900 means 60.
      {6, "0000000090", 1252, "the launcher reads it as 9", "timeout ="},
      {6, "1000", 1252, "the launcher reads it as 1000, outside 1 to 900, so it uses 60", "timeout ="},
      {115, "Error", 1252, "# icon is stored as \"Error\", a form this tool does not write; the launcher shows the box "
                          "without an icon", "icon ="},
  };
  for (const ForeignCase& row : table) {
    SCOPED_TRACE(row.note);
    const ResourceData data{text(row.stored, row.terminated), row.codePage};
    // The notes are written here as one line, while show breaks long comments, so the output has
    // to be joined before the search.
    const std::string shown = unwrapped(showConfiguration(withValues({{row.id, data}}), ShowFormat::Toml));
    EXPECT_NE(shown.find(row.note), std::string::npos) << shown;
    if (!row.absentLine.empty()) {
      // The leading line feed ties the match to a live key. Joining removes line feeds only before
      // continued comments, so a key line would still have its own.
      EXPECT_EQ(shown.find("\n" + row.absentLine), std::string::npos) << shown;
    }
  }
}

// The header and the key are matched together, which proves both the table and that the key comes
// first in it.
TEST(Show, TheNewSplashAndMessageKeysInTheirTables) {
  const std::string shown = showConfiguration(
      withValues({{114, {text("true"), 1252}}, {115, {text("warning"), 1252}}}), ShowFormat::Toml);
  EXPECT_NE(shown.find("\n[splash]\nruntime_first = true\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n[messages]\nicon = \"warning\"\n"), std::string::npos) << shown;
}

// First the forms that have keys: the search list splits at semicolons into an array, in its
// stored order, and the three keys must follow each other directly under their header. Then values
// that need a note: an unknown source, an empty list, and a name in the wrong case.
TEST(Show, RuntimeSearchBecomesItsListAndOrder) {
  const std::string shown = showConfiguration(
      withValues({{2, {text("17"), 1252}}, {105, {text("zulu;adoptium;java_home"), 1252}}, {106, {text("numeric"), 1252}}}),
      ShowFormat::Toml);
  EXPECT_NE(shown.find("\n[runtime]\nmin_version = \"17\"\nsearch = [\"zulu\", \"adoptium\", \"java_home\"]\n"
                       "version_order = \"numeric\"\n"),
            std::string::npos)
      << shown;
  const struct {
    std::uint16_t id;
    const char* stored;
    const char* note;        // a comment line the value must produce
    const char* absentLine;  // a key line that must not appear, or empty
  } rows[] = {
      {105, "zulu;temurin",
       "# search names \"temurin\", which is no source the launcher knows; it passes it over, and wrap takes it only "
       "with --unchecked", ""},
      {105, "", "# search is stored empty: the launcher finds no runtime, and wrap refuses an empty list", ""},
      {106, "NUMERIC",
       "# version_order is stored as \"NUMERIC\", which is no version order; the launcher compares versions as text, and "
       "wrap takes it only with --unchecked", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.note);
    // Each row gets an image of its own, so a note cannot come from another row's value.
    const std::string foreign =
        unwrapped(showConfiguration(withValues({{row.id, {text(row.stored), 1252}}}), ShowFormat::Toml));
    EXPECT_NE(foreign.find(row.note), std::string::npos) << foreign;
    if (row.absentLine[0]) {
      EXPECT_EQ(foreign.find("\n" + std::string(row.absentLine)), std::string::npos) << foreign;
    }
  }
}

// A value the tool checks by name, stored as no name it knows (another tool, a hand edit):
// `show` prints it with a comment, `wrap --unchecked` takes it back to the same bytes with a
// warning, and `wrap` without it refuses it.
TEST(Show, UnknownNamesRoundTripThroughWrapUnchecked) {
  const struct {
    std::uint16_t id;
    const char* stored;
  } rows[] = {
      {105, "e"},              // runtime.search: the fuzz run's input
      {105, "zulu;temurin"},   // runtime.search
      {106, "NUMERIC"},        // runtime.version_order
      {18, "7"},               // runtime.preference: shown as its number
      {20, "5"},               // executable.priority: shown as its number
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.id) + " stored as " + row.stored);
    // Kept wrapped, unlike in the tests above, because the exact text that show prints is what the
    // reader must accept.
    const std::string shown = showConfiguration(withValues({{row.id, {text(row.stored), 1252}}}), ShowFormat::Toml);
    const ConfigResult unchecked = readConfigurationText(shown, "shown.toml", "/nonexistent", true);
    bool warned = false;
    for (const Diagnostic& diagnostic : unchecked.diagnostics) {
      EXPECT_FALSE(diagnostic.error) << diagnostic.format() << "\n" << shown;
      // Two demands in one loop: no diagnostic may be an error, and at least one must exist, so a
      // value taken back silently fails as well.
      warned = warned || !diagnostic.error;
    }
    EXPECT_TRUE(warned) << shown;
    // An assertion that stops the test, because at() below would throw if the id were absent.
    ASSERT_EQ(1u, unchecked.config.values.count(row.id)) << shown;
    // The configuration holds the text without its NUL, so it is compared with the plain string. A
    // value shown as a number, such as 7, must come back as the same digits.
    EXPECT_EQ(row.stored, unchecked.config.values.at(row.id));
    // The same text without the unchecked flag must give at least one error; otherwise the rows
    // would not prove that the flag matters.
    EXPECT_TRUE(hasErrors(readConfigurationText(shown, "shown.toml", "/nonexistent", false).diagnostics)) << shown;
  }
}

// Names another tool left in the executable go into comments: a line end there must not
// start a live line, nor a control character make the file unreadable.
TEST(Show, NamesFromTheExecutableStayInsideTheirComments) {
  const PeImage stub(test::readFixture("stub.exe"), "stub.exe");
  ResourceTree tree = readResources(stub);
  // Gives the image one genuine configuration value. Without one, show throws instead of printing,
  // and the read back below would have nothing to compare.
  putResource(tree, kRtRcData, 101, 0x0400, {text("x"), 1252});
  VersionRecord record;
  // If the first name were printed raw, its line feeds would open a real [runtime] table with a
  // bundled key, and the final `#` would hide the rest of the line, so the file would still parse.
  // The second name holds a control character that TOML forbids even in comments.
  record.strings = {{"Odd\n[runtime]\nbundled = \"C:\\\\elsewhere\"\n#", "1"}, {"Bell\x07", "2"}};
  // Drops the fixture's own version resources, so the record put next is the only one for show to
  // find.
  tree[ResourceKey::number(kRtVersion)].clear();
  putResource(tree, kRtVersion, 1, 0x0409, {buildVersionRecord(record), 0});
  std::vector<std::string> notes;
  const PeImage image(stub.withResourceSection([&](std::uint32_t rva) { return buildResourceSection(tree, rva); }, notes),
                      "app.exe");
  const std::string shown = showConfiguration(image, ShowFormat::Toml);
  const ConfigResult back = readConfigurationText(shown, "shown.toml", "/nonexistent", false);
  for (const Diagnostic& diagnostic : back.diagnostics) EXPECT_FALSE(diagnostic.error) << diagnostic.format() << shown;
  // The maps must be equal, not just contain 101: a bundled key that escaped from the name would
  // appear as a further entry, id 1.
  EXPECT_EQ(back.config.values, (std::map<std::uint16_t, std::string>{{101, "x"}})) << shown;
  // The line feed must be visible as the four characters \x0a, with the text after it still on the
  // same line.
  EXPECT_NE(shown.find("Odd\\x0a[runtime]"), std::string::npos) << shown;
}

// The fixture with MessageTitle stored in each of `languages`, its text naming the language.
PeImage withTitleIn(const std::vector<std::uint16_t>& languages) {
  const PeImage stub(test::readFixture("stub.exe"), "stub.exe");
  ResourceTree tree = readResources(stub);
  // The same id is put once for each language, and the copies stand side by side. The text is the
  // language in decimal, so the title shown tells which copy was chosen: 0x0409 gives "1033".
  for (std::uint16_t language : languages) putResource(tree, kRtRcData, 10, language, {text(std::to_string(language)), 1252});
  std::vector<std::string> notes;
  return PeImage(stub.withResourceSection([&](std::uint32_t rva) { return buildResourceSection(tree, rva); }, notes),
                 "app.exe");
}

struct LanguageCase {
  std::vector<std::uint16_t> stored;
  std::string title;  // the value the launcher reads
  std::string note;
};

// The rows walk through the choice: 0x0400 wins over others, then 0x0000. With neither, a single
// language is read by fallback. With several, 0x0409 is shown even after 0x0407, and if it is
// absent too, 0x0407 is shown ahead of 0x040C. The note must name the copies that are not read or
// the language that wrap will change.
TEST(Show, AValueInAnotherLanguageIsTheOneTheLauncherReads) {
  const std::vector<LanguageCase> table = {
      {{0x0400, 0x0409}, "1024",
       "# MessageTitle (10) is also stored in language 0x0409, which the launcher does not read (0x0400 comes first); "
       "wrap removes it"},
      {{0x0409}, "1033",
       "# MessageTitle (10) is stored in language 0x0409, not in 0x0400; the system falls back to it, so the launcher "
       "reads it; wrap writes it as 0x0400"},
      {{0x0000, 0x0409}, "0",
       "# MessageTitle (10) is also stored in language 0x0409, which the launcher does not read (0x0000 comes first); "
       "wrap removes it"},
      {{0x0407, 0x0409}, "1033",
       "# MessageTitle (10) is stored in languages 0x0407, 0x0409, not in 0x0400: the launcher reads the one of the "
       "user's or the system's language where there is one, else 0x0409, which is shown; wrap writes it as 0x0400"},
      {{0x0407, 0x040C}, "1031", "else 0x0407, which is shown"},
  };
  for (const LanguageCase& row : table) {
    SCOPED_TRACE(row.note);
    const std::string shown = unwrapped(showConfiguration(withTitleIn(row.stored), ShowFormat::Toml));
    // The line feeds on both sides make this the complete key line, so "0" cannot match the end of
    // a longer number.
    EXPECT_NE(shown.find("\ntitle = \"" + row.title + "\"\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(row.note), std::string::npos) << shown;
  }
}

// The untouched fixture does have an RT_RCDATA entry, 500, but no configuration value, and that
// must raise FormatError rather than print an empty configuration.
TEST(Show, OtherLanguagesAndMissingConfiguration) {
  try {
    showConfiguration(PeImage(test::readFixture("stub.exe"), "stub.exe"), ShowFormat::Toml);
    // Reached only if show returned normally; without it, a missing exception would let the test
    // pass.
    ADD_FAILURE() << "shown";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(), "stub.exe: carries no Pravonix configuration (none of its resources is a configuration value)");
  }
}

// Here the image comes from wrapImage, not from resources put in by hand, so this checks that show
// reads back what wrap writes. The version record then becomes keys instead of the comments a
// foreign record gets.
TEST(Show, TheToolsOwnVersionRecordBecomesKeysAndJsonHasTheSameValues) {
  Configuration config;
  // The byte E9 is é in code page 1252, which the output names although it is not set here. The
  // JSON must show the character in UTF-8.
  config.values = {{10, "T\xE9"}, {11, "true"}, {27, "128"}, {16, "a;b"}};
  VersionRecord version;
  version.fileVersion = {1, 2, 0, 0};
  version.strings = {{"FileVersion", "1.2"}, {"ProductName", "P"}};
  config.version = version;
  // The 64 bytes expected below are a 40-byte header and two rows of 12 bytes: four pixels of
  // three bytes, already a multiple of four and so without padding.
  config.bitmap = test::expectedDib({});
  const PeImage stub(test::readFixture("stub.exe"), "stub.exe");
  std::vector<std::string> notes;
  const PeImage image(wrapImage(stub, config, notes), "app.exe");
  const std::string toml = showConfiguration(image, ShowFormat::Toml);
  EXPECT_NE(toml.find("\n[version]\nfile_version = \"1.2\"\nproduct_name = \"P\"\n"), std::string::npos) << toml;
  // This output is still wrapped, so only the opening of the sentence is checked; the JSON below
  // has it in full.
  EXPECT_NE(toml.find("# bitmap: the executable carries a splash bitmap (4 x 2, 24 bits per pixel, 64 bytes); it"),
            std::string::npos)
      << toml;
  // JSON has no comments, so the remarks go into a "notes" array, unwrapped and prefixed with
  // their table where they belong to one. The bitmap, icon and manifest also appear as figures
  // under "resources". "splash" is present though empty, since its bitmap cannot be given as a
  // key.
  EXPECT_EQ(showConfiguration(image, ShowFormat::Json),
            "{\n"
            "  \"application\": {\"class_path\": [\"a\", \"b\"], \"stay_alive\": true},\n"
            "  \"heap\": {\"max_mb\": 128},\n"
            "  \"splash\": {},\n"
            "  \"messages\": {\"title\": \"T\u00E9\"},\n"
            "  \"executable\": {\"code_page\": 1252, \"architecture\": \"x86\"},\n"
            "  \"version\": {\"file_version\": \"1.2\", \"product_name\": \"P\"},\n"
            "  \"resources\": {\"bitmap\": {\"width\": 4, \"height\": 2, \"bits\": 24, \"bytes\": 64}, \"icon\": "
            "{\"group\": \"1\", \"images\": [{\"width\": 16, \"height\": 16, \"bits\": 32}]}, \"manifest\": {\"bytes\": "
            "323}},\n"
            "  \"notes\": [\n"
            "    \"RT_RCDATA 500 is not a configuration value; wrap keeps it\",\n"
            "    \"splash: bitmap: the executable carries a splash bitmap (4 x 2, 24 bits per pixel, 64 bytes); it is "
            "not extracted, so set bitmap = \\\"FILE.bmp\\\" to carry one again\",\n"
            "    \"executable: icon: icon group 1 with 16x16 32-bit; it is not extracted (wrap keeps the icon unless "
            "icon is set)\",\n"
            "    \"executable: manifest: 323 bytes; it is not extracted (wrap keeps it unless manifest is set)\"\n"
            "  ]\n"
            "}\n");
}

}  // namespace
}  // namespace pravonix
