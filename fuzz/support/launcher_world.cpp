// The fake world set-up and the common checks of the launcher's fuzz targets.
#include "launcher_world.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "diag/diag.h"
#include "fuzz_support.h"
#include "launch/state.h"
#include "simulator/fake.h"

namespace fuzz {

// Sets up the simulated Windows and the launch state for one fuzz input and checks both after the
// run. The fake and the global state outlive an input, so freshWorld comes first; placeExecutable
// then fills the path fields that openDebugLog reads, and checkCleanWorld comes last because it
// closes the log. The remaining helpers turn input bytes into environment variables, registry
// roots and guarded buffers.
const ConfigId allConfigIds[] = {
    BundledRuntimePath, MinRuntimeVersion, MaxRuntimeVersion, ShowSplash,
    SplashUntilWindow, SplashTimeoutSeconds, SplashTimeoutFails, WorkingDirectory,
    PrivateProcessName, MessageTitle, StayAlive, JvmOptions,
    AppArguments, JarPath, MainClass, ClassPath,
    ExecutableIsJar, RuntimePreference, EnvironmentAssignments, PriorityClass,
    DownloadUrl, SupportUrl, InstanceMutexName, InstanceWindowTitle,
    InitialHeapMb, InitialHeapPercent, MaxHeapMb, MaxHeapPercent,
    StartupErrorText, BundledRuntimeErrorText, RuntimeVersionErrorText, RuntimeProgramErrorText,
    RuntimeSearch, RuntimeVersionOrder,
};
// Counted here, where the array's size is known; the header declares it without one.
const int configIdCount = sizeof allConfigIds / sizeof allConfigIds[0];

void freshWorld() {
    fake::reset();
    resetLaunchState();
}

void placeExecutable(const std::string& exePath) {
    std::string path = cText(exePath);
    // A path of exactly PathCapacity characters is replaced too, since its terminator would no
    // longer fit.
    if (path.empty() || path.size() >= (size_t)PathCapacity) path = "C:\\App\\run.exe";
    fake::setModulePath(path);
    state.exe.moduleHandle = fake::moduleHandle();
    textCopy(state.exe.exePath, sizeof state.exe.exePath, path.c_str());
    const char* lastBackslash = textFindLastChar(state.exe.exePath, '\\');
    // The length leaves out the backslash itself: "C:\App\run.exe" gives 6, for "C:\App".
    state.exe.exeDirLength = lastBackslash ? (int)(lastBackslash - state.exe.exePath) : 0;
}

void openDebugLog() { startDebugLog(state.exe.exePath, state.exe.exeDirLength); }

void checkCleanWorld() {
    // The log has to be closed before the counts below, or its own stream could show up as left
    // open.
    stopDebugLog();
    // misuses()[0] is evaluated only once the condition has failed, so an empty list is never
    // indexed.
    FUZZ_CHECK(fake::misuses().empty(), "handle misuse: %s", fake::misuses()[0].c_str());
    FUZZ_CHECK(fake::registryKeysOpen() == 0, "%d registry keys left open", fake::registryKeysOpen());
    FUZZ_CHECK(fake::listingsOpen() == 0, "%d listings left open", fake::listingsOpen());
    FUZZ_CHECK(fake::textFilesOpen() == 0, "%d files left open", fake::textFilesOpen());
    FUZZ_CHECK(fake::logStreamsOpen() == 0, "%d log streams left open", fake::logStreamsOpen());
}

void checkStateTexts() {
    forEachStateText(state, [](const char* name, const char* text, int capacity) {
        FUZZ_CHECK(terminatedWithin(text, (size_t)capacity), "%s is not terminated within its %d bytes", name,
                   capacity);
    });
}

void setEnvironmentBlock(const std::string& block) {
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        // The last line needs no LF; start then moves past the block's size and ends the loop.
        if (end == std::string::npos) end = block.size();
        std::string line = block.substr(start, end - start);
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        // "=C:=C:\App" therefore sets "=C:" to "C:\App", while "=x" has no second sign and is
        // skipped. Later signs stay in the value: "A=b=c" sets A to "b=c".
        size_t equals = line.find('=', 1);  // a leading "=" belongs to the name, as on Windows
        if (equals != std::string::npos) fake::setEnv(line.substr(0, equals), line.substr(equals + 1));
        start = end + 1;
    }
}

const char* registryRootName(unsigned index, RegistryRoot* root) {
    static const struct {
        const char* name;
        RegistryRoot root;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", RegClassesRoot},   {"HKEY_CURRENT_USER", RegCurrentUser},
        {"HKEY_LOCAL_MACHINE", RegLocalMachine}, {"HKEY_USERS", RegUsers},
        {"HKEY_CURRENT_CONFIG", RegCurrentConfig},
    };
    *root = roots[index % 5].root;
    // Name and root come from the same row, so they always match: index 7 gives row 2,
    // HKEY_LOCAL_MACHINE, for both.
    return roots[index % 5].name;
}

std::string upperAscii(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return result;
}

std::vector<char> guardedBuffer(int capacity) {
    return std::vector<char>(capacity > 0 ? (size_t)capacity : 1u, (char)GuardByte);
}

bool untouched(const std::vector<char>& buffer) {
    // Built once and compared block by block: a buffer of 70000 bytes takes one round of 65536 and
    // one of 4464.
    static const std::vector<char> guard(65536, (char)GuardByte);
    for (size_t at = 0; at < buffer.size(); at += guard.size()) {
        size_t length = std::min(guard.size(), buffer.size() - at);
        if (std::memcmp(buffer.data() + at, guard.data(), length) != 0) return false;
    }
    return true;
}

}  // namespace fuzz
