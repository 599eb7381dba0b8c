// Launch control: the entry point, the preparation pass and its steps (single instance,
// the machine, working directory, Path and environment), the child's start, and the run
// modes with the splash and the wait loop. Every step answers 1 to go on or 0 when the
// launch ends; a failure is then recorded (diag/diag.h).
#pragma once

#include "platform/platform.h"

// The process command line cut down to its tail: after the program name (quoted or
// not) and the blanks and tabs that follow it.
const char* commandLineTail(const char* commandLine);
// The GUI entry point: one launch, turned into the process exit code.
int launcherMain(ModuleHandle instance, const char* tail, int showCommand);

// The preparation pass: 1 when the child is ready to start; 0 when the launch ends, with
// the failure recorded, or with otherInstanceRuns set when another instance holds the
// mutex.
int assembleLaunch(const char* tail);
// Option recognition: the option's text anywhere in the tail, case-sensitive; an
// occurrence of "--pvx-no-splash" that begins "--pvx-no-splash-err" does not count.
int hasOption(const char* tail, const char* option);

// Sets isWow64 and has64BitView, and logs the first.
void detectWow64();
// The single-instance step: 1 to go on, 0 (otherInstanceRuns set) when another instance
// holds the mutex.
int claimSingleInstance();
Window findInstanceWindow();

// The child's surroundings, which it inherits from the launcher (launch/surroundings.cpp).
// The configured working directory, relative to the executable's folder; logged.
void changeWorkingDirectory();
// Puts directory and ";" in front of Path (directory alone when Path is absent or empty):
// 1 when the new value has been set.
int extendSearchPath(const char* directory);
void applyEnvironmentAssignments();

// 1 when the child was created, 0 (a failure recorded) when not.
int spawnRuntime();
void releaseChild();

// The run mode: what the options and the configuration ask for, and the splash unless it
// follows the start (SplashRuntimeFirst). 1 to go on; 0 (a failure recorded) when the
// splash before the start cannot be set up.
int setUpRunMode(ModuleHandle instance, const char* tail, int showCommand);
// With SplashRuntimeFirst, right after the child's creation: sets up the splash. A set-up
// that fails is logged ("No splash:") and the launch goes on without it.
void showSplashAfterStart(ModuleHandle instance, const char* tail, int showCommand);
// The run mode of the in-process form: no staying alive, and the splash, when shown, on a
// thread of its own with its own message loop. 1 to go on; 0 with the failure recorded.
int setUpRunModeInProcess(ModuleHandle instance, const char* tail, int showCommand);
// The in-process form in place of the child's start: 1 when the runtime ran in this
// process (or its run mode failed, reported) and *exitCode is the launch's; 0 when the
// child starts as before (the reason logged).
int runInOwnProcess(ModuleHandle instance, const char* tail, int showCommand, int* exitCode);
// After a failed start: stops the timer and hides the splash.
void abandonRunMode();
void runWaitLoop();
// Stay-alive without a splash: blocks until the child has ended, then reads its exit code.
void waitForChild();
