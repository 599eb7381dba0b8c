// The fixture of the argument-assembly tests: a launch state as the pass leaves it before
// its last step (own module, executable C:\App\run.exe, a runtime's launcher), and helpers
// that run the assembly with or without the debug log.
#pragma once

#include "fixture.h"

#include <string>

#include "cmdline/cmdline.h"
#include "common/text.h"
#include "config/config.h"
#include "diag/diag.h"

class AssemblyTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        state.exe.moduleHandle = fake::moduleHandle();
        useExecutable("C:\\App\\run.exe");
        textCopy(state.child.childProgram, sizeof state.child.childProgram, "C:\\App\\jre\\bin\\javaw.exe");
    }
    // The executable's path as pass step 1 leaves it in the state.
    static void useExecutable(const std::string& path) {
        fake::setModulePath(path);
        textCopy(state.exe.exePath, sizeof state.exe.exePath, path.c_str());
        state.exe.exeDirLength = (int)path.find_last_of('\\');
    }
    static int assemble(const char* tail = "") {
        return assembleArguments(tail);
    }
    static std::string args() { return state.child.childArgs; }
    // The lines the assembly writes to the debug log (the log is empty before it).
    static std::string assembleLogged(const char* tail = "", int* result = nullptr) {
        fake::removeEntry(logPath());
        EXPECT_TRUE(startDebugLog(state.exe.exePath, state.exe.exeDirLength));
        int answer = assemble(tail);
        stopDebugLog();
        if (result) *result = answer;
        return logText();
    }
};
