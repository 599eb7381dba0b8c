// Launch control: the entry point, the preparation pass, single instance, the child's
// start, and the run modes with the splash and the wait loop.
#pragma once

#include "platform/platform.h"

// Results of the preparation pass.
const int PassFailed = 0;
const int PassReady = 1;
const int PassOtherInstance = 183;

// The process command line cut down to its tail: after the program name (quoted or
// not) and the blanks and tabs that follow it.
const char* commandLineTail(const char* commandLine);
// The GUI entry point: one launch, turned into the process exit code.
int launcherMain(ModuleHandle instance, const char* tail, int showCommand);

int assembleLaunch(const char* tail);
// Option recognition: the option's text anywhere in the tail, case-sensitive; an
// occurrence of "--pvx-no-splash" that begins "--pvx-no-splash-err" does not count.
int hasOption(const char* tail, const char* option);

// The single-instance step: 1 to go on, 0 when another instance holds the mutex.
int claimSingleInstance();
Window findInstanceWindow();
// 0 when the child was created, -1 when not.
int spawnRuntime();
void releaseChild();

int setUpRunMode(ModuleHandle instance, const char* tail, int showCommand);
// After a failed start: stops the timer and hides the splash, keeping the last-error code.
void abandonRunMode();
void runWaitLoop();
// Stay-alive without a splash: blocks until the child has ended, then reads its exit code.
void waitForChild();
void splashTimerTick(Window window);
int findVisibleChildWindow(Window window, long extra);
