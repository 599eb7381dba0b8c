// wrap --set: values from the command line replace or add keys of the file, take the type the
// key needs, and go through the file's checks with the option named in place of FILE:LINE.
#include <gtest/gtest.h>

#include "config_file.h"
#include "test_files.h"

namespace pravonix {
namespace {

// Hands readConfigurationText a configuration text together with a list of Override entries and
// checks the values and diagnostics that come back. The helper readWith fills in the arguments
// that stay the same and takes kFile unless a test passes its own text; formatted turns the
// diagnostics into whole message strings to compare. An Override is a key, a value and optionally
// a third member, which is true for a default that yields to the file and to --set. The path test
// calls readConfigurationText directly, because it depends on a real configuration directory and
// on the process's current directory.
const char* kFile =
    "[application]\n"
    "jar = \"app.jar\"\n"
    "[version]\n"
    "product_name = \"Hello\"\n"
    "[messages]\n"
    "startup_error = \"Failed.\"\n";

// The name "t.toml" is what the file's own diagnostics begin with, so the expected messages below
// depend on it. The overrides come first here, though readConfigurationText takes them last, so
// that a call can leave out the text.
ConfigResult readWith(const std::vector<Override>& overrides, const std::string& text = kFile) {
  return readConfigurationText(text, "t.toml", ".", false, overrides);
}

// Keeps the order of the diagnostics, so comparing the result with a list also checks which
// problem comes first. Some assertions print element 0 in their failure text; that text is
// evaluated only when the assertion fails, which is when errors, and so at least one line, exist.
std::vector<std::string> formatted(const ConfigResult& result) {
  std::vector<std::string> lines;
  for (const Diagnostic& d : result.diagnostics) lines.push_back(d.format());
  return lines;
}

// Later equals signs belong to the value, so "application.arguments=--mode=fast" gives the value
// "--mode=fast". An empty value is accepted and differs from a missing "=", which gives no result,
// as does an empty key.
TEST(Overrides, ParseSplitsAtTheFirstEquals) {
  const auto full = parseOverride("application.arguments=--mode=fast");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->key, "application.arguments");
  EXPECT_EQ(full->value, "--mode=fast");
  const auto empty = parseOverride("application.arguments=");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->value, "");
  EXPECT_FALSE(parseOverride("application.arguments"));
  EXPECT_FALSE(parseOverride("=value"));
}

// One --set and the value it must leave in config.values under the numeric id. An id of 0 marks a
// row whose override must be refused, and its written text is not looked at.
struct ValueCase {
  Override override;
  std::uint16_t id;
  std::string written;
};

// Follows a value from its command-line spelling to the text stored for the launcher: "high"
// becomes "128", 0x10 becomes "16", and a list is joined with the separator of its key, a
// semicolon for the class path, a tab for the environment and a space for the arguments.
TEST(Overrides, EachValueTakesTheFormItsKeyNeeds) {
  // Input beyond ASCII is UTF-8 and the expected text has one byte per character, so U+00DC is
  // stored as the single byte DC. The literal is split before "ber" because b and e are
  // hexadecimal digits and would otherwise be read as part of the escape.
  const std::vector<ValueCase> table = {
      {{"application.jar", "other.jar"}, 14, "other.jar"},              // replaces the file's value
      {{"application.jar", "lib/a.jar"}, 14, "lib\\a.jar"},             // a path as in the file
      {{"messages.title", "123"}, 10, "123"},                           // a text stays a text
      {{"messages.title", "say \"hi\" \\ \t"}, 10, "say \"hi\" \\ \t"},   // character for character
      {{"messages.title", "[not a list]"}, 10, "[not a list]"},
      {{"messages.title", "true # not a comment"}, 10, "true # not a comment"},
      {{"application.stay_alive", "true"}, 11, "true"},
      {{"heap.max_mb", "512"}, 27, "512"},
      {{"heap.max_mb", "0x10"}, 27, "16"},                              // TOML's integer forms
      {{"runtime.preference", "jdk-first"}, 18, "2"},
      {{"runtime.preference", "3"}, 18, "3"},
      {{"application.priority", "high"}, 20, "128"},
      {{"application.class_path", "a.jar;b"}, 16, "a.jar;b"},
      {{"application.class_path", "[\"a.jar\", \"lib/b\"]"}, 16, "a.jar;lib\\b"},
      {{"application.arguments", "[\"--mode\", \"fast\"]"}, 13, "--mode fast"},
      {{"application.environment", "[\"A=1\", \"B=2\"]"}, 19, "A=1\tB=2"},
      {{"runtime.search", "[\"zulu\", \"adoptium\"]"}, 105, "zulu;adoptium"},   // a list of names
      // A text is never read as TOML, whatever it holds: toml++ 3.3 meets these characters
      // outside quotes with undefined behaviour.
      {{"messages.title", "\u00DCber"}, 10, "\xDC" "ber"},
      {{"messages.title", "[\u00E9t\u00E9]"}, 10, "[\xE9t\xE9]"},
      {{"application.class_path", "\u00E9t\u00E9.jar"}, 16, "\xE9t\xE9.jar"},   // a list key's plain text
      {{"runtime.preference", "\u00E9"}, 0, ""},                        // a name it does not know, below
  };
  // Each row is read on its own over kFile, so no row sees the override of another.
  for (const ValueCase& row : table) {
    const std::string name = row.override.key + "=" + row.override.value;
    const ConfigResult result = readWith({row.override});
    if (row.id == 0) {
      // The whole list is compared, so this also shows that kFile adds no diagnostic of its own:
      // the unknown name must be the one problem reported.
      EXPECT_EQ(formatted(result), std::vector<std::string>{"--set runtime.preference: runtime.preference: \"\u00E9\" is "
                                                            "not a known name (0 to 3, or one of jre-only, jre-first, "
                                                            "jdk-first, jdk-only)"})
          << name;
      continue;
    }
    EXPECT_FALSE(hasErrors(result.diagnostics)) << name << ": " << formatted(result)[0];
    // Stops the test here when the id is missing, since at() on the next line would throw instead
    // of naming the row.
    ASSERT_TRUE(result.config.values.count(row.id)) << name;
    EXPECT_EQ(result.config.values.at(row.id), row.written) << name;
  }
}

// The later "1.4.2-SNAPSHOT" replaces "9" as the product version. Its leading numbers fill the
// numeric field as 1, 4, 2, 0, with the missing fourth number taken as zero, while the string
// keeps the suffix.
TEST(Overrides, VersionNumbersAreAddedToTheRecordAndTheLastOfAKeyWins) {
  const ConfigResult result = readWith({{"version.file_version", "1.4.2.0"},
                                        {"version.product_version", "9"},
                                        {"version.product_version", "1.4.2-SNAPSHOT"}});
  ASSERT_TRUE(result.config.version);
  EXPECT_EQ(result.config.version->fileVersion, (std::array<std::uint16_t, 4>{1, 4, 2, 0}));
  EXPECT_EQ(result.config.version->productVersion, (std::array<std::uint16_t, 4>{1, 4, 2, 0}));
  const auto& strings = result.config.version->strings;
  EXPECT_NE(std::find(strings.begin(), strings.end(), std::make_pair(std::string("ProductVersion"),
                                                                     std::string("1.4.2-SNAPSHOT"))),
            strings.end());
  // ProductName comes from kFile: overrides of other version keys must add to the record the file
  // began, not start a new one.
  EXPECT_NE(std::find(strings.begin(), strings.end(),
                      std::make_pair(std::string("ProductName"), std::string("Hello"))),
            strings.end());
}

// Compares the complete list, so the texts, their number and their order all count. The file's own
// problems come first, then those of the options in the order given, and last the missing class
// path, which concerns two keys together.
TEST(Overrides, ProblemsNameTheOptionAfterTheFilesOwn) {
  const std::string file = std::string(kFile) + "[heap]\nmax_mb = \"big\"\n";
  const std::vector<std::string> expected = {
      "t.toml:2: application.jar: warning: \"app.jar\" heads the class path as written, relative to the working "
      "directory, which the file does not set (it depends on the folder the program is started from; write "
      "%EXEDIR%\\... for the executable's folder, or set application.working_directory)",
      "t.toml:8: heap.max_mb: wrong type: expected an integer, found a string",
      "--set version.file_version: version.file_version: \"x\" does not begin with a version number "
      "(up to four numbers 0 to 65535 separated by dots, such as 1.2.3.4)",
      "--set splash.show: splash.show: wrong type: expected true or false, found a string",
      "--set aplication.jar: aplication.jar: unknown key (did you mean application.jar?)",
      "--set application.class_path: application.class_path: the list is not a TOML array: "
      "Error while parsing array: encountered end-of-file ([\"one\", \"two\"], or a plain text)",
      "--set application.environment: application.environment[1]: \"B\" has no \"=\" (NAME=VALUE)",
      "--set messages.title: messages.title: the value is 128 characters long "
      "(at most 127: the launcher cuts a longer value)",
      "--set application.main_class: application.main_class: a main class needs a class path "
      "(set application.class_path too; the launcher fails without it)",
  };
  // The title is 128 characters, one more than the 127 allowed. The environment list fails at its
  // second element, which the message counts from zero as [1].
  const ConfigResult result = readWith({{"version.file_version", "x"},
                                        {"splash.show", "yes"},
                                        {"aplication.jar", "a.jar"},
                                        {"application.class_path", "[\"a.jar\","},
                                        {"application.environment", "[\"A=1\", \"B\"]"},
                                        {"messages.title", std::string(128, 't')},
                                        {"application.main_class", "demo.Hello"}},
                                       file);
  EXPECT_EQ(formatted(result), expected);
}

// A value that begins with "[" is read as an array for these keys. The hint differs by key:
// runtime.search is told only of the array form, while application.jvm_options is also offered a
// plain text.
TEST(Overrides, ABadListNamesTheArrayItNeeds) {
  EXPECT_EQ(formatted(readWith({{"runtime.search", "[zulu]"}, {"application.jvm_options", "[-X\u00DC]"}})),
            (std::vector<std::string>{
                "--set runtime.search: runtime.search: the list is not a TOML array: Error while parsing value: "
                "could not determine value type ([\"one\", \"two\"])",
                "--set application.jvm_options: application.jvm_options: the list is not a TOML array: a character "
                "beyond ASCII outside quotes ([\"one\", \"two\"], or a plain text)"}));
}

// A default gives a key only where the file and every --set leave it out, as the file's own
// TOML says, quoted or dotted; a jar to embed also yields to a jar or main class.
TEST(Overrides, ADefaultGivesOnlyWhatNothingElseGives) {
  // The quoted, dotted version key must stand before the first table heading, because TOML would
  // otherwise place it inside that table. A search for the plain spelling of the keys would miss
  // both of them.
  const std::string quoted = "\"version\".\"file_version\" = \"2.0\"\n[application]\n\"jar\" = \"app.jar\"\n"
                             "[messages]\nstartup_error = \"Failed.\"\n";
  // Gives neither a jar, a main class nor a version, so that each of the defaults below has to
  // take effect.
  const std::string bare = "[messages]\nstartup_error = \"Failed.\"\n";
  // A jar that is not there: where the default is applied, reading it fails.
  test::TempDir dir;
  const std::string jar = (dir.path() / "missing.jar").string();
  const std::vector<Override> defaults = {{"version.file_version", "1.4.2.0", true},
                                          {"version.product_version", "1.4.2", true},
                                          {"application.embed_jar", jar, true}};
  // The file's "2.0" stays and is filled up to 2, 0, 0, 0, while the product version, which the
  // file leaves out, comes from the default. No error means the missing jar was never read.
  const ConfigResult inFile = readWith(defaults, quoted);
  EXPECT_FALSE(hasErrors(inFile.diagnostics)) << formatted(inFile)[0];
  ASSERT_TRUE(inFile.config.version);
  EXPECT_EQ(inFile.config.version->fileVersion, (std::array<std::uint16_t, 4>{2, 0, 0, 0}));
  EXPECT_EQ(inFile.config.version->productVersion, (std::array<std::uint16_t, 4>{1, 4, 2, 0}));
  EXPECT_EQ(inFile.config.values.at(14), "app.jar");

  // There is no jar key here; the main class alone must be enough to make the embedded jar's
  // default give way.
  const ConfigResult withMainClass =
      readWith(defaults, bare + "[application]\nmain_class = \"M\"\nclass_path = \"lib\"\n");
  EXPECT_FALSE(hasErrors(withMainClass.diagnostics)) << formatted(withMainClass)[0];

  const ConfigResult empty = readWith(defaults, bare);
  ASSERT_EQ(formatted(empty).size(), 1u);
  // A result of 0 from rfind with start 0 means that the message begins with this text. The rest
  // is not compared, as it can hold the temporary path.
  EXPECT_EQ(formatted(empty)[0].rfind("--default application.embed_jar: application.embed_jar: cannot read", 0), 0u)
      << formatted(empty)[0];
  ASSERT_TRUE(empty.config.version);
  EXPECT_EQ(empty.config.version->fileVersion, (std::array<std::uint16_t, 4>{1, 4, 2, 0}));

  // A --set wins wherever it stands; of two defaults of one key the last counts; a default's
  // problem names its option.
  const ConfigResult mixed = readWith({{"heap.max_mb", "64", true}, {"heap.max_mb", "128"}, {"heap.initial_mb", "8", true},
                                       {"heap.initial_mb", "16", true}, {"splash.timeout", "0", true}},
                                      bare);
  // The --set value 128 wins over the default 64 given before it, and of the two defaults for id
  // 25 the later 16 stays.
  EXPECT_EQ(mixed.config.values.at(27), "128");
  EXPECT_EQ(mixed.config.values.at(25), "16");
  EXPECT_EQ(formatted(mixed), std::vector<std::string>{"--default splash.timeout: splash.timeout: 0 is out of range "
                                                       "(1 to 900 seconds)"});
}

// The bitmap exists only in the second directory, and the configuration directory passed in is the
// first. The first read can therefore succeed only through the current directory; the second, made
// after changing to the configuration directory, finds the file in neither place.
TEST(Overrides, AFileNamedOnTheCommandLineIsFoundFromTheCurrentDirectory) {
  test::TempDir config;
  test::TempDir current;
  current.write("splash.bmp", test::makeBitmap({}));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(current.path());
  const ConfigResult found = readConfigurationText(kFile, "t.toml", config.path().string(), false,
                                                   {{"splash.bitmap", "splash.bmp"}});
  std::filesystem::current_path(config.path());
  const ConfigResult missing = readConfigurationText(kFile, "t.toml", config.path().string(), false,
                                                     {{"splash.bitmap", "splash.bmp"}});
  // The old directory is restored before the first assertion, because a failed ASSERT leaves the
  // test at once and later tests would then run inside a temporary directory.
  std::filesystem::current_path(previous);
  EXPECT_FALSE(hasErrors(found.diagnostics));
  EXPECT_TRUE(found.config.bitmap);
  ASSERT_TRUE(hasErrors(missing.diagnostics));
  EXPECT_NE(formatted(missing)[0].find("(a file relative to the current directory)"), std::string::npos);
}

}  // namespace
}  // namespace pravonix
