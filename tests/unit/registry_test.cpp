// The registry runtime search over the fake registry: version ranking, the order of the
// vendor keys, the two registry views, the "JavaHome" of the best key, and the fall-back
// of the runtime step that uses the search.
#include "fixture.h"

#include <climits>
#include <sstream>

#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"
#include "runtime/runtime.h"
#include "runtime/registry_walk.h"

namespace {

// None of the four key paths ends in a backslash: the tests append "\\" and a version for a
// subkey, or "..." for the text of a search line in the log.
const std::string JavaSoftJre = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const std::string JavaSoftJdk = "SOFTWARE\\JavaSoft\\Java Development Kit";
const std::string IbmJre = "SOFTWARE\\IBM\\Java2 Runtime Environment";
const std::string IbmJdk = "SOFTWARE\\IBM\\Java Development Kit";
// Placed in home before each search, so a failed search can be told from one that succeeds with an
// empty "JavaHome", which leaves home as "".
const char* const Untouched = "untouched";

// A final newline adds no empty last line, and empty text gives an empty vector, so counts and
// comparisons see just the lines written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The key paths of the lines that begin with prefix, in order.
std::vector<std::string> linesAfter(const std::string& log, const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 can match at the start of the line only, which makes it a "starts
    // with" test; a prefix further along the line does not count.
    for (const std::string& line : lines(log))
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

// "M" for every Match line and "I" for every Ignore line, in order.
std::string verdicts(const std::string& log) {
    std::string out;
    // Lines of other kinds, such as the search lines, add nothing, so "IMI" means ignored,
    // matched, ignored even when the three stand under different keys or views.
    for (const std::string& line : lines(log)) {
        if (line.rfind("Match:\t\t", 0) == 0) out += 'M';
        if (line.rfind("Ignore:\t\t", 0) == 0) out += 'I';
    }
    return out;
}

// Counts whole lines equal to the given one, not lines that contain it. The comparison is a bool
// and adds 0 or 1.
int countOf(const std::string& log, const std::string& line) {
    int n = 0;
    for (const std::string& each : lines(log)) n += each == line;
    return n;
}

// Calls the registry search directly, without a launch. SetUp prepares the version limit and the
// log, runtime() fills the fake registry, locate() searches, and then home, best, log() and the
// recorded opens show what happened. Registry contents and the machine must be set before
// locate().
class RegistrySearch : public LauncherTest {
protected:
    // Output buffer of the search. The JavaHomeFit rows mark its edge: 259 characters fit and 260
    // do not.
    char home[PathCapacity];
    RegisteredMatch best = {};  // the search's best match

    void SetUp() override {
        LauncherTest::SetUp();
        textCopy(home, sizeof home, Untouched);
        // The minimum for tests that set none of their own, which is why versions such as 1.5.0
        // are ignored further down.
        textCopy(state.runtime.minVersion, sizeof state.runtime.minVersion, "1.6.0");
        state.messages.debugLog = openLogStream(logPath().c_str());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to compare
        // a log that was never opened.
        ASSERT_NE(state.messages.debugLog, nullptr);
    }
    void TearDown() override {
        // Checked after every test of this fixture, the failing searches included, so each early
        // return in the search must close its keys too. EXPECT rather than ASSERT lets the base
        // TearDown run even when keys were left open.
        EXPECT_EQ(fake::registryKeysOpen(), 0) << "registry keys left open";
        LauncherTest::TearDown();
    }
    // A version subkey with its "JavaHome".
    static void runtime(const std::string& key, const std::string& version,
                        const std::string& javaHome, fake::View view = fake::View32) {
        fake::setRegistryString(RegLocalMachine, key + "\\" + version, "JavaHome", javaHome, view);
    }
    // The result is nonzero when a runtime was found. A failed search may still leave a version in
    // best, as BestMatchWithoutJavaHomeFailsWithoutFallingBack shows, so only the result tells
    // success.
    int locate(int preference) {
        return locateRegisteredRuntime(home, sizeof home, preference, best);
    }
    // The log so far; closes it.
    static std::string log() {
        // The log is stopped before its text is read, so call this after the search, and keep the
        // returned text if several checks need it.
        stopDebugLog();
        return logText();
    }
    // The last registry open: the second open of the best key.
    static fake::RegistryOpen lastOpen() {
        const std::vector<fake::RegistryOpen>& opens = fake::registryOpens();
        // Calling back() on an empty vector is undefined, so a search that opened nothing yields
        // an entry with an empty path, which equals no real key.
        return opens.empty() ? fake::RegistryOpen{RegLocalMachine, "", false, -1} : opens.back();
    }
};

// --- Version ranking -------------------------------------------------------------------

struct RankingRow {
    const char* name;
    const char* minVersion;
    const char* maxVersion;
    std::vector<std::string> subkeys;  // in enumeration order
    const char* verdicts;              // M or I for each subkey
    const char* best;                  // empty: no match
};

// Used by the SCOPED_TRACE of the test, so a failure shows the limits and subkeys of its row.
std::ostream& operator<<(std::ostream& out, const RankingRow& row) {
    out << "min " << row.minVersion << " max " << row.maxVersion << " subkeys";
    for (const std::string& name : row.subkeys) out << " " << name;
    return out;
}

class Ranking : public TableTest<RankingRow, RegistrySearch> {};

TEST_P(Ranking, VersionNamesRankAsPlainText) {
    SCOPED_TRACE(::testing::Message() << row());
    // Replaces the minimum from SetUp. An empty maxVersion sets no upper limit: with it, "1.7"
    // still matches above a minimum of 1.6.0.
    textCopy(state.runtime.minVersion, sizeof state.runtime.minVersion, row().minVersion);
    textCopy(state.runtime.maxVersion, sizeof state.runtime.maxVersion, row().maxVersion);
    // The home of each subkey ends in the subkey's own name, so the home found tells which subkey
    // was chosen.
    for (const std::string& name : row().subkeys) runtime(JavaSoftJre, name, "C:\\Rt\\" + name);

    int found = locate(0);
    std::string text = log();
    EXPECT_EQ(verdicts(text).substr(0, row().subkeys.size()), row().verdicts);
    EXPECT_STREQ(best.version, row().best);
    // With no match, best.version stays empty and home keeps its sentinel.
    if (row().best[0]) {
        EXPECT_TRUE(found);
        EXPECT_EQ(std::string(home), std::string("C:\\Rt\\") + row().best);
        EXPECT_EQ(std::string(best.key), JavaSoftJre + "\\" + row().best);
    } else {
        EXPECT_FALSE(found);
        EXPECT_STREQ(home, Untouched);
    }
}

// Names compare byte by byte, not as numbers. "1.10.0" and "1.6.0" first differ at the third
// character, where '1' is below '6', so 1.10.0 is under the minimum and ignored. When one name is
// the start of the other, the longer is greater: "1.6.0_20" lies above a maximum of "1.6.0", and
// "1.8.0" above "1.8". Bytes must compare as unsigned: 0xe9 is above 'z' (0x7a), while as a signed
// char it would be negative and rank below it.
const RankingRow rankingRows[] = {
    {"1.10.0 ranks below 1.6.0", "1.6.0", "", {"1.5.0_22", "1.6.0_45", "1.10.0"}, "IMI", "1.6.0_45"},
    {"each greater name is a new match", "1.6.0", "", {"1.6.0", "1.6.0_20", "1.7"}, "MMM", "1.7"},
    {"above the maximum", "1.6.0", "1.6.0", {"1.6.0_20"}, "I", ""},
    {"the maximum itself", "1.6.0", "1.6.0", {"1.6.0"}, "M", "1.6.0"},
    {"a lesser name after the best", "1.6.0", "", {"1.6.0_45", "1.6.0"}, "MI", "1.6.0_45"},
    {"a prefix of the minimum is below it", "1.6", "", {"1.", "1.6"}, "IM", "1.6"},
    {"1.8.0 is above the maximum 1.8", "1.6.0", "1.8", {"1.8.0", "1.7.0_80", "1.8"}, "IMM", "1.8"},
    // Bytes above 0x7f rank above every ASCII character.
    {"a high byte above the maximum's z", "1.6.0", "1.6.0z", {"1.6.0\xe9", "1.6.0y"}, "IM", "1.6.0y"},
    {"a high byte above the minimum's dot", "1.6.0", "", {"1.6\xb0"}, "M", "1.6\xb0"},
};
INSTANTIATE_TEST_SUITE_P(Rows, Ranking, ::testing::ValuesIn(rankingRows), RowName());

// --- Log lines -------------------------------------------------------------------------

TEST_F(RegistrySearch, LogsEverySearchAndSubkeyOn32BitWindows) {
    // Below the minimum of 1.6.0, so it is logged as ignored and its home is never a candidate.
    runtime(JavaSoftJre, "1.5.0", "C:\\Old");
    runtime(JavaSoftJre, "1.6.0_20", "C:\\Jre");

    ASSERT_TRUE(locate(1));
    EXPECT_STREQ(home, "C:\\Jre");
    // The search line for a view is written even when there is no key to open: the JDK key is not
    // registered, yet has both lines. The IBM keys have none, because a match under a JavaSoft key
    // ends the search after that vendor's pair. The "64-bit search" lines appear on 32-bit Windows
    // too, though no open there asks for the 64-bit view, as the loop below checks.
    EXPECT_EQ(log(),
              "64-bit search:\tSOFTWARE\\JavaSoft\\Java Runtime Environment...\n"
              "32-bit search:\tSOFTWARE\\JavaSoft\\Java Runtime Environment...\n"
              "Ignore:\t\tSOFTWARE\\JavaSoft\\Java Runtime Environment\\1.5.0\n"
              "Match:\t\tSOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0_20\n"
              "64-bit search:\tSOFTWARE\\JavaSoft\\Java Development Kit...\n"
              "32-bit search:\tSOFTWARE\\JavaSoft\\Java Development Kit...\n");
    for (const fake::RegistryOpen& open : fake::registryOpens()) {
        EXPECT_FALSE(open.view64) << open.path;
        EXPECT_EQ(open.root, RegLocalMachine) << open.path;
    }
    // After the search, the best key is opened once more to read its "JavaHome", so it is the last
    // open recorded.
    EXPECT_EQ(lastOpen().path, JavaSoftJre + "\\1.6.0_20");
    EXPECT_EQ(best.flags, SearchJre);
}

// The 32-bit view holds the greater version, 1.8.0_71, but is not read: a match in the 64-bit view
// of a key ends the search of that key. The views are thus not merged and ranked together.
TEST_F(RegistrySearch, Uses64BitViewAloneWhenItHoldsTheMatch) {
    runOn(Machine::Wow64);
    runtime(JavaSoftJre, "1.8.0_66", "C:\\Rt64", fake::View64);
    runtime(JavaSoftJre, "1.8.0_71", "C:\\Rt32", fake::View32);

    ASSERT_TRUE(locate(0));
    EXPECT_STREQ(home, "C:\\Rt64");
    EXPECT_EQ(log(),
              "64-bit search:\tSOFTWARE\\JavaSoft\\Java Runtime Environment...\n"
              "Match:\t\tSOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8.0_66\n"
              "Using 64-bit runtime.\n");
    const std::vector<fake::RegistryOpen>& opens = fake::registryOpens();
    // One open of the JRE key in the 64-bit view and one of the best key, with none for the 32-bit
    // view. Fatal on a mismatch, because the lines below index the vector.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].path, JavaSoftJre);
    EXPECT_TRUE(opens[0].view64);
    EXPECT_EQ(opens[1].path, JavaSoftJre + "\\1.8.0_66");
    EXPECT_TRUE(opens[1].view64);
    // The view is kept in the flags beside the kind of key; the best key must be reopened in the
    // view where it was found.
    EXPECT_EQ(best.flags, SearchJre | SearchView64);
}

// --- Preference ----------------------------------------------------------------------------

struct VendorOrderRow {
    const char* name;
    int preference;
    std::vector<std::string> keys;
};

class VendorOrder : public TableTest<VendorOrderRow, RegistrySearch> {};

// Nothing is registered, so no match cuts the search short and the log lists every key that the
// preference allows, in order.
TEST_P(VendorOrder, FollowsThePreference) {
    SCOPED_TRACE(::testing::Message() << "preference " << row().preference);
    EXPECT_FALSE(locate(row().preference));
    std::string text = log();
    std::vector<std::string> expected;
    for (const std::string& key : row().keys) expected.push_back(key + "...");
    // Both views get the same list, since without a 64-bit match no key's 32-bit view is skipped.
    EXPECT_EQ(linesAfter(text, "64-bit search:\t"), expected);
    EXPECT_EQ(linesAfter(text, "32-bit search:\t"), expected);
    EXPECT_STREQ(home, Untouched);
    EXPECT_EQ(best.flags, 0);
}

// The order for preference 1, shared by the rows whose preference is outside 0 to 3, negative
// values included.
const std::vector<std::string> jreFirst = {JavaSoftJre, JavaSoftJdk, IbmJre, IbmJdk};
// The preference orders the keys within a vendor; both JavaSoft keys, or the one allowed, still
// come before IBM's.
const VendorOrderRow vendorOrderRows[] = {
    {"0: the runtime keys alone", 0, {JavaSoftJre, IbmJre}},
    {"1: runtimes before kits", 1, jreFirst},
    {"2: kits before runtimes", 2, {JavaSoftJdk, JavaSoftJre, IbmJdk, IbmJre}},
    {"3: the kit keys alone", 3, {JavaSoftJdk, IbmJdk}},
    {"4: as 1", 4, jreFirst},
    {"7: as 1", 7, jreFirst},
    {"minus 1: as 1", -1, jreFirst},
    {"the least int: as 1", INT_MIN, jreFirst},
};
INSTANTIATE_TEST_SUITE_P(Rows, VendorOrder, ::testing::ValuesIn(vendorOrderRows), RowName());

struct EqualVersionsRow {
    const char* name;
    int preference;
    const char* jre;  // version registered under the JRE key, or empty
    const char* jdk;  // under the JDK key
    const char* home; // empty: nothing found
};

class EqualVersions : public TableTest<EqualVersionsRow, RegistrySearch> {};

TEST_P(EqualVersions, AreDecidedByThePreference) {
    SCOPED_TRACE(::testing::Message() << "preference " << row().preference << " jre "
                                      << row().jre << " jdk " << row().jdk);
    stopDebugLog();  // these rows search without a log
    if (row().jre[0]) runtime(JavaSoftJre, row().jre, "C:\\Jre");
    // The JDK's registered home is C:\Jdk, but the rows expect C:\Jdk\jre: the search appends
    // "\jre" to the home of a kit.
    if (row().jdk[0]) runtime(JavaSoftJdk, row().jdk, "C:\\Jdk");

    // An int is compared with a bool here, so a found runtime must return exactly 1, not just some
    // nonzero value.
    EXPECT_EQ(locate(row().preference), row().home[0] != 0);
    EXPECT_STREQ(home, row().home[0] ? row().home : Untouched);
}

const EqualVersionsRow equalVersionsRows[] = {
    {"1: the runtime's", 1, "1.6.0_20", "1.6.0_20", "C:\\Jre"},
    {"2: the kit's", 2, "1.6.0_20", "1.6.0_20", "C:\\Jdk\\jre"},
    {"3: the kit's", 3, "1.6.0_20", "1.6.0_20", "C:\\Jdk\\jre"},
    {"3: no kit, nothing", 3, "1.6.0_20", "", ""},
    {"0: no runtime, nothing", 0, "", "1.6.0_20", ""},
    {"0: a newer kit is not searched", 0, "1.6.0_20", "1.6.0_21", "C:\\Jre"},
    {"1: the newer kit", 1, "1.6.0_20", "1.6.0_21", "C:\\Jdk\\jre"},
    {"2: the newer runtime", 2, "1.6.0_21", "1.6.0_20", "C:\\Jre"},
};
INSTANTIATE_TEST_SUITE_P(Rows, EqualVersions, ::testing::ValuesIn(equalVersionsRows), RowName());

// --- Registry views ------------------------------------------------------------------------

struct Registration {
    std::string key;
    std::string version;
    std::string javaHome;
    fake::View view;
};

// Each row registers versions in either view and states which home wins, and from which view it is
// read.
struct ViewRow {
    const char* name;
    bool wow64;
    int preference;
    std::vector<Registration> registered;
    const char* home;       // empty: nothing found
    bool reopenedIn64;      // the best key's second open asks for the 64-bit view
    int using64;            // "Using 64-bit runtime." lines
};

class Views : public TableTest<ViewRow, RegistrySearch> {
protected:
    // Shared by both suites below, which differ only in the machine they pass. The machine is set
    // before the search, as it decides which views can be opened.
    void searchAndCheck(Machine machine) {
        SCOPED_TRACE(row().name);
        runOn(machine);
        for (const Registration& each : row().registered)
            runtime(each.key, each.version, each.javaHome, each.view);

        EXPECT_EQ(locate(row().preference), row().home[0] != 0);
        std::string text = log();
        EXPECT_STREQ(home, row().home[0] ? row().home : Untouched);
        // Only after a match is the last open the reopen of the best key; otherwise it is an
        // ordinary open from the search and says nothing about the result.
        if (row().home[0]) {
            EXPECT_EQ(lastOpen().view64, row().reopenedIn64);
        }
        EXPECT_EQ(countOf(text, "Using 64-bit runtime."), row().using64);
        if (!row().wow64) {
            for (const fake::RegistryOpen& open : fake::registryOpens())
                EXPECT_FALSE(open.view64) << open.path;
        }
    }
};

TEST_P(Views, AreSearchedAsTheBestMatchAllows) {
    searchAndCheck(row().wow64 ? Machine::Wow64 : Machine::Windows32);
}

// The 64-bit launcher reads the same two views in the same order, and finds the same.
class ViewsOf64BitLauncher : public Views {};

// The machine is fixed here, whatever the row's wow64 says, and the expected values are those of
// the WOW64 suite unchanged.
TEST_P(ViewsOf64BitLauncher, AreSearchedAsUnderWow64) { searchAndCheck(Machine::Launcher64); }

using fake::View32;
using fake::View64;
// The "Using 64-bit runtime." line is written after a key's 64-bit view was read while the best
// match is a 64-bit one, even if an earlier key supplied it. In the row expecting 2, the JRE's
// 1.8.0_66 matches and gives the first line; the JDK's 64-bit 1.7.0 is ignored, but the best is
// still 64-bit, so the line comes again and the 32-bit 1.8.0_99 is never seen. Where the JDK has
// no 64-bit key, its 32-bit view is read and 1.8.0_71 beats 1.8.0_66, so the count is 1.
const ViewRow viewRows[] = {
    {"32-bit Windows sees no 64-bit view", false, 0,
     {{JavaSoftJre, "1.8.0_66", "C:\\Rt64", View64}}, "", false, 0},
    {"32-bit Windows reads the default view", false, 0,
     {{JavaSoftJre, "1.8.0_66", "C:\\Rt64", View64}, {JavaSoftJre, "1.6.0_20", "C:\\Rt32", View32}},
     "C:\\Rt32", false, 0},
    {"a JDK only in the 32-bit view replaces a lesser 64-bit JRE", true, 1,
     {{JavaSoftJre, "1.8.0_66", "C:\\Jre64", View64}, {JavaSoftJdk, "1.8.0_71", "C:\\Jdk32", View32}},
     "C:\\Jdk32\\jre", false, 1},
    {"a lesser JDK in the 32-bit view leaves the 64-bit JRE", true, 1,
     {{JavaSoftJre, "1.8.0_66", "C:\\Jre64", View64}, {JavaSoftJdk, "1.8.0_60", "C:\\Jdk32", View32}},
     "C:\\Jre64", true, 1},
    {"a 64-bit match from an earlier key skips the 32-bit view of the next", true, 1,
     {{JavaSoftJre, "1.8.0_66", "C:\\Jre64", View64},
      {JavaSoftJdk, "1.7.0", "C:\\Jdk64", View64},
      {JavaSoftJdk, "1.8.0_99", "C:\\Jdk32", View32}},
     "C:\\Jre64", true, 2},
    {"a 64-bit key without a match leaves the 32-bit view to search", true, 0,
     {{JavaSoftJre, "1.5.0", "C:\\Old64", View64}, {JavaSoftJre, "1.6.0_20", "C:\\Rt32", View32}},
     "C:\\Rt32", false, 0},
    {"a 32-bit best match keeps the 32-bit views in the search", true, 1,
     {{JavaSoftJre, "1.6.0_20", "C:\\Jre32", View32},
      {JavaSoftJdk, "1.6.0_10", "C:\\Jdk64", View64},
      {JavaSoftJdk, "1.6.0_30", "C:\\Jdk32", View32}},
     "C:\\Jdk32\\jre", false, 0},
    {"the same name in the 32-bit view does not replace the 64-bit match", true, 1,
     {{JavaSoftJre, "1.6.0_20", "C:\\Jre64", View64},
      {JavaSoftJdk, "1.6.0_20", "C:\\Jdk32", View32}},
     "C:\\Jre64", true, 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, Views, ::testing::ValuesIn(viewRows), RowName());
INSTANTIATE_TEST_SUITE_P(Rows, ViewsOf64BitLauncher, ::testing::ValuesIn(rowsOf64BitWindows(viewRows)),
                         RowName());

// Differs from the table row with a 64-bit JDK key: there the 32-bit view of the JDK is skipped,
// here it is not, and the "Using 64-bit runtime." line appears only once.
TEST_F(RegistrySearch, Skips32BitViewOnlyAfterThatKeysOwn64BitOpen) {
    // The JRE's 64-bit match is the best; the JDK has no 64-bit key, so its 32-bit view
    // is still searched, and its lesser version is logged as ignored.
    runOn(Machine::Wow64);
    runtime(JavaSoftJre, "1.8.0_66", "C:\\Jre64", fake::View64);
    runtime(JavaSoftJdk, "1.8.0_60", "C:\\Jdk32", fake::View32);

    ASSERT_TRUE(locate(1));
    EXPECT_EQ(log(),
              "64-bit search:\tSOFTWARE\\JavaSoft\\Java Runtime Environment...\n"
              "Match:\t\tSOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8.0_66\n"
              "Using 64-bit runtime.\n"
              "64-bit search:\tSOFTWARE\\JavaSoft\\Java Development Kit...\n"
              "32-bit search:\tSOFTWARE\\JavaSoft\\Java Development Kit...\n"
              "Ignore:\t\tSOFTWARE\\JavaSoft\\Java Development Kit\\1.8.0_60\n");
    EXPECT_STREQ(home, "C:\\Jre64");
}

// --- Vendors and the best key ----------------------------------------------------------------

TEST_F(RegistrySearch, FallsBackToIbmWhenJavaSoftHasNoMatch) {
    runtime(JavaSoftJre, "1.5.0_22", "C:\\Old");
    // The key exists but has no version subkeys, so it adds search lines and no verdict. An
    // existing JavaSoft key alone does not keep the search from going on to IBM.
    fake::addRegistryKey(RegLocalMachine, JavaSoftJdk);
    runtime(IbmJre, "1.6.0_10", "C:\\Ibm");

    ASSERT_TRUE(locate(1));
    EXPECT_STREQ(home, "C:\\Ibm");
    std::string text = log();
    // The IBM development kit is still searched after the match under IBM's runtime key, since a
    // vendor's pair is always finished for this preference.
    EXPECT_EQ(linesAfter(text, "64-bit search:\t"),
              (std::vector<std::string>{JavaSoftJre + "...", JavaSoftJdk + "...", IbmJre + "...",
                                        IbmJdk + "..."}));
    EXPECT_EQ(verdicts(text), "IM");
}

// The best key is chosen by version name alone, before any "JavaHome" is read. 1.7.0 beats
// 1.6.0_10, and when its value turns out to be missing the search fails; neither the lesser
// JavaSoft version nor IBM's 1.8.0 is tried.
TEST_F(RegistrySearch, BestMatchWithoutJavaHomeFailsWithoutFallingBack) {
    runtime(JavaSoftJre, "1.6.0_10", "C:\\Lesser");
    fake::addRegistryKey(RegLocalMachine, JavaSoftJre + "\\1.7.0");
    runtime(IbmJre, "1.8.0", "C:\\Ibm");

    EXPECT_FALSE(locate(0));
    EXPECT_STREQ(home, Untouched);
    EXPECT_STREQ(best.version, "1.7.0");
    // Both the log and the recorded opens are checked, so an IBM key may be neither announced nor
    // opened.
    EXPECT_EQ(log().find("IBM"), std::string::npos);
    for (const fake::RegistryOpen& open : fake::registryOpens())
        EXPECT_EQ(open.path.find("IBM"), std::string::npos) << open.path;
}

struct BestKeyFailureRow {
    const char* name;
    fake::Call failing;
};

class BestKeyFailure : public TableTest<BestKeyFailureRow, RegistrySearch> {};

TEST_P(BestKeyFailure, FailsTheSearch) {
    fake::Call failing = row().failing;
    SCOPED_TRACE(fake::callName(failing));
    stopDebugLog();  // these rows search without a log
    runtime(JavaSoftJre, "1.6.0_20", "C:\\Jre");
    // A usable and newer runtime that must not be taken: the fall-back to IBM depends on finding
    // no match, not on failing to read the home of one.
    runtime(IbmJre, "1.7.0", "C:\\Ibm");
    // Preference 0 on 32-bit Windows: the JRE key is opened once, then the best key.
    fake::failCall(failing, failing == fake::Call::OpenRegistryKey ? 2 : 1, 5);

    EXPECT_FALSE(locate(0));
    EXPECT_STREQ(home, Untouched);
    // Two opens in both rows, so an open that fails is recorded as well, and no IBM key was opened
    // after the failure.
    EXPECT_EQ(fake::registryOpens().size(), 2u);
}

const BestKeyFailureRow bestKeyFailureRows[] = {
    {"its reopen fails", fake::Call::OpenRegistryKey},
    {"its query fails", fake::Call::QueryRegistryValue},
};
INSTANTIATE_TEST_SUITE_P(Rows, BestKeyFailure, ::testing::ValuesIn(bestKeyFailureRows), RowName());

// The first subkey is already the best match when the second enumeration call fails. The failure
// ends the listing but does not discard the match, so 1.6.0_20 is used and 1.7.0 is never seen.
TEST_F(RegistrySearch, EnumerationFailureKeepsTheMatchesFoundSoFar) {
    runtime(JavaSoftJre, "1.6.0_20", "C:\\First");
    runtime(JavaSoftJre, "1.7.0", "C:\\Second");
    fake::failCall(fake::Call::EnumRegistrySubkey, 2, 5);

    ASSERT_TRUE(locate(0));
    EXPECT_STREQ(home, "C:\\First");
    EXPECT_EQ(verdicts(log()), "M");
}

// --- JavaHome values -----------------------------------------------------------------------

const std::string h255(255, 'h');
// The two lengths meet at the same limit: 259 characters and a terminator fill 260 bytes, and 255
// characters plus the four of "\jre" make 259 again.
const std::string h259(259, 'h');

struct JavaHomeFitRow {
    const char* name;
    bool kit;          // registered under the JDK key
    std::string data;  // the value's bytes exactly
    bool found;
    std::string home;
};

class JavaHomeFit : public TableTest<JavaHomeFitRow, RegistrySearch> {};

TEST_P(JavaHomeFit, IsTakenOnlyWhenTheWholeHomeFits) {
    SCOPED_TRACE(row().name);
    stopDebugLog();  // these rows search without a log
    // Stores the row's bytes as they are, so a terminator is present only where the row has one.
    fake::setRegistryValue(RegLocalMachine, (row().kit ? JavaSoftJdk : JavaSoftJre) + "\\1.6.0",
                           "JavaHome", row().data);

    // Preference 3 searches the kit keys alone and 0 the runtime keys alone, so the row's single
    // key is the only one that can match.
    EXPECT_EQ(locate(row().kit ? 3 : 0), row().found);
    // A home that does not fit must leave the buffer as it was, with no shortened path in it.
    EXPECT_EQ(std::string(home), row().found ? row().home : std::string(Untouched));
}

// The explicit lengths count the bytes up to the last zero: "C:\Jre", a zero, "junk" and a zero
// make 6 + 1 + 4 + 1 = 12, and the text still ends at the first zero. A kit home that already ends
// in a backslash gets no second one before "jre". An empty value counts as found and gives an
// empty home.
const JavaHomeFitRow javaHomeFitRows[] = {
    {"kit home ending in a backslash", true, std::string("C:\\Jdk\\", 8), true, "C:\\Jdk\\jre"},
    {"kit home", true, std::string("C:\\Jdk\0", 7), true, "C:\\Jdk\\jre"},
    {"value without terminator", false, "C:\\Jre", true, "C:\\Jre"},
    {"text ends at its terminator", false, std::string("C:\\Jre\0junk\0", 12), true, "C:\\Jre"},
    {"empty value", false, std::string(1, '\0'), true, ""},
    {"259 characters", false, h259 + '\0', true, h259},
    {"259 characters without terminator", false, h259, true, h259},
    {"260 characters", false, h259 + "h" + '\0', false, ""},
    {"kit home of 255 characters", true, h255, true, h255 + "\\jre"},
    {"kit home of 256 characters", true, h255 + "h", false, ""},
    {"1024 bytes without terminator", false, std::string(1024, 'h'), false, ""},
    {"1023 characters and terminator", false, std::string(1023, 'h') + '\0', false, ""},
    {"more than the value buffer", false, std::string(2000, 'h') + '\0', false, ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, JavaHomeFit, ::testing::ValuesIn(javaHomeFitRows), RowName());

// --- Names and key paths that do not fit ------------------------------------------------------

TEST_F(RegistrySearch, PassesOverNamesTooLongForTheBestVersion) {
    const std::string fits = "1.7" + std::string(124, 'x');      // 127 characters
    // Greater than the other two names, so it would win if it were cut to fit. It must be ignored
    // instead, since a shortened name would not lead back to its key.
    const std::string tooLong = "1.8" + std::string(125, 'x');   // 128 characters
    runtime(JavaSoftJre, "1.6.0", "C:\\Short");
    runtime(JavaSoftJre, tooLong, "C:\\TooLong");
    runtime(JavaSoftJre, fits, "C:\\Fits");

    ASSERT_TRUE(locate(0));
    EXPECT_STREQ(home, "C:\\Fits");
    EXPECT_EQ(std::string(best.version), fits);
    std::string text = log();
    // Verdicts in the order registered: 1.6.0 matches, the 128-character name is ignored, and the
    // 127-character 1.7 name replaces 1.6.0.
    EXPECT_EQ(verdicts(text), "MIM");
    // The log line carries the whole name, although best.version cannot hold it.
    EXPECT_EQ(countOf(text, "Ignore:\t\t" + JavaSoftJre + "\\" + tooLong), 1);
}

TEST_F(RegistrySearch, PassesOverKeyPathsTooLongForTheBestKey) {
    // The standard keys cannot reach this limit: the longest, JavaSoftJre, has 42 characters, and
    // with a backslash and a 127-character name makes 170. Hence a made-up key of 200, with names
    // short enough for best.version, so that only the length of the path decides.
    const std::string keyPath(200, 'k');
    const std::string tooLong = "1.9" + std::string(56, 'x');  // 200 + 1 + 59 = 260
    const std::string fits = "1.8" + std::string(55, 'x');     // 259
    fake::addRegistryKey(RegLocalMachine, keyPath + "\\" + tooLong);
    fake::addRegistryKey(RegLocalMachine, keyPath + "\\" + fits);
    // Handed straight to scanVersionSubkeys, as locate() searches only the built-in keys.
    const KeyLayout kit = {keyPath.c_str(), "", nullptr, JavaHomeValue, 1};

    EXPECT_TRUE(scanVersionSubkeys(kit, 0, best));
    EXPECT_EQ(std::string(best.version), fits);
    EXPECT_EQ(std::string(best.key), keyPath + "\\" + fits);
    EXPECT_EQ(best.flags, SearchJdk);
    // The longer path comes first and has the greater version, 1.9, yet is ignored, and the scan
    // goes on to take 1.8.
    EXPECT_EQ(log(), "Ignore:\t\t" + keyPath + "\\" + tooLong + "\nMatch:\t\t" + keyPath + "\\" +
                         fits + "\n");
}

// --- The runtime step's fall-back, through a whole launch ---------------------------------------

class RegistryFallback : public LauncherTest {
protected:
    // These tests give the launcher its settings through config() and then run it whole, so every
    // setting must be in place before runLauncher().
    void SetUp() override {
        LauncherTest::SetUp();
        config(StartupErrorText, "Startup failed");
        config(RuntimeVersionErrorText, "Needs Java");
        config(RuntimeProgramErrorText, "No javaw");
        config(DownloadUrl, "http://example.invalid/java");
        config(MinRuntimeVersion, "1.6.0");
    }
};

// The message texts themselves are the runtime step's; here a real search fails, as it
// does for a runtime registered below the minimum, and the whole launch reports it.
TEST_F(RegistryFallback, RuntimeBelowTheMinimumShowsTheVersionMessageAndDownloadPage) {
    config(MaxRuntimeVersion, "1.7.0");
    fake::setRegistryString(RegLocalMachine, JavaSoftJre + "\\1.5.0_22", "JavaHome", "C:\\Old");
    // The program file exists, so the version is the only reason to refuse this runtime.
    fake::addFile("C:\\Old\\bin\\javaw.exe", 1000);

    EXPECT_EQ(runLauncher(""), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    // The configured text is followed by the allowed range, minimum and maximum.
    EXPECT_EQ(fake::messageBoxes()[0].text, "Needs Java 1.6.0 - 1.7.0");
    EXPECT_EQ(fake::openedUrls(), std::vector<std::string>{"http://example.invalid/java"});
    EXPECT_TRUE(fake::children().empty());
}

TEST_F(RegistryFallback, StartsTheRegisteredRuntime) {
    fake::setWow64(true);
    fake::setRegistryString(RegLocalMachine, JavaSoftJdk + "\\1.6.0_20", "JavaHome", "C:\\Jdk",
                            fake::View64);
    fake::addFile("C:\\Jdk\\jre\\bin\\javaw.exe", 1000);
    config(RuntimePreference, "3");

    // The debug option makes the launcher write the log that the last check reads.
    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    ASSERT_EQ(fake::children().size(), 1u) << logText();
    // Only the start of the command line is compared: the quoted path of the program, without the
    // arguments that follow.
    EXPECT_EQ(fake::children()[0].commandLine.rfind("\"C:\\Jdk\\jre\\bin\\javaw.exe\"", 0), 0u)
        << fake::children()[0].commandLine;
    EXPECT_EQ(countOf(logText(), "Check launcher:\tC:\\Jdk\\jre\\bin\\javaw.exe (OK)"), 1);
}

// A whole launch of the 64-bit launcher: not under WOW64, as its log says, and still the
// registered runtime of either view is found, the 64-bit one first.
TEST_F(RegistryFallback, The64BitLauncherFindsRuntimesInBothViews) {
    fake::setProcess64Bit(true);
    fake::setRegistryString(RegLocalMachine, JavaSoftJre + "\\1.6.0_20", "JavaHome", "C:\\Jre32",
                            fake::View32);
    fake::addFile("C:\\Jre32\\bin\\javaw.exe", 1000);
    // The JRE has no 64-bit key, so its 32-bit 1.6.0_20 matches first; the JDK's 1.6.0_21 in the
    // 64-bit view is greater and replaces it. Both views must be read for this result and for the
    // Match line checked at the end.
    fake::setRegistryString(RegLocalMachine, JavaSoftJdk + "\\1.6.0_21", "JavaHome", "C:\\Jdk64",
                            fake::View64);
    fake::addFile("C:\\Jdk64\\jre\\bin\\javaw.exe", 1000);
    config(RuntimePreference, "1");

    EXPECT_EQ(runLauncher("--pvx-debug"), 0);
    const std::string text = logText();
    EXPECT_EQ(countOf(text, "WOW64:\t\tno"), 1) << text;
    ASSERT_EQ(fake::children().size(), 1u) << text;
    EXPECT_EQ(fake::children()[0].commandLine.rfind("\"C:\\Jdk64\\jre\\bin\\javaw.exe\"", 0), 0u) << text;
    EXPECT_EQ(countOf(text, "Match:\t\t" + JavaSoftJre + "\\1.6.0_20"), 1) << text;
}

// The version is acceptable but its home has no javaw.exe. This gives the program message rather
// than the version message, and no download page is opened.
TEST_F(RegistryFallback, RegisteredHomeWithoutLauncherShowsTheLauncherText) {
    fake::setRegistryString(RegLocalMachine, JavaSoftJre + "\\1.6.0_20", "JavaHome", "C:\\Jre");

    EXPECT_EQ(runLauncher("--pvx-debug"), 1);
    ASSERT_EQ(fake::messageBoxes().size(), 1u);
    EXPECT_EQ(fake::messageBoxes()[0].text.rfind("No javaw", 0), 0u) << fake::messageBoxes()[0].text;
    EXPECT_TRUE(fake::openedUrls().empty());
    // The first check has an empty path and comes before the registered home is tried; the second
    // is the launcher under that home.
    EXPECT_EQ(linesAfter(logText(), "Check launcher:\t"),
              (std::vector<std::string>{" (n/a)", "C:\\Jre\\bin\\javaw.exe (n/a)"}));
}

}  // namespace
