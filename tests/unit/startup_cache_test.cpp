// The start-up cache's plan and publication over the simulated Windows: the mechanism by
// version, the folder and its refusals, the key, the removal of other keys, and the steps
// that publish a made cache or leave nothing.
#include "fixture.h"

#include "cmdline/startup_cache.h"
#include "diag/diag.h"

namespace {

const char* const Home = "C:\\App\\jre";
const char* const Jar = "C:\\App\\app.jar";
// No folder is set by default, so the plan has to arrive here from LOCALAPPDATA alone. SetUp
// creates only the Local part, which leaves two levels for the plan to create.
const char* const Folder = "C:\\Users\\u\\AppData\\Local\\run\\startup";
const char* const Javaw = "C:\\App\\jre\\bin\\javaw.exe";
// Where the runs' command lines are built (the launcher lends its scratch text).
char runLines[32768];

// Each test starts from the same state: a Java 17.0.15 release file, a jar of 1780 bytes with a
// fixed write time, no cache folder and one option. A test changes one of these and calls plan()
// again to see what follows.
class StartupCacheTest : public LauncherTest {
protected:
    // The loops below also call this by hand after fake::reset(), so everything a plan reads has
    // to be put in place here, not in a constructor.
    void SetUp() override {
        LauncherTest::SetUp();
        fake::addFolder("C:\\Users\\u\\AppData\\Local");
        fake::setEnv("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
        fake::addFile(Jar, 1780ull);
        // Size and write time both enter the cache key. They are fixed here so that a later change
        // by one unit is the only difference.
        fake::setFileWriteTime(Jar, 133000000000000000ull);
        release("17.0.15");
        ASSERT_TRUE(startDebugLog("C:\\App\\run.exe", 6));
    }
    void TearDown() override {
        stopDebugLog();
        LauncherTest::TearDown();
    }
    // Writing the release file again in the middle of a test stands for the runtime being replaced
    // while the cache folder stays as it was.
    static void release(const std::string& version) {
        fake::addFile(std::string(Home) + "\\release", "IMPLEMENTOR=\"X\"\nJAVA_VERSION=\"" + version + "\"\n");
    }
    // The name a cache of size bytes is published under.
    static std::string published(const CachePlan& made, unsigned long long size, const char* suffix = ".jsa") {
        // The work name ends in a hyphen, a number and ".tmp". Cutting at the last hyphen leaves
        // folder and key, so "<key>-1000.tmp" with size 139264 becomes "<key>_139264.jsa".
        std::string work = made.work;
        return work.substr(0, work.rfind('-')) + "_" + std::to_string(size) + suffix;
    }
    // Reads folder and options at the time of the call, so a test sets those fields first. A plan
    // also acts on the simulated disk: it may create the folder and delete cache files, so even a
    // call whose result is dropped has effects.
    CachePlan plan() {
        CacheInput input = {Home, "C:\\App\\run.exe", folder, Jar, options.c_str()};
        CachePlan made;
        planStartupCache(&input, &made);
        return made;
    }
    // Null means that no folder was configured, and the default below LOCALAPPDATA applies.
    const char* folder = nullptr;
    std::string options = "-Dhello=1";
};

TEST(StartupCacheVersion, FeatureVersionAndMechanism) {
    struct Row { const char* version; int feature; CacheMechanism mechanism; };
    // The rows sit on both sides of each boundary: 12 and 13 for the dynamic archive, 24 and 25
    // for the AOT cache. "1.8.0_402" takes its feature number from the second place, text that
    // does not start with a digit gives 0 and so no mechanism, and an overlong number is held at
    // 999999 instead of overflowing.
    const Row rows[] = {
        {"1.8.0_402", 8, CacheNone}, {"11.0.2", 11, CacheNone}, {"12", 12, CacheNone},
        {"13", 13, CacheDynamicArchive}, {"17.0.15", 17, CacheDynamicArchive},
        {"24.0.1", 24, CacheDynamicArchive}, {"25.0.3", 25, CacheAotCache}, {"26-ea", 26, CacheAotCache},
        {"", 0, CacheNone}, {"x17", 0, CacheNone}, {"99999999999999", 999999, CacheAotCache},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(featureVersion(row.version), row.feature) << row.version;
        EXPECT_EQ(chooseCacheMechanism(featureVersion(row.version)), row.mechanism) << row.version;
    }
}

// Java 17 ends at once when it is to write its archive with an agent loaded; Java 25's AOT
// cache takes the agent.
TEST_F(StartupCacheTest, AJavaAgentMeansAPlainStartBefore25) {
    options = "-javaagent:C:\\App\\agent.jar -Dhello=1";
    EXPECT_EQ(plan().step, CacheOff);
    EXPECT_NE(logText().find("Startup cache:\toff, a Java agent stops the archive's writing\n"), std::string::npos)
        << logText();
    // The options still name the agent. Only the runtime changes, so the different step comes from
    // the version.
    release("25.0.3");
    EXPECT_EQ(plan().step, CacheMake);
}

TEST_F(StartupCacheTest, FirstStartOfJava17RecordsIntoItsOwnFileAndCreatesTheFolder) {
    CachePlan made = plan();
    ASSERT_EQ(made.step, CacheMake);
    // SetUp made no such folder, so planning itself created both missing levels.
    EXPECT_TRUE(fake::folderExists(Folder));
    std::string work = made.work;
    EXPECT_EQ(work.substr(0, std::string(Folder).size() + 1), std::string(Folder) + "\\");
    // Nine characters is the length of "-1000.tmp", the part that keeps this start's file apart
    // from another start's file under the same key.
    EXPECT_EQ(work.substr(work.size() - 9), "-1000.tmp");
    // Nothing is published yet, so there is no file to use, only one to make.
    EXPECT_EQ(std::string(made.file), "");
    // The text begins with a blank, so it can directly follow earlier options. The quotes enclose
    // the whole option, which keeps a path with blanks in one argument.
    EXPECT_EQ(std::string(made.options),
              " \"-XX:ArchiveClassesAtExit=" + work + "\" -Xshare:auto -Xlog:cds=off,cds+dynamic=off");
    EXPECT_FALSE(fake::fileExists(work)) << "the probe leaves nothing";
}

TEST_F(StartupCacheTest, LaterStartsUseThePublishedFile) {
    // The size in the name and the size of the added file must agree, or the plan would remove the
    // file instead of using it.
    std::string file = published(plan(), 139264);
    fake::addFile(file, 139264ull);
    CachePlan made = plan();
    ASSERT_EQ(made.step, CacheUse);
    EXPECT_EQ(std::string(made.options),
              " \"-XX:SharedArchiveFile=" + file + "\" -Xshare:auto -Xlog:cds=off,cds+dynamic=off");
    // The runtime is part of the key, so the archive just used no longer matches and the next plan
    // starts again with making.
    release("25.0.3");
    made = plan();
    ASSERT_EQ(made.step, CacheMake);
    // Java 25 gets there in two steps: this start only records a configuration, and
    // finishStartupCache later creates the cache from it.
    std::string configuration = made.configuration;
    EXPECT_EQ(std::string(made.options),
              " -XX:AOTMode=record \"-XX:AOTConfiguration=" + configuration +
                  "\" -XX:+UnlockDiagnosticVMOptions -XX:-DisplayVMOutput -Xlog:aot=off,cds=off");
    EXPECT_FALSE(fake::fileExists(file)) << "the other runtime's archive is another key's";
    // The name is built from the Java 25 plan, so it carries the new key, and the suffix is that
    // of an AOT cache.
    fake::addFile(published(made, 11177984, ".aot"), 11177984ull);
    made = plan();
    EXPECT_EQ(std::string(made.options), " \"-XX:AOTCache=" + std::string(made.file) + "\" -Xlog:aot=off,cds=off");
}

// Each comparison is with the key just before the change, not with the first one, so each step
// proves that a single input matters.
TEST_F(StartupCacheTest, TheKeyFollowsEverythingThatMakesACacheWrong) {
    unsigned long long first = plan().key;
    // The same input must give the same key, or a later start would never find the published file.
    EXPECT_EQ(plan().key, first);
    fake::setFileWriteTime(Jar, 133000000000000001ull);
    unsigned long long touched = plan().key;
    EXPECT_NE(touched, first);
    fake::addFile(Jar, 1781ull);
    // The time is set again after the file is replaced, so that the size, 1781 instead of 1780, is
    // the only difference from the key in touched.
    fake::setFileWriteTime(Jar, 133000000000000001ull);
    EXPECT_NE(plan().key, touched);
    unsigned long long resized = plan().key;
    options = "-Dhello=2";
    EXPECT_NE(plan().key, resized);
    // Going back to the earlier option makes resized the right key to compare with: only the
    // processor differs from it now.
    options = "-Dhello=1";
    fake::setProcessorSignature({0x756e6547, 0x49656e69, 0x6c65746e, 0x906ea});
    EXPECT_NE(plan().key, resized);
    unsigned long long processor = plan().key;
    // The feature version stays 17, yet the key must change, because an archive belongs to the
    // exact runtime build that wrote it.
    release("17.0.16");
    EXPECT_NE(plan().key, processor);
}

// Planning deletes by name pattern: sixteen hexadecimal digits followed by a size or number part
// and a cache suffix. A name outside that pattern is not the cache's to delete.
TEST_F(StartupCacheTest, OtherKeysGoAndOtherFilesStay) {
    fake::addFolder(Folder);
    const std::string old = std::string(Folder) + "\\0123456789abcdef_10.jsa";
    const std::string leftover = std::string(Folder) + "\\0123456789abcdef-77.tmp";
    const std::string foreign = std::string(Folder) + "\\notes.txt";
    // The last of the sixteen characters is "g", which is no hexadecimal digit, so this near match
    // has to survive.
    const std::string almost = std::string(Folder) + "\\0123456789abcdeg_10.jsa";
    for (const std::string& path : {old, leftover, foreign, almost}) fake::addFile(path, 10ull);
    // Windows refuses to delete a file with the read-only attribute, so the removal has to clear
    // it first.
    fake::setReadOnly(old);  // as the runtime writes it
    plan();
    EXPECT_FALSE(fake::fileExists(old));
    EXPECT_FALSE(fake::fileExists(leftover));
    EXPECT_TRUE(fake::fileExists(foreign));
    EXPECT_TRUE(fake::fileExists(almost));
}

TEST_F(StartupCacheTest, AFolderThatCannotHoldTheCacheMeansAPlainStart) {
    struct Row { const char* name; std::function<void()> arrange; const char* setting; };
    const std::string setting = "C:\\Data\\cache";
    // Each row spoils one condition. For the missing folder, C:\Data exists but three levels below
    // it do not, one more than the plan creates. For the full disk, the free space is a single
    // byte below CacheMakingRoom.
    const Row rows[] = {
        {"no LOCALAPPDATA", [] { fake::unsetEnv("LOCALAPPDATA"); }, nullptr},
        {"missing beyond two levels", [] {}, "C:\\Data\\deep\\er\\cache"},
        {"a file in its place", [] { fake::addFile("C:\\Data\\cache", 1ull); }, "C:\\Data\\cache"},
        {"a junction", [] { fake::addFolder("C:\\Data\\cache"); fake::makeReparsePoint("C:\\Data\\cache"); },
         "C:\\Data\\cache"},
        {"read-only", [] { fake::addFolder("C:\\Data\\cache"); fake::denyWrites("C:\\Data\\cache"); },
         "C:\\Data\\cache"},
        {"full", [] { fake::addFolder("C:\\Data\\cache"); fake::setFreeDiskBytes(CacheMakingRoom - 1); },
         "C:\\Data\\cache"},
        {"too long", [] {}, "C:\\Data\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"the options choose sharing", [] {}, "C:\\Data\\cache"},
        {"Java 11", [] { release("11.0.22"); }, "C:\\Data\\cache"},
        {"no release file", [] { fake::removeEntry(std::string(Home) + "\\release"); }, "C:\\Data\\cache"},
    };
    for (const Row& row : rows) {
        // The framework has already run SetUp before the test body, so each round first closes
        // that state, clears the simulation and builds it anew. The framework's own TearDown then
        // closes the last round.
        TearDown();
        fake::reset();
        SetUp();
        fake::addFolder("C:\\Data");
        // This must come after SetUp, since some rows take away what SetUp provides, such as
        // LOCALAPPDATA or the release file.
        row.arrange();
        folder = row.setting;
        options = std::string(row.name) == "the options choose sharing" ? "-Xshare:off" : "-Dhello=1";
        CachePlan made = plan();
        stopDebugLog();
        EXPECT_EQ(made.step, CacheOff) << row.name;
        EXPECT_EQ(std::string(made.options), "") << row.name;
        // Only the common beginning is compared, because the reason after it differs from row to
        // row.
        EXPECT_NE(logText().find("Startup cache:\toff, "), std::string::npos) << row.name;
        // A refusal must leave no trace, not even a file from probing whether the folder can be
        // written.
        EXPECT_EQ(fake::folderEntries("C:\\Data\\cache").size(), 0u) << row.name;
    }
}

// The making start's end: for 17 the archive must pass the runtime's own check; for 25
// the cache is created from the recording first.
TEST_F(StartupCacheTest, AMadeArchiveIsPublishedOnlyWhenTheRuntimeAcceptsIt) {
    // The verdict is the exit code of the checking run: 0 accepts the archive, 1 refuses it.
    for (unsigned long verdict : {0ul, 1ul}) {
        TearDown();
        fake::reset();
        SetUp();
        CachePlan made = plan();
        fake::addFile(made.work, 139264ull);
        // The archive is read-only, and both ways out must cope with that: the rename when it is
        // accepted and the deletion when it is refused.
        fake::setReadOnly(made.work);
        fake::onHiddenRun([&](const std::string&) { return verdict; });
        EXPECT_EQ(finishStartupCache(&made, Javaw, Jar, runLines, sizeof runLines), verdict == 0);
        EXPECT_EQ(fake::fileExists(published(made, 139264)), verdict == 0);
        EXPECT_FALSE(fake::fileExists(made.work));
        ASSERT_EQ(fake::hiddenRuns().size(), 1u);
        // With -Xshare:on the runtime fails if it cannot map the archive, whereas -Xshare:auto
        // would quietly go on without it. Only the strict form turns the exit code into a verdict.
        EXPECT_EQ(fake::hiddenRuns()[0],
                  "\"" + std::string(Javaw) + "\" \"-XX:SharedArchiveFile=" + made.work +
                      "\" -Xshare:on -Xlog:disable -Xlog:all=off -XX:-CreateCoredumpOnCrash \"-XX:ErrorFile=" +
                      made.errorFile + "\" -cp \"" + Jar + "\" -version");
        if (verdict == 0) {
            std::vector<std::string> order = fake::eventsWithPrefix("flush:");
            ASSERT_EQ(order.size(), 1u);
            // One rename takes the file from its work name to its final name, so other starts
            // never see a half-written cache under the published name.
            EXPECT_EQ(fake::eventsWithPrefix("rename:"),
                      std::vector<std::string>{"rename:" + std::string(made.work) + " -> " + published(made, 139264)});
        }
    }
}

// A run's command line holds at most the 32766 characters that the system starts, however
// large the buffer lent for it: one character more and the run is not made.
TEST_F(StartupCacheTest, ARunLongerThanTheSystemStartsIsNotMadeWhateverTheBuffer) {
    // Larger than the limit, so a refusal at 32767 characters cannot come from the buffer's size.
    static char roomy[40000];
    // What a class path of n more characters than the jar's path makes the run's line.
    auto finishWith = [&](size_t extra, std::vector<std::string>* runs) {
        TearDown();
        fake::reset();
        SetUp();
        CachePlan made = plan();
        fake::addFile(made.work, 139264ull);
        fake::onHiddenRun([&](const std::string&) { return 0ul; });
        // The class path stands once in the checking run, so each extra character makes the line
        // exactly one longer.
        std::string classPath = std::string(Jar) + std::string(extra, 'a');
        int published = finishStartupCache(&made, Javaw, classPath.c_str(), roomy, sizeof roomy);
        *runs = fake::hiddenRuns();
        return published;
    };
    std::vector<std::string> runs;
    ASSERT_EQ(finishWith(0, &runs), 1);
    ASSERT_EQ(runs.size(), 1u);
    // The first call measures the line with the plain jar path. If that were 300 characters, room
    // would be 32466 and the next call would land exactly on 32766.
    size_t room = 32766 - runs[0].size();
    EXPECT_EQ(finishWith(room, &runs), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size(), 32766u);
    EXPECT_EQ(finishWith(room + 1, &runs), 0);
    EXPECT_TRUE(runs.empty());
    // An archive that could not be checked is not published, and its work file is removed as well.
    EXPECT_TRUE(fake::folderEntries(Folder).empty());
}

TEST_F(StartupCacheTest, TheAotCacheIsCreatedAfterTheRecordingAndTheRecordingGoes) {
    release("25.0.3");
    CachePlan made = plan();
    fake::addFile(made.configuration, 9945088ull);
    std::string work = made.work;
    fake::onHiddenRun([&](const std::string& line) {
        // Only the creating run writes the cache. The checking run that follows has another mode
        // on its line and leaves the files alone.
        if (line.find("-XX:AOTMode=create") != std::string::npos) fake::addFile(work, 11177984ull);
        return 0ul;
    });
    EXPECT_EQ(finishStartupCache(&made, Javaw, Jar, runLines, sizeof runLines), 1);
    // The size in the name is that of the created cache, 11177984, not that of the recording,
    // 9945088.
    EXPECT_TRUE(fake::fileExists(published(made, 11177984, ".aot")));
    EXPECT_FALSE(fake::fileExists(made.configuration));
    ASSERT_EQ(fake::hiddenRuns().size(), 2u);
    EXPECT_EQ(fake::hiddenRuns()[0], "\"" + std::string(Javaw) + "\" -XX:AOTMode=create \"-XX:AOTConfiguration=" +
                                         made.configuration + "\" \"-XX:AOTCache=" + work +
                                         "\" -Xlog:disable -Xlog:all=off -cp \"" + Jar + "\"");
    EXPECT_NE(fake::hiddenRuns()[1].find("-XX:AOTMode=on"), std::string::npos);
}

TEST_F(StartupCacheTest, ACreationThatFailsOrMadeNothingLeavesNothing) {
    release("25.0.3");
    // Exit code 1 is an open failure. With 0 the run claims success but has written no file, so
    // the exit code alone must not count.
    for (unsigned long exitCode : {1ul, 0ul}) {
        CachePlan made = plan();
        fake::addFile(made.configuration, 100ull);
        fake::onHiddenRun([&](const std::string&) { return exitCode; });  // writes no cache
        EXPECT_EQ(finishStartupCache(&made, Javaw, Jar, runLines, sizeof runLines), 0);
        // The recording has to go too, or it would lie there unused. This also gives the second
        // round an empty folder.
        EXPECT_TRUE(fake::folderEntries(Folder).empty()) << exitCode;
    }
}

// Two first starts at once: each writes its own file, the first rename wins, the other
// start's file goes, and both count the cache as made.
TEST_F(StartupCacheTest, TwoFirstStartsLeaveOneCache) {
    CachePlan first = plan();
    CachePlan second = first;
    std::string otherWork = std::string(first.work);
    // Only the number changes and the key stays, so both plans aim at the same published name from
    // different work files.
    otherWork.replace(otherWork.find("-1000"), 5, "-2000");
    textCopy(second.work, sizeof second.work, otherWork.c_str());
    fake::addFile(first.work, 139264ull);
    fake::addFile(second.work, 139264ull);
    EXPECT_EQ(finishStartupCache(&first, Javaw, Jar, runLines, sizeof runLines), 1);
    // The target already exists here. An equal cache is in place, so the call reports success and
    // drops its own file.
    EXPECT_EQ(finishStartupCache(&second, Javaw, Jar, runLines, sizeof runLines), 1);
    EXPECT_EQ(fake::folderEntries(Folder),
              std::vector<std::string>{published(first, 139264).substr(std::string(Folder).size() + 1)});
}

}  // namespace

namespace {

// A published cache whose size is not the one its name carries was cut after it was
// published: Java 17 would crash on it. It goes, and the start makes a new one.
TEST_F(StartupCacheTest, ACacheCutAfterItsPublicationIsRemovedNotUsed) {
    std::string file = published(plan(), 139264);
    // The name promises 139264 bytes and the file has 4096. Comparing the two reveals the cut
    // without reading the contents.
    fake::addFile(file, 4096ull);
    CachePlan made = plan();
    EXPECT_EQ(made.step, CacheMake);
    EXPECT_FALSE(fake::fileExists(file));
}

}  // namespace
