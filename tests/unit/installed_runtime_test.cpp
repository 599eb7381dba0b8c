// The search over installed runtimes (runtime.search) over the fake registry, with the
// layouts real machines have; the release file; and the runtime step that runs the search.
#include "fixture.h"

#include <functional>
#include <sstream>

#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"
#include "runtime/runtime.h"

namespace {

// Builds small worlds of registry keys, runtime folders and environment variables in the fakes,
// then checks which runtime wins, what is logged and what the launcher does with the outcome. A
// key without its folder makes a stale entry, and a folder without a release file leaves the
// version to the key's name. InstalledSearch calls the search and the release file reader
// directly, on state filled by fresh(), which empties the world and so has to run before a layout
// is built. InstalledFallback sets configuration values and runs the whole launcher instead. The
// text below fills the home buffer before a search, so a failed search can be seen to leave it
// alone.
const char* const Untouched = "untouched";
// The order matters as well as the names: of two equal versions, the one from the source listed
// first wins.
const char* const DoneList = "adoptium;microsoft;javasoft-9;zulu;liberica;semeru;javasoft";

const std::string OracleJre = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const std::string OracleJdk = "SOFTWARE\\JavaSoft\\Java Development Kit";

// Gives the rest of each line that starts with prefix, in log order. The prefix has to include the
// tabs that follow the label, since the rest is compared exactly.
std::vector<std::string> linesAfter(const std::string& log, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

// A runtime folder: bin\javaw.exe, and a release file naming version unless it is empty.
void runtimeFolder(const std::string& home, const std::string& version) {
    // Homes come with and without a trailing backslash; dropping it here gives both the same file
    // paths, without a doubled backslash. home must not be empty, as back() needs a character.
    std::string base = home.back() == '\\' ? home.substr(0, home.size() - 1) : home;
    fake::addFile(base + "\\bin\\javaw.exe", 1000);
    // Without a release file the search has only the key's name to take the version from, and
    // JAVA_HOME has nothing at all.
    if (!version.empty())
        fake::addFile(base + "\\release", "IMPLEMENTOR=\"Test\"\r\nJAVA_VERSION=\"" + version +
                                              "\"\r\nMODULES=\"java.base\"\r\n");
}

// The value of key that names home.
void registered(RegistryRoot root, const std::string& key, const std::string& value,
                const std::string& home, fake::View view = fake::View32) {
    // The default is the 32-bit view, the one view that 32-bit Windows searches; rows for 64-bit
    // systems name the view where it matters.
    fake::setRegistryString(root, key, value, home, view);
}

// The layouts the installers write, each with its runtime folder on disk.
const char* const Oracle8Home = "C:\\Program Files\\Java\\jre1.8.0_381";
// The trailing backslash is kept on purpose: the search has to return the home exactly as
// registered, and the launcher path built from it must not get a second backslash.
const char* const Temurin17Home = "C:\\Program Files\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot\\";
const char* const Zulu21Home = "C:\\Program Files\\Zulu\\zulu-21\\";

void oracle8() {
    registered(RegLocalMachine, OracleJre + "\\1.8.0_381", "JavaHome", Oracle8Home);
    runtimeFolder(Oracle8Home, "1.8.0_381");
}
void temurin17(RegistryRoot root = RegLocalMachine) {
    registered(root, "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path", Temurin17Home);
    runtimeFolder(Temurin17Home, "17.0.9");
}
void zulu21() {
    registered(RegLocalMachine, "SOFTWARE\\Azul Systems\\Zulu\\zulu-21", "InstallationPath", Zulu21Home);
    runtimeFolder(Zulu21Home, "21.0.1");
}

class InstalledSearch : public LauncherTest {
protected:
    char home[PathCapacity];
    // fresh() does not reset this, so read it only after a search that found something.
    InstalledCandidate best = {};  // the search's best candidate

    void SetUp() override {
        LauncherTest::SetUp();
        fresh("1.8", "");
    }
    // Runs after each test on this fixture, so a search that leaves a key open on an early exit
    // fails here even if its result was right.
    void TearDown() override {
        EXPECT_EQ(fake::registryKeysOpen(), 0) << "registry keys left open";
        LauncherTest::TearDown();
    }
    // A clean world and state for one row: numeric order, the range, the log open.
    void fresh(const char* minVersion, const char* maxVersion, Machine machine = Machine::Windows32) {
        // Closed before the reset, because the stream is held in state, which is cleared below and
        // then given a new one.
        stopDebugLog();
        fake::reset();
        resetLaunchState();
        runOn(machine);
        // Set after resetLaunchState(), which would otherwise undo it. Tests of the text order
        // overwrite it before they search.
        state.runtime.numericVersions = 1;
        textCopy(state.runtime.minVersion, sizeof state.runtime.minVersion, minVersion);
        textCopy(state.runtime.maxVersion, sizeof state.runtime.maxVersion, maxVersion);
        textCopy(home, sizeof home, Untouched);
        state.messages.debugLog = openLogStream(logPath().c_str());
    }
    // Passes the test's buffer with its real size, so the length limits checked further down are
    // those of a PathCapacity buffer.
    int locate(const char* sources, int preference = 0) {
        return locateInstalledRuntime(home, sizeof home, preference, sources, best);
    }
    // Closes the log before reading it, so that buffered lines are in the text. Nothing more is
    // logged until fresh() opens a new stream; call this after the search, and keep the text if it
    // is needed twice.
    static std::string log() {
        stopDebugLog();
        return logText();
    }
};

// --- Layouts as machines have them ------------------------------------------------------------

struct LayoutRow {
    const char* name;
    // Run after fresh(), so it starts from an empty registry and disk and has to create whatever
    // the row relies on.
    std::function<void()> layout;
    const char* sources;
    const char* minVersion;
    const char* maxVersion;
    bool wow64;
    const char* home;     // the winner's home; empty: none
    const char* version;  // the winner's version
};

// Lets a failure's trace show the row's name when the row is streamed.
std::ostream& operator<<(std::ostream& out, const LayoutRow& row) { return out << row.name; }

class Layout : public TableTest<LayoutRow, InstalledSearch> {
protected:
    // Runs one row on the given machine and checks the result, the home buffer, the candidate and
    // the log together, so that they cannot disagree unnoticed.
    void findAndCheck(Machine machine) {
        SCOPED_TRACE(::testing::Message() << row());
        // Replaces the world that SetUp made, since the range and the machine come from the row.
        fresh(row().minVersion, row().maxVersion, machine);
        row().layout();

        int found = locate(row().sources, 1);
        std::string text = log();
        // Compares an int with a bool, so the search has to return exactly 0 or 1; another nonzero
        // value would fail.
        EXPECT_EQ(found, row().home[0] != 0) << text;
        EXPECT_STREQ(home, row().home[0] ? row().home : Untouched) << text;
        if (row().home[0]) {
            EXPECT_STREQ(best.version, row().version);
            EXPECT_EQ(linesAfter(text, "Winner:\t\t").size(), 1u) << text;
            // Only the start of the line is compared, because the source's name follows in
            // parentheses, as in "17.0.9 C:\Ms17 (microsoft)".
            EXPECT_EQ(linesAfter(text, "Winner:\t\t")[0].rfind(std::string(row().version) + " " + row().home, 0), 0u)
                << text;
        } else {
            EXPECT_EQ(linesAfter(text, "Winner:\t\t"), std::vector<std::string>{"(none)"}) << text;
        }
        // The search probes files that may not exist, which can set an error code. If it stayed
        // set after a failed search, the version message would gain a system description that has
        // nothing to do with it.
        if (!found) {
            EXPECT_EQ(fake::lastErrorCode(), 0u);
        }
    }
};

TEST_P(Layout, TheNewestRuntimeInRangeIsFound) {
    findAndCheck(row().wow64 ? Machine::Wow64 : Machine::Windows32);
}

// The 64-bit launcher searches the same views in the same order, and finds the same.
class LayoutOf64BitLauncher : public Layout {};

TEST_P(LayoutOf64BitLauncher, TheSameRuntimeIsFoundAsUnderWow64) { findAndCheck(Machine::Launcher64); }

const auto oracleTemurinZulu = [] { oracle8(); temurin17(); zulu21(); };
const LayoutRow layoutRows[] = {
    {"Oracle 8, Temurin 17, Zulu 21: the newest", oracleTemurinZulu, DoneList, "1.8", "", false,
     Zulu21Home, "21.0.1"},
    {"Oracle 8, Temurin 17, Zulu 21: up to 17", oracleTemurinZulu, DoneList, "17", "17.999", false,
     Temurin17Home, "17.0.9"},
    {"Oracle 8, Temurin 17, Zulu 21: only 8", oracleTemurinZulu, DoneList, "1.8", "1.8.0_999", false,
     Oracle8Home, "1.8.0_381"},
    {"Oracle 8, Temurin 17, Zulu 21: nothing from 22", oracleTemurinZulu, DoneList, "22", "", true, "", ""},
    {"Oracle 8, Temurin 17, Zulu 21 on 64-bit Windows", [] {
         oracle8();
         // Only Oracle 8 is in the 32-bit view here, and it is below the minimum of 17, so the row
         // passes only if the 64-bit view is read too.
         registered(RegLocalMachine, "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path",
                    Temurin17Home, fake::View64);
         registered(RegLocalMachine, "SOFTWARE\\Azul Systems\\Zulu\\zulu-21", "InstallationPath",
                    Zulu21Home, fake::View64);
         runtimeFolder(Temurin17Home, "17.0.9");
         runtimeFolder(Zulu21Home, "21.0.1");
     },
     DoneList, "17", "", true, Zulu21Home, "21.0.1"},
    {"a per-user Temurin in HKEY_CURRENT_USER only", [] { temurin17(RegCurrentUser); }, DoneList, "17",
     "", false, Temurin17Home, "17.0.9"},
    {"a stale Microsoft key whose folder is gone", [] {
         temurin17();
         registered(RegLocalMachine, "SOFTWARE\\Microsoft\\JDK\\21.0.1.12\\hotspot\\MSI", "Path",
                    "C:\\Program Files\\Microsoft\\jdk-21.0.1.12-hotspot\\");
     },
     DoneList, "17", "", false, Temurin17Home, "17.0.9"},
    {"a 32-bit Liberica in the 32-bit view of a 64-bit system", [] {
         // Both views hold a candidate in range, 11.0.21 in the 64-bit one and 17.0.9 in the
         // 32-bit one. The search must not stop at the first view with a match.
         registered(RegLocalMachine, "SOFTWARE\\Microsoft\\JDK\\11.0.21.9\\hotspot\\MSI", "Path",
                    "C:\\Program Files\\Microsoft\\jdk-11", fake::View64);
         runtimeFolder("C:\\Program Files\\Microsoft\\jdk-11", "11.0.21");
         registered(RegLocalMachine, "SOFTWARE\\BellSoft\\Liberica\\jdk-17", "InstallationPath",
                    "C:\\Program Files (x86)\\BellSoft\\LibericaJDK-17\\", fake::View32);
         runtimeFolder("C:\\Program Files (x86)\\BellSoft\\LibericaJDK-17\\", "17.0.9");
     },
     DoneList, "11", "", true, "C:\\Program Files (x86)\\BellSoft\\LibericaJDK-17\\", "17.0.9"},
    {"a release file newer than its key's name", [] {
         // Judged by the key's name, 11 would be below the minimum of 17; the release file's
         // 21.0.1 has to be read before the range is applied.
         registered(RegLocalMachine, "SOFTWARE\\Azul Systems\\Zulu\\zulu-11", "InstallationPath", "C:\\Zulu");
         runtimeFolder("C:\\Zulu", "21.0.1");
     },
     DoneList, "17", "", false, "C:\\Zulu", "21.0.1"},
    {"a release file older than its key's name", [] {
         // The reverse case: the name promises 21, but the release file's 11.0.21 is out of range.
         // Semeru has no release file, so its version is the key's 17.0.8.1.
         registered(RegLocalMachine, "SOFTWARE\\Azul Systems\\Zulu\\zulu-21", "InstallationPath", "C:\\Zulu");
         runtimeFolder("C:\\Zulu", "11.0.21");
         registered(RegLocalMachine, "SOFTWARE\\Semeru\\JDK\\17.0.8.1\\openj9\\MSI", "Path", "C:\\Semeru");
         runtimeFolder("C:\\Semeru", "");
     },
     DoneList, "17", "", false, "C:\\Semeru", "17.0.8.1"},
    {"JAVA_HOME pointing at nothing", [] {
         // The folder does not exist, so this source yields nothing and the search goes on to the
         // next one instead of failing.
         fake::setEnv("JAVA_HOME", "C:\\Nothing");
         registered(RegLocalMachine, "SOFTWARE\\Semeru\\JRE\\17.0.8.1\\openj9\\MSI", "Path", "C:\\Semeru");
         runtimeFolder("C:\\Semeru", "17.0.8.1");
     },
     "java_home;semeru", "17", "", false, "C:\\Semeru", "17.0.8.1"},
    {"JAVA_HOME at the newest runtime", [] {
         // Listed second and still the winner: the list's order decides only between equal
         // versions, and 21.0.1 is newer than 17.0.9.
         fake::setEnv("JAVA_HOME", "C:\\Jdk21");
         runtimeFolder("C:\\Jdk21", "21.0.1");
         temurin17();
     },
     "adoptium;java_home", "17", "", false, "C:\\Jdk21", "21.0.1"},
    {"JAVA_HOME without a release file has no version", [] {
         // A registry candidate could fall back on its key's name, but an environment variable has
         // none. Even a minimum of 1 therefore does not admit this runtime.
         fake::setEnv("JAVA_HOME", "C:\\Jdk21");
         runtimeFolder("C:\\Jdk21", "");
     },
     "java_home", "1", "", false, "", ""},
    {"the older Oracle keys of Java 9 and later", [] {
         // Neither folder has a release file, so 17.0.9 and 9.0.4 come from the key names. One
         // source covers both the JDK and the JRE key.
         registered(RegLocalMachine, "SOFTWARE\\JavaSoft\\JDK\\17.0.9", "JavaHome", "C:\\Oracle17");
         runtimeFolder("C:\\Oracle17", "");
         registered(RegLocalMachine, "SOFTWARE\\JavaSoft\\JRE\\9.0.4", "JavaHome", "C:\\Oracle9");
         runtimeFolder("C:\\Oracle9", "");
     },
     "javasoft-9", "9", "", false, "C:\\Oracle17", "17.0.9"},
    {"an OpenJ9 build beside a HotSpot one of the same version", [] {
         registered(RegLocalMachine, "SOFTWARE\\AdoptOpenJDK\\JDK\\11.0.9.11\\hotspot\\MSI", "Path", "C:\\Hs");
         runtimeFolder("C:\\Hs", "11.0.9");
         registered(RegLocalMachine, "SOFTWARE\\AdoptOpenJDK\\JDK\\11.0.9.11\\openj9\\MSI", "Path", "C:\\J9");
         runtimeFolder("C:\\J9", "11.0.9.1");
     },
     "adoptium", "11", "", false, "C:\\J9", "11.0.9.1"},
    {"a development kit below the classic keys gives its jre folder", [] {
         // javaw.exe exists only below jre, so the home returned has to be that folder and not the
         // registered C:\Jdk8.
         registered(RegLocalMachine, OracleJdk + "\\1.8.0_392", "JavaHome", "C:\\Jdk8");
         runtimeFolder("C:\\Jdk8\\jre", "");
     },
     "javasoft", "1.8", "", false, "C:\\Jdk8\\jre", "1.8.0_392"},
    {"ties go to the source listed first: adoptium", [] {
         temurin17();
         registered(RegLocalMachine, "SOFTWARE\\Microsoft\\JDK\\17.0.9.8\\hotspot\\MSI", "Path", "C:\\Ms17");
         runtimeFolder("C:\\Ms17", "17.0.9");
     },
     "adoptium;microsoft", "17", "", false, Temurin17Home, "17.0.9"},
    {"ties go to the source listed first: microsoft", [] {
         // The same layout with the list turned round. Microsoft now wins although its key's name
         // is the lower one, which shows that the name takes no part once a release file is read.
         temurin17();
         registered(RegLocalMachine, "SOFTWARE\\Microsoft\\JDK\\17.0.9.8\\hotspot\\MSI", "Path", "C:\\Ms17");
         runtimeFolder("C:\\Ms17", "17.0.9");
     },
     "microsoft;adoptium", "17", "", false, "C:\\Ms17", "17.0.9"},
    {"ties between the user's and the machine's install go to the user's", [] {
         // Registered first, so the order of registration cannot explain the result:
         // HKEY_CURRENT_USER is searched before HKEY_LOCAL_MACHINE, and an equal version does not
         // displace the best so far.
         registered(RegLocalMachine, "SOFTWARE\\BellSoft\\Liberica\\jdk-17", "InstallationPath", "C:\\Machine");
         runtimeFolder("C:\\Machine", "17.0.9");
         registered(RegCurrentUser, "SOFTWARE\\BellSoft\\Liberica\\jdk-17", "InstallationPath", "C:\\User");
         runtimeFolder("C:\\User", "17.0.9");
     },
     "liberica", "17", "", false, "C:\\User", "17.0.9"},
    {"a source not listed is not searched", oracleTemurinZulu, "adoptium;javasoft", "1.8", "", false,
     Temurin17Home, "17.0.9"},
};
INSTANTIATE_TEST_SUITE_P(Rows, Layout, ::testing::ValuesIn(layoutRows), RowName());
// Uses the same table as the suite above, so a changed row has to hold for both launchers.
INSTANTIATE_TEST_SUITE_P(Rows, LayoutOf64BitLauncher, ::testing::ValuesIn(rowsOf64BitWindows(layoutRows)),
                         RowName());

// Numeric order is what makes 17 rank above 9; text order keeps the old ranking.
struct SearchOrderRow {
    const char* name;
    int numeric;
};

class SearchOrder : public TableTest<SearchOrderRow, InstalledSearch> {};

TEST_P(SearchOrder, TextRanksVersionsByteByByte) {
    int numeric = row().numeric;
    SCOPED_TRACE(numeric ? "numeric" : "text");
    // As text, "9.0.4" beats "17.0.9" because the character 9 is greater than 1; as numbers, 17
    // beats 9. Both are above the minimum 1.8 in either order, since the character 7 is greater
    // than the dot, so only the ranking differs.
    state.runtime.numericVersions = numeric;
    registered(RegLocalMachine, "SOFTWARE\\JavaSoft\\JRE\\9.0.4", "JavaHome", "C:\\Oracle9");
    runtimeFolder("C:\\Oracle9", "9.0.4");
    temurin17();
    ASSERT_TRUE(locate("javasoft-9;adoptium"));
    EXPECT_STREQ(home, numeric ? Temurin17Home : "C:\\Oracle9");
}

const SearchOrderRow searchOrderRows[] = {{"text", 0}, {"numeric", 1}};
INSTANTIATE_TEST_SUITE_P(Rows, SearchOrder, ::testing::ValuesIn(searchOrderRows), RowName());

// --- Log lines ----------------------------------------------------------------------------------

TEST_F(InstalledSearch, LogsEachSourceCandidateAndTheWinner) {
    fresh("17", "21.999", Machine::Wow64);
    const std::string ms = "SOFTWARE\\Microsoft\\JDK";
    registered(RegLocalMachine, ms + "\\21.0.1.12\\hotspot\\MSI", "Path", "C:\\Gone", fake::View64);
    registered(RegLocalMachine, ms + "\\11.0.21.9\\hotspot\\MSI", "Path", "C:\\Ms11", fake::View64);
    runtimeFolder("C:\\Ms11", "11.0.21");
    registered(RegLocalMachine, ms + "\\17.0.9.8\\hotspot\\MSI", "Path", "C:\\Ms17", fake::View64);
    runtimeFolder("C:\\Ms17", "17.0.9");
    registered(RegLocalMachine, ms + "\\17.0.8.7\\hotspot\\MSI", "Path", "C:\\Ms17old", fake::View32);
    runtimeFolder("C:\\Ms17old", "17.0.8");
    // Two incomplete keys: this one has hotspot\MSI but no Path value, the next lacks hotspot\MSI
    // altogether. Each gets its own reason in the log.
    fake::addRegistryKey(RegLocalMachine, ms + "\\22\\hotspot\\MSI", fake::View32);
    fake::addRegistryKey(RegCurrentUser, ms + "\\23", fake::View32);
    // Points at the folder that has already won, so the same version comes up again and is logged
    // as not newer; the winner's source stays microsoft.
    fake::setEnv("JAVA_HOME", "C:\\Ms17");

    ASSERT_TRUE(locate("microsoft;nonsense;java_home"));
    // The whole log is compared, so the order of the searches is fixed as well: the user's root
    // before the machine's, the 64-bit view before the 32-bit one in each, and keys in the order
    // they were added.
    EXPECT_EQ(log(),
              "Source:\t\tmicrosoft\n"
              "64-bit search:\tHKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\JDK...\n"
              "32-bit search:\tHKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\JDK...\n"
              "Passed over:\tHKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\JDK\\23 (no hotspot\\MSI)\n"
              "64-bit search:\tHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\JDK...\n"
              "Candidate:\t21.0.1.12 C:\\Gone (no bin\\javaw.exe)\n"
              "Candidate:\t11.0.21 C:\\Ms11 (out of range)\n"
              "Candidate:\t17.0.9 C:\\Ms17 (best so far)\n"
              "32-bit search:\tHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\JDK...\n"
              "Candidate:\t17.0.8 C:\\Ms17old (not newer)\n"
              "Passed over:\tHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\JDK\\22\\hotspot\\MSI (no Path)\n"
              "Unknown source:\tnonsense\n"
              "Source:\t\tjava_home\n"
              "Candidate:\t17.0.9 C:\\Ms17 (not newer)\n"
              "Winner:\t\t17.0.9 C:\\Ms17 (microsoft)\n");
    EXPECT_STREQ(home, "C:\\Ms17");
}

TEST_F(InstalledSearch, ThirtyTwoBitWindowsReadsItsOneViewOnly) {
    temurin17();
    ASSERT_TRUE(locate("adoptium"));
    std::string text = log();
    EXPECT_TRUE(linesAfter(text, "64-bit search:\t").empty()) << text;
    // The number follows from the roots and keys that the adoptium source covers, and has to
    // change if one is added or removed.
    EXPECT_EQ(linesAfter(text, "32-bit search:\t").size(), 12u) << text;
    // Looks at the keys actually opened, which would also catch a 64-bit open that writes no log
    // line.
    for (const fake::RegistryOpen& open : fake::registryOpens()) EXPECT_FALSE(open.view64) << open.path;
}

// --- Limits -------------------------------------------------------------------------------------

TEST_F(InstalledSearch, PassesOverWhatDoesNotFit) {
    const std::string lib = "SOFTWARE\\BellSoft\\Liberica";
    const std::string name127 = "jdk-17" + std::string(121, 'x');
    const std::string name128 = name127 + "x";
    // \bin\javaw.exe adds 14 characters, so 245 gives a path of 259 and one character more gives
    // 260, which no longer fits with its terminator.
    const std::string home245 = "C:\\" + std::string(242, 'h');  // + \bin\javaw.exe: 259
    const std::string home246 = home245 + "h";
    const std::string home259 = "C:\\" + std::string(256, 'g');
    const std::string home260 = home259 + "g";
    // The name just fits, so this becomes a candidate and is turned down only for its missing
    // folder; the next name, one character longer, is not judged at all.
    registered(RegLocalMachine, lib + "\\" + name127, "InstallationPath", "C:\\L127");
    registered(RegLocalMachine, lib + "\\" + name128, "InstallationPath", "C:\\L128");
    registered(RegLocalMachine, lib + "\\jdk-18", "InstallationPath", home245);
    runtimeFolder(home245, "");
    registered(RegLocalMachine, lib + "\\jdk-19", "InstallationPath", home246);
    // Fits the home buffer but not with the launcher's path added, so it is logged as a candidate.
    // The 260 characters of jdk-21 do not fit even the home buffer, so that key is passed over
    // earlier.
    registered(RegLocalMachine, lib + "\\jdk-20", "InstallationPath", home259);
    registered(RegLocalMachine, lib + "\\jdk-21", "InstallationPath", home260);
    // 1024 bytes without a terminator fill the value buffer; 1025 do not fit it.
    fake::setRegistryString(RegLocalMachine, lib + "\\jdk-22", "InstallationPath", std::string(1024, 'v'),
                            fake::View32, false);
    fake::setRegistryString(RegLocalMachine, lib + "\\jdk-23", "InstallationPath", std::string(1025, 'v'),
                            fake::View32, false);

    // Only jdk-18 can win, being the one entry whose folder exists and whose launcher path fits.
    // Without a release file its version is the key's whole name, prefix included, as the expected
    // lines show.
    EXPECT_TRUE(locate("liberica"));
    const std::string machine = "HKEY_LOCAL_MACHINE\\" + lib + "\\";
    EXPECT_EQ(linesAfter(log(), "Candidate:\t"),
              (std::vector<std::string>{name127 + " C:\\L127 (no bin\\javaw.exe)",
                                        "jdk-18 " + home245 + " (best so far)",
                                        "jdk-19 " + home246 + " (too long)",
                                        "jdk-20 " + home259 + " (too long)"}));
    EXPECT_STREQ(home, home245.c_str());
    // A second world holding only the entries that are passed over, to show that they alone give
    // no result and that each is logged with its reason.
    fresh("17", "");
    registered(RegLocalMachine, lib + "\\" + name128, "InstallationPath", "C:\\L128");
    registered(RegLocalMachine, lib + "\\jdk-21", "InstallationPath", home260);
    fake::setRegistryString(RegLocalMachine, lib + "\\jdk-22", "InstallationPath", std::string(1024, 'v'),
                            fake::View32, false);
    fake::setRegistryString(RegLocalMachine, lib + "\\jdk-23", "InstallationPath", std::string(1025, 'v'),
                            fake::View32, false);
    EXPECT_FALSE(locate("liberica"));
    EXPECT_EQ(linesAfter(log(), "Passed over:\t"),
              (std::vector<std::string>{machine + name128 + " (too long)", machine + "jdk-21 (too long)",
                                        machine + "jdk-22 (too long)", machine + "jdk-23 (too long)"}));
}

// Candidates are judged one by one as they are found, so there is no count beyond which
// they are lost.
TEST_F(InstalledSearch, JudgesAnyNumberOfCandidates) {
    fresh("17", "");
    for (int i = 0; i < 300; i++) {
        // 7919 leaves 119 when divided by 300, and 119 shares no factor with 300, so the loop
        // gives each number from 0 to 299 once, in scattered order: 0, 119, 238, 57 and so on. The
        // newest, 299, comes at i = 121, so neither the first nor the last key added is the
        // answer.
        std::string version = "17.0." + std::to_string((i * 7919) % 300);
        std::string folder = "C:\\Rt\\" + std::to_string(i);
        registered(RegLocalMachine, "SOFTWARE\\Microsoft\\JDK\\" + version + "\\hotspot\\MSI", "Path", folder);
        // No release file, so the version is the key's name, which is what the loop varies.
        runtimeFolder(folder, "");
    }
    ASSERT_TRUE(locate("microsoft"));
    EXPECT_STREQ(best.version, "17.0.299");
}

TEST_F(InstalledSearch, JavaHomeTooLongIsPassedOver) {
    fake::setEnv("JAVA_HOME", "C:\\" + std::string(257, 'j'));  // 260 characters
    EXPECT_FALSE(locate("java_home"));
    // This empties the environment too, so JAVA_HOME has to be set again for the second length.
    fresh("1.8", "");
    fake::setEnv("JAVA_HOME", "C:\\" + std::string(256, 'j'));  // 259: fits, but not its launcher
    EXPECT_FALSE(locate("java_home"));
    std::string text = log();
    // The one candidate line shows that 259 characters get as far as being judged and fail only
    // when the launcher's path is added.
    EXPECT_EQ(linesAfter(text, "Candidate:\t").size(), 1u) << text;
    EXPECT_NE(text.find("(too long)"), std::string::npos) << text;
}

// --- The release file ----------------------------------------------------------------------------

const std::string releasePadding = "MODULES=\"" + std::string(4200, 'm') + "\"\n";
// A row below keeps a pointer into this string, so it has to be defined before the table and live
// as long as it does.
const std::string releaseValue127(127, '7');

struct ReleaseFileRow {
    const char* name;
    // A std::string and not a plain pointer, because one row has a NUL inside its text and gives
    // its length, 21, explicitly.
    std::string content;
    const char* version;  // empty: none
};

class ReleaseFile : public TableTest<ReleaseFileRow, InstalledSearch> {};

TEST_P(ReleaseFile, GivesJavaVersion) {
    stopDebugLog();
    SCOPED_TRACE(row().name);
    fake::addFile("C:\\Rt\\release", row().content);
    char version[ShortCapacity];
    textCopy(version, sizeof version, Untouched);
    int found = readReleaseVersion("C:\\Rt", version, sizeof version);
    // Both sides must be exactly 0 or 1. The buffer is compared only on success, so the test makes
    // no promise about its content after a failure.
    EXPECT_EQ(found, row().version[0] != 0);
    if (found) {
        EXPECT_STREQ(version, row().version);
    }
    // Checked for each row, so the paths that find no version have to close the file as well.
    EXPECT_EQ(fake::textFilesOpen(), 0);
}

// The cut rows place the 4096th byte exactly. Quoted: 4080 fillers, a line feed, 13 bytes of name
// and the quote make 4095, so only the digit 1 is read and no closing quote. Unquoted: one filler
// more, and again only the 1 is read, which must not pass for version 1. With 4080 fillers and 17
// at the end, the file is exactly 4096 bytes and the value is whole, so it counts.
const ReleaseFileRow releaseFileRows[] = {
    {"quoted", "JAVA_VERSION=\"17.0.9\"\n", "17.0.9"},
    {"among CR LF lines", "IMPLEMENTOR=\"X\"\r\nJAVA_VERSION=\"21.0.1\"\r\nOS_NAME=\"Windows\"\r\n", "21.0.1"},
    {"not the date", "JAVA_VERSION_DATE=\"2023-10-17\"\nJAVA_VERSION=\"17\"", "17"},
    {"unquoted", "JAVA_VERSION=17.0.2\nX=1\n", "17.0.2"},
    {"unquoted at the file's end", "JAVA_VERSION=17.0.2", "17.0.2"},
    {"the first of two", "JAVA_VERSION=\"11\"\nJAVA_VERSION=\"17\"\n", "11"},
    {"a blank before the name", " JAVA_VERSION=\"17\"\n", ""},
    {"lower case", "java_version=\"17\"\n", ""},
    {"empty", "JAVA_VERSION=\"\"\n", ""},
    {"no closing quote", "JAVA_VERSION=\"17\nX=\"1\"\n", ""},
    {"a NUL ends the value", std::string("JAVA_VERSION=\"17\0.1\"\n", 21), "17"},
    {"127 characters", "JAVA_VERSION=\"" + releaseValue127 + "\"\n", releaseValue127.c_str()},
    {"128 characters", "JAVA_VERSION=\"" + releaseValue127 + "7\"\n", ""},
    {"after the first 4096 bytes", releasePadding + "JAVA_VERSION=\"17\"\n", ""},
    {"first in a long file", "JAVA_VERSION=\"17\"\n" + releasePadding, "17"},
    {"quoted, cut at the 4096th byte", std::string(4080, '#') + "\nJAVA_VERSION=\"17.0.9\"\n", ""},
    {"unquoted, cut at the 4096th byte", std::string(4081, '#') + "\nJAVA_VERSION=17.0\n", ""},
    {"unquoted, ending the file at its 4096th byte", std::string(4080, '#') + "\nJAVA_VERSION=17", "17"},
    // Text mode takes 4096 bytes of the file and gives fewer characters for its CR LF
    // pairs: the file goes on all the same.
    {"unquoted, cut at the 4096th byte behind CR LF lines", [] {
         // The lines take 3000 bytes, the filler 1081 and the line feed one; with 13 bytes of name
         // that is 4095, so the cut falls after the digit 1. The reader receives only 3096
         // characters, so a count below 4096 does not prove that the file has ended.
         std::string lines;
         for (int i = 0; i < 1000; i++) lines += "#\r\n";
         return lines + std::string(1081, '#') + "\nJAVA_VERSION=17.0\n";
     }(), ""},
    {"Ctrl-Z ends a text file", "\x1aJAVA_VERSION=\"17\"\n", ""},
    {"none", "IMPLEMENTOR=\"X\"\n", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReleaseFile, ::testing::ValuesIn(releaseFileRows), RowName());

TEST_F(InstalledSearch, ReleaseFileOnlyWhenItsPathFits) {
    const std::string home251 = "C:\\" + std::string(248, 'r');  // + \release: 259
    const std::string home252 = home251 + "r";
    // This home hides the fixture's buffer of the same name. Both folders get a release file, so
    // the longer one can fail only for its path, which would have 260 characters.
    for (const std::string& home : {home251, home252}) {
        fake::addFile(home + "\\release", "JAVA_VERSION=\"17\"\n");
        char version[ShortCapacity];
        EXPECT_EQ(readReleaseVersion(home.c_str(), version, sizeof version), home == home251) << home.size();
    }
}

// --- The runtime step -------------------------------------------------------------------------------

class InstalledFallback : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        configure();
    }
    // Sets what the tests share and leaves out the search list and the version order, since some
    // tests are about their absence. A test may set a value again afterwards; ClassicKeys lowers
    // the minimum that way.
    static void configure() {
        config(StartupErrorText, "Startup failed");
        config(RuntimeVersionErrorText, "Needs Java");
        config(RuntimeProgramErrorText, "No javaw");
        config(DownloadUrl, "http://example.invalid/java");
        config(MinRuntimeVersion, "17");
    }
};

TEST_F(InstalledFallback, StartsTheNewestRuntimeInRange) {
    config(RuntimeSearch, DoneList);
    config(RuntimeVersionOrder, "numeric");
    oracle8();
    temurin17();
    zulu21();

    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    ASSERT_EQ(fake::children().size(), 1u) << logText();
    // Compares only the start of the command line, up to the closing quote of the program's path,
    // because arguments may follow.
    EXPECT_EQ(fake::children()[0].commandLine.rfind(std::string("\"") + Zulu21Home + "bin\\javaw.exe\"", 0), 0u)
        << fake::children()[0].commandLine;
    EXPECT_EQ(linesAfter(logText(), "Check launcher:\t"),
              (std::vector<std::string>{" (n/a)", std::string(Zulu21Home) + "bin\\javaw.exe (OK)"}));
}

// A stale candidate's failed file check leaves an error code; the version message still
// comes without a system description, as the classic search's does.
TEST_F(InstalledFallback, NoneInRangeShowsTheVersionMessageAndDownloadPage) {
    config(RuntimeSearch, "microsoft;adoptium");
    config(RuntimeVersionOrder, "numeric");
    config(MaxRuntimeVersion, "17.999");
    registered(RegLocalMachine, "SOFTWARE\\Microsoft\\JDK\\17.0.9.8\\hotspot\\MSI", "Path", "C:\\Gone");
    // Ruled out twice: zulu is not in the list, and 21.0.1 is above 17.999. The Microsoft key
    // would be in range, but its folder does not exist.
    zulu21();

    EXPECT_EQ(runLauncher(""), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    // Compared in full, so text added after the range, such as a system description, fails the
    // test.
    EXPECT_EQ(fake::messageBoxes()[0].text, "Needs Java 17 - 17.999");
    EXPECT_EQ(fake::openedUrls(), std::vector<std::string>{"http://example.invalid/java"});
    EXPECT_TRUE(fake::children().empty());
}

// The order alone turns the classic keys into the search over candidates; "text", or no
// value, keeps the classic search with its own log lines.
struct ClassicKeysRow {
    const char* name;
    const char* order;  // null: absent
    const char* home;
    // Tells which of two kinds of log line must appear, Match or Source; the other kind must be
    // missing, so a run that did both searches would fail.
    bool classicLines;
};

class ClassicKeys : public TableTest<ClassicKeysRow, InstalledFallback> {};

TEST_P(ClassicKeys, AreSearchedAsCandidatesForTheNumericOrderAlone) {
    SCOPED_TRACE(row().order ? row().order : "absent");
    config(MinRuntimeVersion, "1.8");
    // With a null the value is not set at all, which differs from setting it to "text" but has to
    // give the same result.
    if (row().order) config(RuntimeVersionOrder, row().order);
    // The two updates rank differently in each order: as numbers 381 is above 65, but as text
    // 1.8.0_65 wins because 6 is greater than 3. The home that gets started therefore shows which
    // order was used.
    registered(RegLocalMachine, OracleJre + "\\1.8.0_381", "JavaHome", "C:\\Jre381");
    runtimeFolder("C:\\Jre381", "");
    registered(RegLocalMachine, OracleJre + "\\1.8.0_65", "JavaHome", "C:\\Jre65");
    runtimeFolder("C:\\Jre65", "");

    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    ASSERT_EQ(fake::children().size(), 1u) << logText();
    EXPECT_EQ(fake::children()[0].commandLine.rfind(std::string("\"") + row().home + "\\bin\\javaw.exe\"", 0), 0u)
        << fake::children()[0].commandLine;
    std::string text = logText();
    EXPECT_EQ(linesAfter(text, "Match:\t\t").empty(), !row().classicLines) << text;
    EXPECT_EQ(linesAfter(text, "Source:\t\t").empty(), row().classicLines) << text;
    EXPECT_EQ(fake::misuses(), std::vector<std::string>());
}

const ClassicKeysRow classicKeysRows[] = {
    {"numeric", "numeric", "C:\\Jre381", false},
    {"text", "text", "C:\\Jre65", true},
    {"absent", nullptr, "C:\\Jre65", true},
};
INSTANTIATE_TEST_SUITE_P(Rows, ClassicKeys, ::testing::ValuesIn(classicKeysRows), RowName());

// Without the new keys the failure report is what it always was: here the missing shipped
// runtime's error code reaches the version message, as no value read later clears it.
TEST_F(InstalledFallback, WithoutTheNewKeysTheErrorCodeIsKept) {
    // No such folder is created, so looking for the shipped runtime fails and leaves the error
    // code that this test follows.
    config(BundledRuntimePath, "jre");
    config(MaxRuntimeVersion, "21");
    config(RuntimePreference, "1");
    // Code 3 is the Windows error for a path that is not found. Its text in the message box shows
    // that this code, and not a later one, was still set.
    fake::setSystemMessage(3, "The system cannot find the path specified.\r\n");

    EXPECT_EQ(runLauncher(""), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text, "Needs Java 17 - 21\n\nThe system cannot find the path specified.\r\n");
}

TEST_F(InstalledFallback, ListCutAtItsCapacityAndUnknownNamesPassedOver) {
    // 127 characters are read: the name cut at that point is unknown.
    std::string list = ";;zulu;" + std::string(113, ';') + "liberica";
    // Guards the sum 7 + 113 + 8. The list has to be one character longer than what is read, so
    // that exactly the last letter is lost.
    ASSERT_EQ(list.size(), 128u);
    // The search list is enough to start the search over candidates; no version order is set here.
    config(RuntimeSearch, list);
    registered(RegLocalMachine, "SOFTWARE\\BellSoft\\Liberica\\jdk-21", "InstallationPath", "C:\\Lib");
    runtimeFolder("C:\\Lib", "");
    zulu21();

    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    std::string text = logText();
    // Only zulu counts as a source: the empty names between the semicolons are skipped without a
    // log line, and the cut name does not match liberica although that runtime is installed.
    EXPECT_EQ(linesAfter(text, "Source:\t\t"), std::vector<std::string>{"zulu"}) << text;
    EXPECT_EQ(linesAfter(text, "Unknown source:\t"), std::vector<std::string>{"liberic"}) << text;
}

}  // namespace
