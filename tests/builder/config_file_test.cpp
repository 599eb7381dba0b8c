// The configuration reader: every validation problem with its message, and the exact
// texts that valid keys write.
#include <gtest/gtest.h>

#include "config_file.h"
#include "test_files.h"

namespace pravonix {
namespace {

using test::TempDir;

// A folder with the input files the cases name.
class ConfigFiles : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. For the bitmap, icon and manifest there is a good and a
  // bad file, so a case can choose between a successful load and a certain error. The names are
  // part of the expected messages, so renaming a file means changing the tables too.
  void SetUp() override {
    dir_.write("good.bmp", test::makeBitmap({}));
    dir_.write("bad.bmp", std::string("BMnot really a bitmap at all, far too short"));
    dir_.write("good.ico", test::makeIcon({16, 32}));
    // The length is given because the data begins with a NUL; without it the string would be built
    // as a C text and come out empty.
    dir_.write("bad.ico", std::string("\0\0\2\0\1\0", 6));
    dir_.write("good.manifest", std::string("<?xml version=\"1.0\"?><assembly/>"));
    dir_.write("bad.manifest", std::string("just text"));
    // This manifest and the next differ only in activeCodePage. One contradicts texts in UTF-8 and
    // the other contradicts texts in code page 1252, so both directions of the mismatch can be
    // tested.
    dir_.write("legacy.manifest", std::string("<assembly><application><windowsSettings><activeCodePage>Legacy"
                                              "</activeCodePage></windowsSettings></application></assembly>"));
    dir_.write("utf8.manifest", std::string("<assembly><application><windowsSettings><activeCodePage>UTF-8"
                                            "</activeCodePage></windowsSettings></application></assembly>"));
    // A path that exists but is no file must get a message of its own, different from that of a
    // missing file.
    std::filesystem::create_directory(dir_.path() / "folder");
  }

  // The name t.toml is only a label for the messages, as the text comes from memory. File names
  // inside the configuration are looked up in the fixture's folder. With `unchecked` set, broken
  // limits are expected as warnings instead of errors.
  ConfigResult read(const std::string& text, bool unchecked = false) {
    return readConfigurationText(text, "t.toml", dir_.path().string(), unchecked);
  }

  // The formatted diagnostics, without the warning every case without a startup message gets
  // and the one of a class path relative to the working directory (RelativeClassPath*).
  std::vector<std::string> problems(const std::string& text, bool unchecked = false) {
    std::vector<std::string> lines;
    // A diagnostic is dropped only for these two exact situations. A startup message that is too
    // long, for example, has another problem text and still comes through, so the tables can check
    // it.
    for (const Diagnostic& d : read(text, unchecked).diagnostics)
      if ((d.key != "messages.startup_error" || d.problem != "not set") &&
          d.problem.find("relative to the working directory, which the file does not set") == std::string::npos)
        lines.push_back(d.format());
    return lines;
  }

  // Leaves nothing out, unlike problems(). A test of one of the filtered warnings has to use this
  // one, or it would pass without ever seeing the warning.
  std::vector<std::string> all(const std::string& text) {
    std::vector<std::string> lines;
    for (const Diagnostic& d : read(text).diagnostics) lines.push_back(d.format());
    return lines;
  }

  TempDir dir_;
};

// Holds a configuration and the complete list of messages it must cause, in order. An empty list
// means that the text is accepted without remark, apart from the warnings problems() leaves out.
struct ProblemCase {
  std::string toml;
  std::vector<std::string> expected;
};

std::string lineOf(int n, const std::string& rest) { return "t.toml:" + std::to_string(n) + ": " + rest; }

// The end of each message about a refused priority number; the case puts the key and the number in
// front. It is kept once because it must match the reader's text to the letter.
const std::string kNoPriority =
    "is not a priority class (idle (64), below-normal (16384), normal (32), above-normal (32768), high (128), "
    "realtime (256), or 0 (the system's default))";

// The bracketed advice shared by the cases with a malformed ID. The message for an ID that is too
// long has a different ending and does not use it.
const std::string kAppIdForm =
    "(at most 128 characters, no blanks, two or more parts separated by dots, such as \"Company.Product\")";

TEST_F(ConfigFiles, EveryProblemIsReportedWithFileLineKeyAndWhatIsAllowed) {
  // Each length is one more than its key allows, except long127, which is the longest title
  // accepted. Testing both sides, 127 and 128, catches a limit that is off by one. The others
  // stand against limits of 259, 1023 and 255 characters.
  const std::string long128(128, 'x'), long127(127, 'x'), long260(260, 'p'), long1024(1024, 'm'), long256(256, 'u');
  // The JVM options are one character over their limit of 31743. The second text is a supply from
  // which the cases cut the lengths they need, such as 32766, which is accepted, and 32767, which
  // is not.
  const std::string jvm31744(31744, 'j'), text32768(32768, 'a');
  // Messages are compared whole, so a changed wording in the reader needs the same change here.
  // Lengths are measured on the joined value: list items of 20000 and 12767 characters with a
  // separator between them make 32768. With UTF-8 the limit counts bytes: 120 letters and three
  // characters of three bytes make 129, over the 127 allowed. Rows with an empty list mark the
  // accepted side of a limit or a setting that must not cause a warning.
  const std::vector<ProblemCase> table = {
      {"[runtime]\nbundle = \"jre\"\n",
       {lineOf(2, "runtime.bundle: unknown key (did you mean runtime.bundled?)")}},
      {"[runtime]\njar = \"a.jar\"\n", {lineOf(2, "runtime.jar: unknown key (did you mean application.jar?)")}},
      {"[aplication]\njar = \"a.jar\"\n", {lineOf(1, "aplication: unknown table (did you mean [application]?)")}},
      {"stay_alive = true\n", {lineOf(1, "stay_alive: unknown key (did you mean application.stay_alive?)")}},
      {"runtime = 5\n", {lineOf(1, "runtime: wrong type: expected a table, found an integer")}},
      // toml++ 3.3 meets such characters outside quotes with undefined behaviour: refused first.
      {"[messages]\ntitle = \"ok\" # \u00DCber\n\n'\u00DC' = \"\u00DC\"\ntitle = \u00DCber\n",
       {lineOf(5, "syntax: \"\u00DC\" stands outside quotes (TOML: a text, and a key that holds more than ASCII "
                  "letters, digits, \"-\" and \"_\", goes between quotes)")}},
      {"[a.\u00E9]\n", {lineOf(1, "syntax: \"\u00E9\" stands outside quotes (TOML: a text, and a key that holds more "
                                 "than ASCII letters, digits, \"-\" and \"_\", goes between quotes)")}},
      {"[application]\njar = 5\n", {lineOf(2, "application.jar: wrong type: expected a string, found an integer")}},
      {"[application]\nstay_alive = \"true\"\n",
       {lineOf(2, "application.stay_alive: wrong type: expected true or false, found a string")}},
      {"[heap]\nmax_mb = 1.5\n", {lineOf(2, "heap.max_mb: wrong type: expected an integer, found a floating-point number")}},
      {"[application]\nclass_path = [\"a\", 3]\nmain_class = \"M\"\n",
       {lineOf(2, "application.class_path[1]: wrong type: expected a string, found an integer")}},
      {"[application]\nenvironment = \"A=1\"\n",
       {lineOf(2, "application.environment: wrong type: expected an array of strings, found a string")}},
      {"[runtime]\npreference = true\n",
       {lineOf(2, "runtime.preference: wrong type: expected a string or an integer, found a boolean")}},
      {"[runtime]\npreference = \"jre-last\"\n",
       {lineOf(2, "runtime.preference: \"jre-last\" is not a known name (0 to 3, or one of jre-only, jre-first, "
                  "jdk-first, jdk-only)")}},
      {"[runtime]\npreference = 4\n",
       {lineOf(2, "runtime.preference: 4 is out of range (0 to 3, or one of jre-only, jre-first, jdk-first, "
                  "jdk-only)")}},
      {"[application]\npriority = \"urgent\"\n",
       {lineOf(2, "application.priority: \"urgent\" is not a known name (one of idle, below-normal, normal, "
                  "above-normal, high, realtime, or their numbers, or 0)")}},
      // Only a priority class reaches process creation: other flags would suspend or debug
      // the application, or make the system read a start-up record that was never filled.
      {"[application]\npriority = 4294967296\n", {lineOf(2, "application.priority: 4294967296 " + kNoPriority)}},
      {"[application]\npriority = 2147483647\n", {lineOf(2, "application.priority: 2147483647 " + kNoPriority)}},
      {"[application]\npriority = 4\n", {lineOf(2, "application.priority: 4 " + kNoPriority)}},
      {"[application]\npriority = 524320\n", {lineOf(2, "application.priority: 524320 " + kNoPriority)}},
      {"[application]\npriority = -32\n", {lineOf(2, "application.priority: -32 " + kNoPriority)}},
      {"[application]\npriority = 96\n", {lineOf(2, "application.priority: 96 " + kNoPriority)}},
      {"[heap]\nmax_mb = 2147483648\ninitial_mb = -2147483649\n",
       {lineOf(2, "heap.max_mb: 2147483648 is out of range (a signed 32-bit integer, -2147483648 to 2147483647)"),
        lineOf(3, "heap.initial_mb: -2147483649 is out of range (a signed 32-bit integer, -2147483648 to "
                  "2147483647)")}},
      {"[splash]\ntimeout = 0\n", {lineOf(2, "splash.timeout: 0 is out of range (1 to 900 seconds)")}},
      {"[splash]\ntimeout = 901\n", {lineOf(2, "splash.timeout: 901 is out of range (1 to 900 seconds)")}},
      {"[messages]\ntitle = \"" + long128 + "\"\n",
       {lineOf(2, "messages.title: the value is 128 characters long (at most 127: the launcher cuts a longer "
                  "value)")}},
      {"[runtime]\nbundled = \"" + long260 + "\"\n",
       {lineOf(2, "runtime.bundled: the value is 260 characters long (at most 259: the launcher cuts a longer "
                  "value)")}},
      {"[messages]\nstartup_error = \"" + long1024 + "\"\nsupport_url = \"" + long256 + "\"\n",
       {lineOf(2, "messages.startup_error: the value is 1024 characters long (at most 1023: the launcher cuts "
                  "a longer value)"),
        lineOf(3, "messages.support_url: the value is 256 characters long (at most 255: the launcher cuts a "
                  "longer value)")}},
      {"[application]\njvm_options = \"" + jvm31744 + "\"\n",
       {lineOf(2, "application.jvm_options: the value is 31744 characters long (at most 31743: the launcher "
                  "refuses to start with a longer one)")}},
      {"[application]\narguments = [\"" + text32768.substr(0, 20000) + "\", \"" + text32768.substr(0, 12767) + "\"]\n",
       {lineOf(2, "application.arguments: the value is 32768 characters long (at most 32766: the launcher "
                  "refuses to start with a longer one)")}},
      // The launcher refuses a class path or arguments of 32767 characters: so does the tool.
      {"[application]\narguments = \"" + text32768.substr(0, 32767) + "\"\n",
       {lineOf(2, "application.arguments: the value is 32767 characters long (at most 32766: the launcher "
                  "refuses to start with a longer one)")}},
      {"[application]\nmain_class = \"M\"\nclass_path = \"" + text32768.substr(0, 32767) + "\"\n",
       {lineOf(3, "application.class_path: the value is 32767 characters long (at most 32766: the launcher "
                  "refuses to start with a longer one)")}},
      {"[application]\nmain_class = \"M\"\nclass_path = \"" + text32768.substr(0, 32766) + "\"\n", {}},
      {"[application]\nenvironment = [\"A=" + text32768.substr(0, 32765) + "\"]\n", {}},
      {"[application]\nworking_directory = \"C:\\\\data\"\njar = \"/opt/app.jar\"\n",
       {lineOf(2, "application.working_directory: \"C:\\data\" is an absolute path (a path relative to the "
                  "executable's folder, which the launcher always puts in front)"),
        lineOf(3, "application.jar: \"/opt/app.jar\" is an absolute path (a path relative to the executable's "
                  "folder, which the launcher always puts in front)")}},
      {"[application]\nworking_directory = '\\work'\n",
       {lineOf(2, "application.working_directory: \"\\work\" is an absolute path (a path relative to the "
                  "executable's folder, which the launcher always puts in front)")}},
      {"[application]\nmain_class = \"com.example.Main\"\n",
       {lineOf(2, "application.main_class: a main class needs a class path (set application.class_path too; the "
                  "launcher fails without it)")}},
      {"[application]\nenvironment = [\"A=1\",\n  \"NOVALUE\",\n  \"=x\",\n  \"T=a\\tb\"]\n",
       {lineOf(3, "application.environment[1]: \"NOVALUE\" has no \"=\" (NAME=VALUE)"),
        lineOf(4, "application.environment[2]: \"=x\" has no name before \"=\" (NAME=VALUE)"),
        lineOf(5, "application.environment[3]: the entry contains a tab (no tab: the entries are joined with "
                  "tabs)")}},
      {"[application]\nmain_class = \"M\"\nclass_path = [\"lib/a.jar\", \"b;c\"]\n",
       {lineOf(3, "application.class_path[1]: \"b;c\" contains \";\" (one entry per list item; the entries are "
                  "joined with \";\")")}},
      {"[messages]\ntitle = \"Caf\u00E9 \u0416\u4E2D\"\n",
       {lineOf(2, "messages.title: the characters \"\u0416\" (U+0416) and \"\u4E2D\" (U+4E2D) cannot be written "
                  "in code page 1252 (characters of that code page; see executable.code_page)")}},
      // One report for a value, however many characters it lacks.
      {"[messages]\ntitle = \"\u041C\u043E\u0451 \u043F\u0440\u0438\u043B\u043E\u0436\u0435\u043D\u0438\u0435\"\n",
       {lineOf(2, "messages.title: the characters \"\u041C\" (U+041C), \"\u043E\" (U+043E), \"\u0451\" (U+0451) and 7 "
                  "more cannot be written in code page 1252 (characters of that code page; see executable.code_page)")}},
      {"[executable]\ncode_page = 1251\n[messages]\ntitle = \"\u00E9\"\n",
       {lineOf(4, "messages.title: the character \"\u00E9\" (U+00E9) cannot be written in code page 1251 "
                  "(characters of that code page; see executable.code_page)")}},
      {"[executable]\ncode_page = 932\n",
       {lineOf(2, "executable.code_page: code page 932 is not supported (437, 850, 852, 866, 874, 1250, 1251, "
                  "1252, 1253, 1254, 1255, 1256, 1257, 1258, or \"utf-8\" (also 65001))")}},
      {"[executable]\ncode_page = \"utf8\"\n",
       {lineOf(2, "executable.code_page: \"utf8\" is not a known code page name (437, 850, 852, 866, 874, 1250, "
                  "1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, or \"utf-8\" (also 65001))")}},
      {"[executable]\ncode_page = true\n",
       {lineOf(2, "executable.code_page: wrong type: expected an integer or \"utf-8\", found a boolean")}},
      {"[executable]\ncode_page = \"utf-8\"\n[messages]\ntitle = \"" + std::string(120, 'x') + "\u4E2D\u4E2D\u4E2D\"\n",
       {lineOf(4, "messages.title: the value is 129 bytes long in UTF-8 (at most 127 bytes: the launcher cuts "
                  "a longer value)")}},
      {"[executable]\ncode_page = \"utf-8\"\nmanifest = \"legacy.manifest\"\n",
       {lineOf(3, "executable.manifest: the manifest sets activeCodePage \"Legacy\" but the texts are UTF-8 "
                  "(activeCodePage UTF-8, or none: wrap adds it)")}},
      {"[executable]\nmanifest = \"utf8.manifest\"\n",
       {lineOf(2, "executable.manifest: the manifest sets activeCodePage UTF-8 but the texts are in code page 1252 "
                  "(executable.code_page = \"utf-8\", or a manifest without activeCodePage)")}},
      {"[messages]\ntitle = \"a\\u0000b\"\n",
       {lineOf(2, "messages.title: the text contains a NUL character (the launcher would end the text there)")}},
      {"[splash]\nbitmap = \"missing.bmp\"\n",
       {lineOf(2, "splash.bitmap: cannot read \"missing.bmp\": No such file or directory (a file relative to the "
                  "configuration file)")}},
      {"[splash]\nbitmap = \"folder\"\n",
       {lineOf(2, "splash.bitmap: cannot read \"folder\": is a folder (a file relative to the configuration file)")}},
      {"[splash]\nbitmap = \"bad.bmp\"\n",
       {lineOf(2, "splash.bitmap: bad.bmp: unknown bitmap header size 1953063456 (a Windows BMP file)")}},
      {"[executable]\nicon = \"bad.ico\"\n", {lineOf(2, "executable.icon: bad.ico: not an ICO file (a Windows ICO file)")}},
      {"[executable]\nmanifest = \"bad.manifest\"\n",
       {lineOf(2, "executable.manifest: bad.manifest: not a manifest (an XML text with an <assembly> element) (an "
                  "XML manifest)")}},
      {"[version]\nfile_version = \"v1\"\n",
       {lineOf(2, "version.file_version: \"v1\" does not begin with a version number (up to four numbers 0 to "
                  "65535 separated by dots, such as 1.2.3.4)")}},
      {"[version]\nproduct_version = \"1.70000\"\n",
       {lineOf(2, "version.product_version: \"1.70000\" does not begin with a version number (up to four numbers "
                  "0 to 65535 separated by dots, such as 1.2.3.4)")}},
      {"[runtime]\nbundled = \"%EXEDIR%\\\\jre%\"\n",
       {lineOf(2, "runtime.bundled: warning: a lone \"%\" ends the placeholder expansion; the text after the last "
                  "complete placeholder is dropped (%NAME% placeholders)")}},
      {"[splash]\nshow = true\n",
       {lineOf(2, "splash.show: warning: the splash is on but no splash.bitmap is given (the launcher fails to "
                  "start without a bitmap)")}},
      {"[runtime]\nbundled = \"jre\"\nbundled = \"x\"\n",
       {lineOf(3, "syntax: Error while parsing key-value pair: cannot redefine existing string 'bundled' (TOML)")}},
      {"[messages]\ntitle = \"" + long127 + "\"\n", {}},
      {"[messages]\nicon = \"eror\"\n", {lineOf(2, "messages.icon: \"eror\" is not an icon (did you mean \"error\"?)")}},
      {"[messages]\nicon = 16\n",
       {lineOf(2, "messages.icon: wrong type: expected \"error\", \"warning\", \"information\", found an integer")}},
      {"[runtime]\nmin_version = \"17\"\nsearch = [\"adoptium\",\n  \"zulu21\", \"liberika\", \"java-home\"]\n",
       {lineOf(4, "runtime.search[1]: \"zulu21\" is not a known source (did you mean \"zulu\"?)"),
        lineOf(4, "runtime.search[2]: \"liberika\" is not a known source (did you mean \"liberica\"?)"),
        lineOf(4, "runtime.search[3]: \"java-home\" is not a known source (did you mean \"java_home\"?)")}},
      {"[runtime]\nmin_version = \"17\"\nsearch = [\"zulu\", \"semeru\", \"zulu\"]\n",
       {lineOf(3, "runtime.search[2]: \"zulu\" is listed twice (each source once)")}},
      {"[runtime]\nmin_version = \"17\"\nsearch = []\n",
       {lineOf(3, "runtime.search: the list is empty, so no runtime is ever found (one or more of javasoft, "
                  "javasoft-9, adoptium, microsoft, zulu, liberica, semeru, java_home)")}},
      {"[runtime]\nmin_version = \"17\"\nsearch = \"zulu\"\n",
       {lineOf(3, "runtime.search: wrong type: expected an array of strings, found a string")}},
      {"[runtime]\nmin_version = \"17\"\nversion_order = \"numerical\"\n",
       {lineOf(3, "runtime.version_order: \"numerical\" is not a version order (did you mean \"numeric\"?)")}},
      {"[runtime]\nmin_version = \"17\"\nversion_order = 1\n",
       {lineOf(3, "runtime.version_order: wrong type: expected \"text\" or \"numeric\", found an integer")}},
      {"[runtime]\nsearch = [\"zulu\"]\nversion_order = \"text\"\n",
       {lineOf(2, "runtime.search: warning: the registry is searched only when runtime.min_version is set (set "
                  "runtime.min_version, such as \"1.8\")"),
        lineOf(3, "runtime.version_order: warning: the registry is searched only when runtime.min_version is set "
                  "(set runtime.min_version, such as \"1.8\")")}},
      // The AppUserModelID: a form the system takes, and useful only in the launcher's own
      // process, where the settings of a second process mean nothing.
      {"[runtime]\nin_process = true\n[executable]\napp_id = \"Example.My App\"\n",
       {lineOf(4, "executable.app_id: the ID holds a blank or a control character " + kAppIdForm)}},
      {"[runtime]\nin_process = true\n[executable]\napp_id = \"Example..App\"\n",
       {lineOf(4, "executable.app_id: the ID is not made of parts separated by dots " + kAppIdForm)}},
      {"[runtime]\nin_process = true\n[executable]\napp_id = \"ExampleApp\"\n",
       {lineOf(4, "executable.app_id: the ID is not made of parts separated by dots " + kAppIdForm)}},
      {"[runtime]\nin_process = true\n[executable]\napp_id = \".Example\"\n",
       {lineOf(4, "executable.app_id: the ID is not made of parts separated by dots " + kAppIdForm)}},
      {"[runtime]\nin_process = true\n[executable]\napp_id = \"A." + std::string(127, 'b') + "\"\n",
       {lineOf(4, "executable.app_id: the value is 129 characters long (at most 128: the launcher does not set "
                  "a longer one)")}},
      {"[runtime]\nin_process = true\n[executable]\napp_id = \"A." + std::string(126, 'b') + "\"\n", {}},
      {"[executable]\napp_id = \"Example.App\"\n",
       {lineOf(2, "executable.app_id: warning: with a child process the ID is the launcher's alone and never "
                  "reaches the application (runtime.in_process = true)")}},
      {"[runtime]\nin_process = true\nprivate_process_name = true\n[application]\nstay_alive = true\n",
       {lineOf(3, "runtime.private_process_name: warning: means nothing when the runtime runs in the launcher's "
                  "own process (it applies only when the launcher falls back to a child process)"),
        lineOf(5, "application.stay_alive: warning: means nothing when the runtime runs in the launcher's own "
                  "process (it applies only when the launcher falls back to a child process)")}},
      {"[runtime]\nin_process = false\nprivate_process_name = true\n[application]\nstay_alive = true\n", {}},
      // The version record's blocks have 16-bit lengths; the string that overflows one is named.
      {"[version]\ncompany = \"" + std::string(32760, 'c') + "\"\n",
       {lineOf(2, "version.company: the version record's \"CompanyName\" block would be 65554 bytes long, more "
                  "than its 16-bit length holds (65535) (shorter version texts: the whole record holds at most "
                  "65535 bytes)")}},
      {"[version]\nproduct_name = \"" + std::string(20000, 'p') + "\"\ncompany = \"" + std::string(20000, 'c') +
           "\"\ndescription = \"" + std::string(20000, 'd') + "\"\n",
       {lineOf(3, "version.company: the version record's \"040904B0\" block would be 80094 bytes long, more "
                  "than its 16-bit length holds (65535) (shorter version texts: the whole record holds at most "
                  "65535 bytes)")}},
      {"[version]\nproduct_name = \"" + std::string(16000, 'p') + "\"\ncompany = \"" + std::string(16000, 'c') +
           "\"\n",
       {}},
  };
  for (const ProblemCase& row : table) {
    // Some of the texts are tens of thousands of characters long, so only the beginning is shown
    // with a failure. That is enough to tell the cases apart, since the table and the key come
    // first.
    SCOPED_TRACE(row.toml.substr(0, 200));
    // Comparing the whole list also catches a surplus message, a missing one and a wrong order,
    // which a search for single messages would let pass.
    EXPECT_EQ(problems(row.toml), row.expected);
  }
}

TEST_F(ConfigFiles, ProblemsComeInLineOrderAndAllAtOnce) {
  const ConfigResult result = read("[splash]\ntimeout = 0\n[application]\njar = 1\nbogus = 2\n[heap]\nmax_mb = 1e3\n");
  std::vector<int> lines;
  for (const Diagnostic& d : result.diagnostics) lines.push_back(d.line);
  // The leading 0 belongs to the warning about the missing startup message. It concerns a key that
  // is not in the text, so it has no line and sorts before the others.
  EXPECT_EQ(lines, (std::vector<int>{0, 2, 4, 5, 7}));
  EXPECT_TRUE(hasErrors(result.diagnostics));
  // Even an empty configuration has a diagnostic, but problems() filters it out; the next check
  // reads it directly.
  EXPECT_EQ(problems("").size(), 0u);
  // With no line to name, the formatted message goes from the file's name straight to the key.
  EXPECT_EQ(read("").diagnostics.at(0).format(),
            "t.toml: messages.startup_error: warning: not set (the launcher fails at once, with an empty message, "
            "without it)");
}

TEST_F(ConfigFiles, UncheckedTurnsLimitsIntoWarningsButNotTypesOrUnknownKeys) {
  // Breaks six checks at once: a title that is too long, a time-out of 0, an absolute working
  // directory, a main class without a class path, an environment entry without "=" and a heap size
  // outside 32 bits. None of them is a wrong type or an unknown key, which would stay errors.
  const std::string text = "[messages]\ntitle = \"" + std::string(200, 't') + "\"\n[splash]\ntimeout = 0\n"
                           "[application]\nworking_directory = \"C:\\\\x\"\nmain_class = \"M\"\n"
                           "environment = [\"X\"]\n[heap]\nmax_mb = -99999999999999999\n";
  const ConfigResult relaxed = read(text, true);
  EXPECT_FALSE(hasErrors(relaxed.diagnostics));
  EXPECT_EQ(relaxed.diagnostics.size(), 7u);  // six checks and the missing startup message
  // The values are kept as written, neither cut nor moved into range: all 200 characters of the
  // title are there, and the heap size keeps digits that no 32-bit integer could hold.
  EXPECT_EQ(relaxed.config.values.at(10), std::string(200, 't'));
  EXPECT_EQ(relaxed.config.values.at(6), "0");
  EXPECT_EQ(relaxed.config.values.at(8), "C:\\x");
  EXPECT_EQ(relaxed.config.values.at(27), "-99999999999999999");
  // The same text with an unknown key added has errors again. This and the next two checks show
  // what the unchecked mode does not relax: unknown keys, wrong types and input files that cannot
  // be used.
  EXPECT_TRUE(hasErrors(read(text + "[runtime]\nunknown = 1\n", true).diagnostics));
  EXPECT_TRUE(hasErrors(read("[application]\njar = 5\n", true).diagnostics));
  EXPECT_TRUE(hasErrors(read("[splash]\nbitmap = \"bad.bmp\"\n", true).diagnostics));
  // A character outside the code page is no error in this mode. A "?" takes its place, so the
  // value stored is "a?b" and not the original text.
  const ConfigResult replaced = read("[messages]\ntitle = \"a\u4E2Db\"\n", true);
  EXPECT_FALSE(hasErrors(replaced.diagnostics));
  EXPECT_EQ(replaced.config.values.at(10), "a?b");
  // The message is the one of the normal mode with "warning:" after the key, so the shared ending
  // can be used here too.
  EXPECT_EQ(problems("[application]\npriority = 8\n", true),
            (std::vector<std::string>{lineOf(2, "application.priority: warning: 8 " + kNoPriority)}));
  // The refused number is still stored, which shows that the check only reports and does not fall
  // back to a default.
  EXPECT_EQ(read("[application]\npriority = 8\n", true).config.values.at(20), "8");
  // The splash time-out buffer holds 9 characters.
  EXPECT_EQ(problems("[splash]\ntimeout = -1234567890\n", true),
            (std::vector<std::string>{
                lineOf(2, "splash.timeout: warning: -1234567890 is out of range (1 to 900 seconds)"),
                lineOf(2, "splash.timeout: warning: the value is 11 characters long (at most 9: the launcher "
                          "cuts a longer value)")}));
}

// Names the stored value by its number, since the result holds its values under numbers and not
// under the names of the keys. The expected text is in the bytes of the code page in use, so it
// need not be UTF-8.
struct ValueCase {
  const char* toml;
  std::uint16_t id;
  std::string stored;
};

TEST_F(ConfigFiles, ValuesAreStoredInTheFormsTheLauncherReads) {
  const std::vector<ValueCase> table = {
      {"[runtime]\nbundled = \"%EXEDIR%/runtimes/jre\"\n", 1, "%EXEDIR%\\runtimes\\jre"},
      {"[runtime]\nmin_version = \"1.6.0\"\n", 2, "1.6.0"},
      {"[runtime]\npreference = \"jdk-first\"\n", 18, "2"},
      {"[runtime]\npreference = 3\n", 18, "3"},
      {"[runtime]\nprivate_process_name = false\n", 9, "false"},
      {"[runtime]\nmin_version = \"17\"\nsearch = [\"adoptium\", \"microsoft\", \"javasoft-9\", \"zulu\", \"liberica\", "
       "\"semeru\", \"javasoft\", \"java_home\"]\n",
       105, "adoptium;microsoft;javasoft-9;zulu;liberica;semeru;javasoft;java_home"},
      {"[runtime]\nmin_version = \"17\"\nversion_order = \"numeric\"\n", 106, "numeric"},
      {"[runtime]\nmin_version = \"17\"\nversion_order = \"text\"\n", 106, "text"},
      {"[splash]\nruntime_first = true\n", 114, "true"},
      {"[messages]\nicon = \"error\"\n", 115, "error"},
      {"[messages]\nicon = \"information\"\n", 115, "information"},
      {"[application]\njar = \"lib/app.jar\"\n", 14, "lib\\app.jar"},
      {"[application]\nworking_directory = \"\"\n", 8, ""},
      {"[application]\nmain_class = \"a.B\"\nclass_path = [\"lib/*.jar\", \"conf\", \"%APP%/x\"]\n", 16,
       "lib\\*.jar;conf;%APP%\\x"},
      {"[application]\nclass_path = \"a/b;c\"\n", 16, "a\\b;c"},
      // A list item is one argument: quoted when it holds a blank, a tab, a quote or a "%".
      {"[application]\njvm_options = [\"-Xss1m\", \"-Dx=a b\"]\n", 12, "-Xss1m \"-Dx=a b\""},
      {"[application]\njvm_options = [\"-Dhome=%EXEDIR%\", \"-Dt=a\\tb\"]\n", 12,
       "\"-Dhome=%EXEDIR%\" \"-Dt=a\tb\""},
      {"[application]\narguments = [\"--title\", \"My App\", \"\", \"C:\\\\x\\\\\"]\n", 13,
       "--title \"My App\" \"\" C:\\x\\"},
      {"[application]\narguments = ['say \"hi\"', 'a\\\"b', 'end\\ \\']\n", 13,
       "\"say \\\"hi\\\"\" \"a\\\\\\\"b\" \"end\\ \\\\\""},
      {"[application]\njvm_options = \"-Da=1  -Db=2\"\n", 12, "-Da=1  -Db=2"},
      {"[application]\narguments = []\n", 13, ""},
      {"[application]\nenvironment = [\"A=1\", \"PATH=%PATH%;x\", \"E=\"]\n", 19, "A=1\tPATH=%PATH%;x\tE="},
      {"[application]\npriority = \"idle\"\n", 20, "64"},
      {"[application]\npriority = \"below-normal\"\n", 20, "16384"},
      {"[application]\npriority = \"above-normal\"\n", 20, "32768"},
      {"[application]\npriority = \"high\"\n", 20, "128"},
      {"[application]\npriority = \"realtime\"\n", 20, "256"},
      {"[application]\npriority = 32\n", 20, "32"},
      {"[application]\npriority = 0\n", 20, "0"},
      {"[application]\npriority = 256\n", 20, "256"},
      {"[application]\npriority = 16384\n", 20, "16384"},
      {"[application]\nstay_alive = true\n", 11, "true"},
      {"[heap]\nmax_percent = -5\n", 28, "-5"},
      {"[splash]\ntimeout = 900\n", 6, "900"},
      {"[messages]\ntitle = \"Caf\u00E9 \u20AC\"\n", 10, "Caf\xE9 \x80"},
      {"[executable]\ncode_page = 1251\n[messages]\ntitle = \"\u0416\u20AC\"\n", 10, "\xC6\x88"},
      {"[executable]\ncode_page = 437\n[messages]\ntitle = \"\u2591\"\n", 10, "\xB0"},
      {"[executable]\ncode_page = \"utf-8\"\n[messages]\ntitle = \"J\u00FCrgen \u03A9 \u0416 \u5C71\"\n", 10,
       "J\xC3\xBCrgen \xCE\xA9 \xD0\x96 \xE5\xB1\xB1"},
      {"[executable]\ncode_page = \"UTF-8\"\n", 107, "65001"},
      {"[executable]\ncode_page = 65001\n", 107, "65001"},
      {"[messages]\nsupport_url = \"https://example.com/a b\"\n", 22, "https://example.com/a b"},
      {"[single_instance]\nmutex = \"m\"\nwindow_title = \"w\"\n", 24, "w"},
  };
  for (const ValueCase& row : table) {
    SCOPED_TRACE(row.toml);
    const ConfigResult result = read(row.toml);
    // Asks for errors only, as these short texts set no startup message and so always carry at
    // least that warning.
    EXPECT_FALSE(hasErrors(result.diagnostics));
    // Has to be fatal: at() in the next line would throw for a missing number. It also separates a
    // value stored as an empty text, which some rows expect, from one that was not stored at all.
    ASSERT_EQ(result.config.values.count(row.id), 1u);
    EXPECT_EQ(result.config.values.at(row.id), row.stored);
  }
}

TEST_F(ConfigFiles, AnAbsentKeyWritesNothingAndInputFilesAreLoaded) {
  // Sets one plain value, three input files and three version keys. The version keys are written
  // in an order that differs from the one expected below, so that the order of the record's
  // strings can be tested.
  const ConfigResult result = read(
      "[splash]\nbitmap = \"good.bmp\"\nshow = true\n[executable]\nicon = \"good.ico\"\nmanifest = "
      "\"good.manifest\"\n[version]\nfile_version = \"1.2.3.4 beta\"\nproduct_name = \"P\"\ncompany = \"C\"\n");
  EXPECT_FALSE(hasErrors(result.diagnostics));
  // Files and version keys do not appear among the values; the result carries them in members of
  // their own. Keys that are absent from the text add nothing either, not even an empty value.
  EXPECT_EQ(result.config.values.size(), 1u);  // only ShowSplash
  // The assertion has to stop the test when no bitmap was loaded, because the next line reads
  // through it. The same holds for the icon and the version record.
  ASSERT_TRUE(result.config.bitmap);
  // The fixture wrote the bitmap from the same empty description, so the expected content can be
  // built here without reading the file again.
  EXPECT_EQ(*result.config.bitmap, test::expectedDib({}));
  ASSERT_TRUE(result.config.icon);
  // The icon file was made with the sizes 16 and 32, and both images must arrive.
  EXPECT_EQ(result.config.icon->size(), 2u);
  ASSERT_TRUE(result.config.manifest);
  ASSERT_TRUE(result.config.version);
  EXPECT_EQ(result.config.version->fileVersion, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
  // No product version is given, so its numbers stay zero and are not copied from the file
  // version.
  EXPECT_EQ(result.config.version->productVersion, (std::array<std::uint16_t, 4>{}));
  // The record's strings follow the schema's order, not the file's.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"FileVersion", "1.2.3.4 beta"}, {"ProductName", "P"}, {"CompanyName", "C"}};
  EXPECT_EQ(result.config.version->strings, strings);
  // Without any version key there must be no record at all, as opposed to one with zeros and no
  // strings.
  EXPECT_FALSE(read("").config.version);
}

// When the file cannot be read, this is the only message: the usual warning about the startup
// message would mislead, as nothing was read that could have held one. The word "file" stands
// where other messages name a key, and there is no line number.
TEST(ConfigFile, AnUnreadableFileIsOneError) {
  const ConfigResult result = readConfigurationFile("/nonexistent/x.toml", false);
  // Stops the test if the list is empty, since the next check reads its first element.
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].format(),
            "/nonexistent/x.toml: file: cannot read the configuration file: No such file or directory");
}

// Class-path entries reach the runtime as written: a relative one depends on the folder the
// user starts the program from, unless the file sets a working directory.
TEST_F(ConfigFiles, RelativeClassPathEntriesWithoutAWorkingDirectoryAreWarnedAbout) {
  const std::string head = "[messages]\nstartup_error = \"x\"\n[application]\nmain_class = \"M\"\n";
  // The common end of the three warnings, with its leading blank so that it can be joined on
  // directly.
  const std::string advice = " (it depends on the folder the program is started from; write %EXEDIR%\\... for the "
                             "executable's folder, or set application.working_directory)";
  // In the first row four entries are relative: lib\a.jar, conf, *.zip and x. Three are named and
  // the fourth is counted as "1 more". Entries that begin with a drive, a share, a slash or a
  // placeholder are not reported. Setting the working directory silences the warning even when it
  // is set to an empty text, because what matters is whether the file has the key.
  const std::vector<ProblemCase> table = {
      {head + "class_path = [\"lib/a.jar\", \"%EXEDIR%/b.jar\", \"C:/c.jar\", \"\\\\srv\\\\d.jar\", \"conf\", \"*.zip\", \"x\"]\n",
       {lineOf(5, "application.class_path: warning: the entries \"lib\\a.jar\", \"conf\", \"*.zip\" and 1 more are "
                  "relative to the working directory, which the file does not set" + advice)}},
      {head + "class_path = \"%EXEDIR%\\\\lib\\\\*.jar;conf\"\n",
       {lineOf(5, "application.class_path: warning: the entry \"conf\" is relative to the working directory, which the "
                  "file does not set" + advice)}},
      {head + "jar = \"app.jar\"\nclass_path = \"%EXEDIR%\\\\lib\"\n",
       {lineOf(5, "application.jar: warning: \"app.jar\" heads the class path as written, relative to the working "
                  "directory, which the file does not set" + advice)}},
      {head + "class_path = [\"lib/a.jar\"]\nworking_directory = \"\"\n", {}},
      {head + "class_path = [\"%EXEDIR%/lib/*.jar\", \"%APPDATA%\\\\x\", \"/abs\"]\n", {}},
      // Without a main class the jar is joined behind the executable's folder.
      {"[messages]\nstartup_error = \"x\"\n[application]\njar = \"app.jar\"\nclass_path = \"lib\"\n", {}},
  };
  for (const ProblemCase& row : table) {
    SCOPED_TRACE(row.toml);
    // Uses all() because problems() drops the class path warning this test is about, so the
    // comparison there could never succeed.
    EXPECT_EQ(all(row.toml), row.expected);
  }
}

}  // namespace
}  // namespace pravonix
