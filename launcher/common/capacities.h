// The capacities of the launcher's fixed buffers, in bytes with the terminator. A file
// that only sizes a buffer includes this header, not the launch state.
#pragma once

#include "config/limits.h"

const int PathCapacity = 260;     // a path the system's 8-bit calls take
const int TextCapacity = 32768;   // the argument text and the large scratch texts
const int ShortCapacity = 128;    // version names found in the registry or a release file
// A file's first bytes that one step reads and judges: a runtime's release file, the head
// of its launcher library, a piece of two files being compared.
const int FileBlockCapacity = 4096;
// A window's title is read into this many bytes, so up to 126 characters of it: a
// configured single_instance.window_title of 127 characters never matches.
const int WindowTitleCapacity = 127;
// The failure texts (101 to 104) share one buffer, and so do the two pages (21, 22).
const int MessageCapacity = configReadCapacity(StartupErrorText);
const int UrlCapacity = configReadCapacity(SupportUrl);
static_assert(configReadCapacity(BundledRuntimeErrorText) == MessageCapacity &&
                  configReadCapacity(RuntimeVersionErrorText) == MessageCapacity &&
                  configReadCapacity(RuntimeProgramErrorText) == MessageCapacity,
              "the failure texts share errorMessage");
static_assert(configReadCapacity(DownloadUrl) == UrlCapacity, "the pages share errorUrl");
