// Fuzz target: one whole preparation pass over a fuzzed set of configuration resources,
// command-line tail and surroundings, followed by the child's start or the failure report.
//
// Input fields: 0 control bytes: [0] flags (1: WOW64), [1] free memory in units of 16 MiB;
// 1 the command-line tail; 2 the executable's path; 3, 4, ... items, each a kind byte and
// its data:
//   0x00-0x7F  configuration value: the id by the byte (modulo the number of ids), the
//              data exactly as given (a terminator only where the input has one)
//   0x80 the options file's content        0x81 a file to create (path)
//   0x82 a folder to create (path)         0x83 environment ("NAME=VALUE" lines)
//   0x84 a registered runtime: version name, 0x1F, JavaHome data (JavaSoft runtime key)
//   0x85 an existing mutex (name)          0x86 a visible window (title)
//   0x87 failure injection: call kind byte, nth call byte (0: every call), error byte
//   0x88 the current directory (path)   0x89 the system's text for an error: code byte, text
#include <string>
#include <vector>

#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"
#include "fuzz_support.h"
#include "launch/launch.h"
#include "launch/state.h"
#include "launcher_world.h"
#include "simulator/fake.h"

using namespace fuzz;

namespace {

bool isClose(fake::Call kind) {
    return kind == fake::Call::CloseHandle || kind == fake::Call::CloseFile || kind == fake::Call::CloseListing ||
           kind == fake::Call::CloseLogStream || kind == fake::Call::CloseRegistryKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields(data, size);
    freshWorld();
    std::string exePath = cText(fields.at(2));
    if (exePath.empty() || exePath.size() >= 260) exePath = "C:\\App\\run.exe";
    fake::setModulePath(exePath);
    fake::setWow64(fields.byte(0, 0) & 1);
    fake::setAvailableMemory((unsigned long long)fields.byte(0, 1) << 24);
    std::string tail = cText(fields.at(1)).substr(0, 32767);
    bool closesCanFail = false;

    for (size_t i = 3; i < fields.count(); i++) {
        unsigned kind = fields.byte(i, 0);
        std::string rest = fields.at(i).empty() ? "" : fields.at(i).substr(1);
        if (kind < 0x80) {
            fake::setResource(ResourceTypeData, allConfigIds[kind % (unsigned)configIdCount], rest);
            continue;
        }
        std::string text = cText(rest);
        switch (kind) {
            case 0x80:
                fake::addFile(exePath.substr(0, exePath.size() - std::min<size_t>(3, exePath.size())) + "pvx.ini", rest);
                break;
            case 0x81:
                if (!text.empty() && text.size() < 260) fake::addFile(text, 1);
                break;
            case 0x82:
                if (!text.empty() && text.size() < 260) fake::addFolder(text);
                break;
            case 0x83:
                setEnvironmentBlock(rest);
                break;
            case 0x84: {
                size_t separator = rest.find('\x1f');
                std::string name = cText(rest.substr(0, separator));
                for (char& c : name)
                    if (c == '\\') c = '_';
                if (name.empty() || name.size() > 255) break;
                std::string key = "SOFTWARE\\JavaSoft\\Java Runtime Environment\\" + name;
                fake::addRegistryKey(RegLocalMachine, key, fake::BothViews);
                if (separator != std::string::npos)
                    fake::setRegistryValue(RegLocalMachine, key, "JavaHome", rest.substr(separator + 1), fake::BothViews);
                break;
            }
            case 0x85:
                fake::addMutex(text);
                break;
            case 0x86:
                fake::addWindow(text, 77, true);
                break;
            case 0x87: {
                fake::Call call = (fake::Call)(fields.byte(i, 1) % (unsigned)fake::Call::Count);
                int nth = (int)fields.byte(i, 2);
                unsigned error = fields.byte(i, 3) ? fields.byte(i, 3) : 5;
                if (nth)
                    fake::failCall(call, nth, error);
                else
                    fake::failCallsFrom(call, 1, error);
                closesCanFail = closesCanFail || isClose(call);
                break;
            }
            case 0x88:
                if (text.size() < 300) fake::setCurrentDir(text);
                break;
            case 0x89:
                fake::setSystemMessage(fields.byte(i, 1), cText(rest.size() > 1 ? rest.substr(1) : ""));
                break;
            default:
                break;
        }
    }

    setInitialLaunchValues();
    int result = assembleLaunch(tail.c_str());

    FUZZ_CHECK(result == 0 || result == 1, "pass result %d", result);
    checkStateTexts();
    std::string args = state.child.childArgs;
    FUZZ_CHECK(args.size() < 32768, "childArgs holds %zu characters", args.size());
    if (!result && state.mode.otherInstanceRuns) {
        FUZZ_CHECK(state.mode.mutexName[0] && fake::mutexExists(state.mode.mutexName), "another instance without a mutex");
        stopDebugLog();
    } else if (result) {
        FUZZ_CHECK(state.child.childProgram[0], "a ready pass without a program to start");
        size_t children = fake::children().size();
        int started = spawnRuntime();
        std::string expected = "\"" + std::string(state.child.childProgram) + "\" " + args;
        if (started) {
            FUZZ_CHECK(fake::children().size() == children + 1, "started, yet no child");
            FUZZ_CHECK(fake::children().back().commandLine == expected, "command line \"%s\", expected \"%s\"",
                       shown(fake::children().back().commandLine).c_str(), shown(expected).c_str());
            FUZZ_CHECK(expected.size() <= 32766, "a command line of %zu characters was started", expected.size());
        } else {
            FUZZ_CHECK(started == 0, "spawnRuntime answered %d", started);
            FUZZ_CHECK(expected.size() <= 32766 || state.messages.failure.code == ErrorFilenameTooLong,
                       "a too long command line failed with error %u", state.messages.failure.code);
            reportFailure();
        }
        releaseChild();
    } else {
        size_t boxes = fake::messageBoxes().size();
        std::string title = state.messages.messageTitle;
        reportFailure();
        FUZZ_CHECK(terminatedWithin(state.messages.errorMessage, sizeof state.messages.errorMessage), "errorMessage not terminated");
        if (fake::callCount(fake::Call::ShowMessageBox) > 0 && fake::messageBoxes().size() > boxes)
            FUZZ_CHECK(fake::messageBoxes().back().caption == title, "the box's caption \"%s\", expected \"%s\"",
                       shown(fake::messageBoxes().back().caption).c_str(), shown(title).c_str());
    }
    checkStateTexts();
    if (!closesCanFail) checkCleanWorld();
    return 0;
}
