// The start-up cache with real runtimes: the launcher's own plan and publication over the
// simulated Windows, whose cache folder and jar mirror host files, and the host's JDKs
// (Debian's OpenJDK 17; Temurin 25 where /usr/lib/jvm has it) started with the options the
// plan gives, as the launcher would start them. The runtime's own -Xlog is the judge of
// use; the application's output must be the plain start's, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmdline/startup_cache.h"
#include "launch/state.h"
#include "simulator/fake.h"

namespace fs = std::filesystem;

namespace {

const char* const Jdk17 = "/usr/lib/jvm/java-17-openjdk-amd64";
const char* const Jdk25 = "/usr/lib/jvm/temurin-25-jdk-amd64";
const char* const Home = "C:\\App\\jre";
const char* const Javaw = "C:\\App\\jre\\bin\\javaw.exe";
// Where the runs' command lines are built (the launcher lends its scratch text).
char runLines[32768];
const char* const Jar = "C:\\App\\app.jar";
const char* const Folder = "C:\\Cache";

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Started {
    int exitCode;
    std::string out, err;
};

class RealRuntimes : public ::testing::TestWithParam<const char*> {
protected:
    fs::path dir, cache, jar;
    std::string jdk;

    void SetUp() override {
        jdk = GetParam();
        if (!fs::exists(jdk + "/bin/java")) {
            if (jdk == Jdk25) GTEST_SKIP() << "skipped: no Temurin 25 JDK in " << jdk;
            FAIL() << "missing " << jdk;
        }
        char pattern[] = "/tmp/pravonix-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        cache = dir / "cache";
        fs::create_directories(cache);
        jar = dir / "app.jar";
        buildJar("out: ");
        fake::reset();
        resetLaunchState();
        fake::addFile(std::string(Home) + "\\release", readAll(jdk + "/release"));
        fake::addFile(Javaw, 1000ull);
        fake::addFolder(Folder);
        mirrorJar();
        fake::onHiddenRun([this](const std::string& line) {
            Started run = start(split(line));
            mirrorCache();
            return static_cast<unsigned long>(run.exitCode);
        });
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // A small application that prints to both streams and loads some classes.
    void buildJar(const std::string& prefix) {
        fs::create_directories(dir / "src/demo");
        std::ofstream(dir / "src/demo/App.java")
            << "package demo;\nimport java.util.*;\npublic class App {\n"
               "  public static void main(String[] a) {\n"
               "    Map<String,Integer> m = new TreeMap<>();\n"
               "    for (String w : \"the quick brown fox the\".split(\" \")) m.merge(w, 1, Integer::sum);\n"
               "    System.out.println(\"" << prefix << "\" + m + \" \" + String.join(\",\", a));\n"
               "    System.err.println(\"err: done\");\n  }\n}\n";
        fs::remove_all(dir / "classes");
        std::string javac = std::string(Jdk17) + "/bin/javac --release 11 -d " + (dir / "classes").string() + " " +
                            (dir / "src/demo/App.java").string();
        std::ofstream(dir / "manifest.txt") << "Main-Class: demo.App\n";
        std::string jarTool = std::string(Jdk17) + "/bin/jar cfm " + jar.string() + " " +
                              (dir / "manifest.txt").string() + " -C " + (dir / "classes").string() + " .";
        ASSERT_EQ(std::system(javac.c_str()), 0);
        ASSERT_EQ(std::system(jarTool.c_str()), 0);
    }
    void mirrorJar() {
        fake::addFile(Jar, static_cast<unsigned long long>(fs::file_size(jar)));
        struct stat info;
        stat(jar.c_str(), &info);
        fake::setFileWriteTime(Jar, static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
                                        info.st_mtim.tv_nsec);
    }
    // The simulated cache folder holds what the host's holds: the files the runtime wrote.
    void mirrorCache() {
        for (const std::string& name : fake::folderEntries(Folder))
            if (!fs::exists(cache / name)) fake::removeEntry(std::string(Folder) + "\\" + name);
        for (const auto& item : fs::directory_iterator(cache))
            fake::addFile(std::string(Folder) + "\\" + item.path().filename().string(),
                          static_cast<unsigned long long>(fs::file_size(item.path())));
    }
    // What the launcher's logic did to the simulated folder since event `from`, done to the
    // host's: removals and renames (the probe's create is undone by its removal).
    void replay(size_t from) {
        std::vector<std::string> events = fake::events();
        for (size_t i = from; i < events.size(); i++) {
            const std::string& event = events[i];
            if (event.rfind("remove:", 0) == 0) fs::remove(host(event.substr(7)));
            if (event.rfind("create:", 0) == 0) std::ofstream(host(event.substr(7)));
            if (event.rfind("rename:", 0) == 0) {
                size_t arrow = event.find(" -> ");
                if (!fs::exists(host(event.substr(arrow + 4))))
                    fs::rename(host(event.substr(7, arrow - 7)), host(event.substr(arrow + 4)));
            }
        }
    }
    // A Windows path of the simulated machine as the host's.
    std::string host(const std::string& path) const {
        if (path.rfind(Folder, 0) == 0) return (cache / path.substr(std::string(Folder).size() + 1)).string();
        if (path == Jar) return jar.string();
        if (path == Javaw) return jdk + "/bin/java";
        return path;
    }
    // The words of a command line: blanks outside quotes separate, quotes group. (Every
    // text here is a path or an option without quotes of its own.)
    static std::vector<std::string> split(const std::string& line) {
        std::vector<std::string> words;
        std::string word;
        bool quoted = false, any = false;
        for (char c : line) {
            if (c == '"') { quoted = !quoted; any = true; continue; }
            if (c == ' ' && !quoted) {
                if (any) words.push_back(word);
                word.clear();
                any = false;
                continue;
            }
            word += c;
            any = true;
        }
        if (any) words.push_back(word);
        return words;
    }
    // Each word with its Windows paths made host paths, the first one the program.
    std::vector<std::string> mapped(const std::vector<std::string>& words) const {
        std::vector<std::string> out;
        for (const std::string& word : words) {
            std::string text = word;
            for (const char* path : {Javaw, Jar}) {
                size_t at = text.find(path);
                if (at != std::string::npos) text.replace(at, std::string(path).size(), host(path));
            }
            size_t at = text.find(Folder);
            if (at != std::string::npos) text = text.substr(0, at) + host(text.substr(at));
            out.push_back(text);
        }
        return out;
    }
    Started start(const std::vector<std::string>& words) const {
        std::vector<std::string> args = mapped(words);
        static int counter = 0;
        int n = ++counter;
        fs::path out = dir / ("out" + std::to_string(n)), err = dir / ("err" + std::to_string(n));
        pid_t child = fork();
        if (child == 0) {
            chdir(dir.c_str());
            freopen(out.c_str(), "w", stdout);
            freopen(err.c_str(), "w", stderr);
            std::vector<char*> argv;
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readAll(out), readAll(err)};
    }
    // The application as the launcher starts it: the runtime, the cache's options, the jar.
    Started application(const CachePlan& plan, const std::string& extra = "") const {
        std::string line = std::string("\"") + Javaw + "\"" + plan.options + extra + " -jar \"" + Jar + "\" a b";
        return start(split(line));
    }
    CachePlan plan() {
        size_t from = fake::events().size();
        CacheInput input = {Home, "C:\\App\\run.exe", Folder, Jar, "-Dx=1"};
        CachePlan made;
        planStartupCache(&input, &made);
        replay(from);
        mirrorCache();
        return made;
    }
    bool finish(const CachePlan& made) {
        mirrorCache();
        size_t from = fake::events().size();
        bool published = finishStartupCache(&made, Javaw, Jar, runLines, sizeof runLines) != 0;
        replay(from);
        mirrorCache();
        return published;
    }
    // The first start and its finish: the cache is published.
    void makeCache(const Started& plain) {
        CachePlan making = plan();
        ASSERT_EQ(making.step, CacheMake);
        Started run = application(making);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, plain.out) << "the making start prints nothing of its own";
        EXPECT_EQ(run.err, plain.err);
        ASSERT_TRUE(finish(making));
    }
    Started plainRun() const { return start(split(std::string("\"") + Javaw + "\" -jar \"" + Jar + "\" a b")); }
    std::vector<std::string> cacheFiles() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(cache)) names.push_back(item.path().filename().string());
        return names;
    }
};

TEST_P(RealRuntimes, TheSecondStartUsesTheCacheAndPrintsWhatAPlainStartPrints) {
    Started plain = plainRun();
    ASSERT_EQ(plain.exitCode, 0);
    ASSERT_EQ(plain.out.rfind("out: ", 0), 0u) << plain.out;
    makeCache(plain);
    ASSERT_EQ(cacheFiles().size(), 1u) << "only the published cache stays";

    CachePlan using_ = plan();
    ASSERT_EQ(using_.step, CacheUse);
    Started run = application(using_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
    // The runtime's own log: the application's class came from the cache.
    Started logged = application(using_, " -Xlog:class+load=info");
    EXPECT_NE(logged.out.find("demo.App source: shared objects file"), std::string::npos) << logged.out;
}

TEST_P(RealRuntimes, AChangedJarGivesANewKeyAndTheOldCacheGoes) {
    Started plain = plainRun();
    makeCache(plain);
    std::vector<std::string> before = cacheFiles();
    ASSERT_EQ(before.size(), 1u);
    unsigned long long oldKey = plan().key;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    buildJar("v2: ");
    mirrorJar();
    CachePlan next = plan();
    EXPECT_NE(next.key, oldKey);
    EXPECT_EQ(next.step, CacheMake);
    EXPECT_TRUE(cacheFiles().empty()) << "the old key's cache is removed";
    Started run = application(next);
    EXPECT_EQ(run.out.rfind("v2: ", 0), 0u) << "never the old jar's classes: " << run.out;
}

// A cache cut after its publication (as the name's size shows) and a cache of the other
// runtime under this one's name: the start runs cleanly either way.
TEST_P(RealRuntimes, ACutCacheAndAnotherRuntimesCacheStartCleanly) {
    Started plain = plainRun();
    makeCache(plain);
    std::string name = cacheFiles()[0];
    fs::resize_file(cache / name, 4096);
    mirrorCache();
    CachePlan cut = plan();
    EXPECT_EQ(cut.step, CacheMake) << "the cut cache is removed, not used";
    Started run = application(cut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);

    // The other runtime's archive, given this one's published name and its own size.
    fs::path other = dir / "other";
    std::string otherJdk = jdk == Jdk17 ? Jdk25 : Jdk17;
    if (!fs::exists(otherJdk + "/bin/java")) GTEST_SKIP() << "skipped: no " << otherJdk;
    std::string option = otherJdk == Jdk17 ? "-XX:ArchiveClassesAtExit=" : "-XX:AOTCacheOutput=";
    std::string makeOther = otherJdk + "/bin/java " + option + other.string() + " -jar " + jar.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(makeOther.c_str()), 0);
    for (const std::string& leftover : cacheFiles()) fs::remove(cache / leftover);
    std::string published = name.substr(0, name.find('_') + 1) + std::to_string(fs::file_size(other)) +
                            name.substr(name.rfind('.'));
    fs::copy_file(other, cache / published);
    mirrorCache();
    CachePlan foreign = plan();
    ASSERT_EQ(foreign.step, CacheUse);
    run = application(foreign);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
}

// Two first starts at once, each with its own process's file names: both succeed, and one
// good cache stays.
TEST_P(RealRuntimes, TwoFirstStartsAtOnceBothSucceed) {
    Started plain = plainRun();
    CachePlan first = plan();
    ASSERT_EQ(first.step, CacheMake);
    CachePlan second = first;
    auto rename = [](char* path, int capacity) {
        std::string text = path;
        text.replace(text.rfind("-1000."), 6, "-2000.");
        snprintf(path, capacity, "%s", text.c_str());
    };
    rename(second.work, sizeof second.work);
    rename(second.configuration, sizeof second.configuration);
    rename(second.errorFile, sizeof second.errorFile);
    std::string secondOptions = second.options;
    secondOptions.replace(secondOptions.find("-1000."), 6, "-2000.");
    snprintf(second.options, sizeof second.options, "%s", secondOptions.c_str());
    Started a, b;
    std::thread one([&] { a = application(first); });
    std::thread two([&] { b = application(second); });
    one.join();
    two.join();
    for (const Started& run : {a, b}) {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.err, plain.err);
    }
    EXPECT_TRUE(finish(first));
    finish(second);
    CachePlan after = plan();
    EXPECT_EQ(after.step, CacheUse);
    EXPECT_EQ(cacheFiles().size(), 1u);
    Started run = application(after);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
}

// The JSON text of "name": "..." in a preview report, unescaped (the report escapes only
// backslashes, quotes and control characters, of which these paths and options hold none).
std::string jsonText(const std::string& json, const std::string& name, size_t from = 0) {
    size_t at = json.find("\"" + name + "\": \"", from);
    if (at == std::string::npos) return "";
    std::string text;
    for (at += name.size() + 5; at < json.size() && json[at] != '"'; at++) {
        if (json[at] == '\\') at++;
        text += json[at];
    }
    return text;
}

std::string runTool(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);
    return text;
}

// The whole way a user takes: the example wrapped with the cache on, the command line that
// `pravonix preview` shows for a shipped runtime whose release file is the host JDK's (17,
// then 25), started on the host JDK as the launcher would start it; the making start's file
// published by the launcher's own logic from the plan the preview reports; the next
// preview's command line then uses the cache.
TEST_P(RealRuntimes, ThePreviewedCommandLineMakesAndThenUsesTheCache) {
    const char* tool = std::getenv("PRAVONIX_TOOL");
    const char* launcher = std::getenv("PRAVONIX_STUB_LAUNCHER");
    ASSERT_TRUE(tool && launcher) << "PRAVONIX_TOOL and PRAVONIX_STUB_LAUNCHER name the tool and a launcher";
    // The executable's folder is the fixture's: app.jar, and jre\ with the JDK's release file.
    fs::create_directories(dir / "jre" / "bin");
    fs::copy_file(jdk + "/release", dir / "jre" / "release");
    std::ofstream(dir / "jre" / "bin" / "javaw.exe") << "MZ";
    std::ofstream(dir / "app.toml") << "[runtime]\nbundled = \"jre\"\n[application]\njar = \"app.jar\"\n"
                                       "arguments = [\"a\", \"b\"]\nstartup_cache = true\n"
                                       "startup_cache_folder = 'C:\\Cache'\n"
                                       "[messages]\nstartup_error = \"failed\"\n";
    std::string wrap = std::string(tool) + " wrap " + (dir / "app.toml").string() + " --launcher " + launcher +
                       " -o " + (dir / "run.exe").string() + " 2>&1";
    ASSERT_NE(runTool(wrap).find("wrote"), std::string::npos) << wrap;
    const std::string preview = std::string(tool) + " preview " + (dir / "run.exe").string() +
                                " --at 'C:\\App\\run.exe' --format json --map 'C:\\Cache=" + cache.string() + "'";
    Started plain = plainRun();
    ASSERT_EQ(plain.exitCode, 0);

    std::string first = runTool(preview);
    size_t cacheAt = first.find("\"startup_cache\": {");
    ASSERT_NE(cacheAt, std::string::npos) << first;
    ASSERT_EQ(jsonText(first, "step", cacheAt), "make") << first;
    std::string making = jsonText(first, "command_line", first.find("\"child\""));
    ASSERT_NE(making.find(jsonText(first, "options", cacheAt)), std::string::npos) << making;
    Started run = start(split(making));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, plain.out) << "the making start prints nothing of its own";
    EXPECT_EQ(run.err, plain.err);

    CachePlan plan = {};
    plan.mechanism = jsonText(first, "mechanism", cacheAt) == "AOT cache" ? CacheAotCache : CacheDynamicArchive;
    plan.step = CacheMake;
    plan.key = std::stoull(jsonText(first, "key", cacheAt), nullptr, 16);
    snprintf(plan.folder, sizeof plan.folder, "%s", jsonText(first, "folder", cacheAt).c_str());
    snprintf(plan.work, sizeof plan.work, "%s", jsonText(first, "work", cacheAt).c_str());
    snprintf(plan.configuration, sizeof plan.configuration, "%s", jsonText(first, "configuration", cacheAt).c_str());
    snprintf(plan.errorFile, sizeof plan.errorFile, "%s", jsonText(first, "error_file", cacheAt).c_str());
    ASSERT_TRUE(finish(plan));
    ASSERT_EQ(cacheFiles().size(), 1u);

    std::string second = runTool(preview);
    cacheAt = second.find("\"startup_cache\": {");
    ASSERT_NE(cacheAt, std::string::npos) << second;
    ASSERT_EQ(jsonText(second, "step", cacheAt), "use") << second;
    EXPECT_EQ(jsonText(second, "file", cacheAt), std::string(Folder) + "\\" + cacheFiles()[0]);
    std::vector<std::string> using_ = split(jsonText(second, "command_line", second.find("\"child\"")));
    run = start(using_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
    using_.insert(using_.begin() + 1, "-Xlog:class+load=info");
    Started logged = start(using_);
    EXPECT_NE(logged.out.find("demo.App source: shared objects file"), std::string::npos) << logged.out;
}

INSTANTIATE_TEST_SUITE_P(Jdks, RealRuntimes, ::testing::Values(Jdk17, Jdk25),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == Jdk17 ? "OpenJdk17" : "Temurin25";
                         });

}  // namespace
