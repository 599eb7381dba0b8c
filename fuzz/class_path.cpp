// Fuzz target: the assembly of the runtime's arguments (heap options, JVM options and the
// options file, the class path with wildcard folders or the jar, application and user
// arguments) over fuzzed configuration values, folder listings and command-line tails.
//
// Input fields: 0 control bytes: [0] which values are configured (1: ExecutableIsJar is
// "true", 2: MainClass, 4: ClassPath, 8: JarPath, 16: JvmOptions, 32: AppArguments,
// 64: an options file, 128: debug log), [1] how many times ClassPath is repeated, [2] how
// many times the tail is repeated, [3] free memory in units of 16 MiB; 1 the executable's
// path; 2 ClassPath; 3 JarPath; 4 MainClass; 5 JvmOptions; 6 AppArguments; 7 the tail;
// 8 the options file; 9 files to create, one path a line (a path ending in "\" is a
// folder); 10-13 InitialHeapMb, InitialHeapPercent, MaxHeapMb, MaxHeapPercent.
#include <algorithm>
#include <string>
#include <vector>

#include "argument_split.h"  // splitCommandLine
#include "cmdline/cmdline.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "launch/state.h"
#include "launcher_world.h"
#include "simulator/fake.h"

using namespace fuzz;

namespace {

// A configured value as a reader with this capacity takes it.
std::string asRead(const std::string& bytes, size_t capacity) {
    return cText(bytes).substr(0, capacity - 1);
}

void createListedEntries(const std::string& lines) {
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string path = cText(lines.substr(start, end - start));
        if (!path.empty() && path.size() < 260) {
            if (path.back() == '\\')
                fake::addFolder(path);
            else
                fake::addFile(path, 1);
        }
        start = end + 1;
    }
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    placeExecutable(fields.at(1));
    unsigned flags = fields.byte(0, 0);
    if (flags & 128) openDebugLog();
    fake::setAvailableMemory((unsigned long long)fields.byte(0, 3) << 24);
    std::string classPath = repeated(fields.at(2), fields.byte(0, 1));
    std::string tail = cText(repeated(fields.at(7), fields.byte(0, 2))).substr(0, 32767);

    auto configure = [](ConfigId id, const std::string& bytes) { fake::setResource(ResourceTypeData, id, bytes); };
    if (flags & 1) configure(ExecutableIsJar, std::string("true", 5));
    if (flags & 2) configure(MainClass, fields.at(4));
    if (flags & 4) configure(ClassPath, classPath);
    if (flags & 8) configure(JarPath, fields.at(3));
    if (flags & 16) configure(JvmOptions, fields.at(5));
    if (flags & 32) configure(AppArguments, fields.at(6));
    const ConfigId heap[] = {InitialHeapMb, InitialHeapPercent, MaxHeapMb, MaxHeapPercent};
    for (int i = 0; i < 4; i++)
        if (fields.has(10 + (size_t)i)) configure(heap[i], fields.at(10 + (size_t)i));
    if (flags & 64) {
        std::string exePath = state.exe.exePath;
        fake::addFile(exePath.substr(0, exePath.size() - std::min<size_t>(3, exePath.size())) + "pvx.ini", fields.at(8));
    }
    createListedEntries(fields.at(9));
    int result = assembleArguments(tail.c_str());

    FUZZ_CHECK(result == 0 || result == 1, "result %d", result);
    checkStateTexts();
    std::string args = state.child.childArgs;
    FUZZ_CHECK(args.size() < 32768, "childArgs holds %zu characters", args.size());
    bool hasMainClass = flags & 2;
    std::string mainClass = asRead(fields.at(4), 129);
    unsigned error = state.messages.failure.code;
    // A one-file application under a folder with ";" needs the path's short form: the
    // query's own failure gives its error (an executable path the fake does not know, or
    // one the system would refuse), and a volume without short names (the fake keeps none
    // unless a test gives them) fails without a system error, the message saying why.
    bool unsplittable = hasMainClass && (flags & 1) && std::string(state.exe.exePath).find(';') != std::string::npos;
    if (!result) {
        FUZZ_CHECK(error == ErrorFilenameTooLong || error == ErrorInsufficientBuffer ||
                       (hasMainClass && !(flags & 4) && error == 0) || unsplittable,
                   "the assembly failed with error %u", error);
    } else {
        FUZZ_CHECK(!hasMainClass || (flags & 4), "a main class without a class path succeeded");
        FUZZ_CHECK(args.find(hasMainClass ? "-classpath \"" : "-jar \"") != std::string::npos,
                   "no %s form in \"%s\"", hasMainClass ? "class-path" : "jar", shown(args).c_str());
        // The end of the text: the main class, the application arguments, the user's
        // arguments without the launcher's options.
        std::string end;
        if (hasMainClass) end = "\" " + mainClass;
        if (flags & 32) end += " " + asRead(fields.at(6), 32768);
        std::string user = strippedByTheRule(tail);
        if (!user.empty()) end += " " + user;
        FUZZ_CHECK(endsWith(args, end), "\"%s\" does not end with \"%s\"", shown(args).c_str(), shown(end).c_str());
        // Read back by the runtime's argument rules, the quoted class path ends at its
        // closing quote, whatever backslashes stand before it: the main class is the next
        // argument. Judged only where the text up to the main class holds no other quote.
        bool plainMainClass = !mainClass.empty() && mainClass.find_first_of(" \t\"") == std::string::npos;
        if (hasMainClass && plainMainClass && !(flags & (16 | 64)) && endsWith(args, end)) {
            std::string form = args.substr(0, args.size() - end.size()) + "\" " + mainClass;
            if (std::count(form.begin(), form.end(), '"') == 2) {
                std::vector<std::string> argv = splitCommandLine("p " + form);
                FUZZ_CHECK(argv.size() >= 3 && argv[argv.size() - 3] == "-classpath" && argv.back() == mainClass,
                           "the class path does not end at its closing quote in \"%s\"", shown(form).c_str());
            }
        }
        if (hasMainClass) {
            // Every plain entry of a class path without placeholders appears as it is.
            std::string value = asRead(classPath, 32768);
            if (value.find_first_of("%*?") == std::string::npos) {
                size_t start = 0;
                while (start <= value.size()) {
                    size_t semicolon = value.find(';', start);
                    if (semicolon == std::string::npos) semicolon = value.size();
                    std::string entry = value.substr(start, semicolon - start);
                    FUZZ_CHECK(entry.empty() || args.find(entry) != std::string::npos,
                               "class-path entry \"%s\" is missing from \"%s\"", shown(entry).c_str(),
                               shown(args).c_str());
                    start = semicolon + 1;
                }
            }
        }
    }
    checkCleanWorld();
    return 0;
}
