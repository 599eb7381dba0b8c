// The machine of `pravonix preview`: the simulated Windows set up from the user's
// description of one, and a run of the launcher's own entry point over it.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "byte_io.h"
#include "codepage.h"
#include "image_files.h"
#include "preview.h"
#include "simulator/fake.h"

namespace pravonix::preview {

// Input that preview cannot take: an unreadable file, a line it cannot parse, ...
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string upperAscii(std::string text);
// The Windows folder of a path: empty without a backslash, the root with its backslash for
// a file at a drive's root.
std::string windowsFolderOf(const std::string& path);

// What the executable carries that the launcher reads: its configuration values and its
// splash bitmap, the code page its texts are in, and whether its manifest asks Windows to
// make its 8-bit calls speak UTF-8.
struct Carried {
  std::vector<std::pair<unsigned, Bytes>> values;
  std::optional<BitmapSummary> bitmap;
  int codePage = kDefaultCodePage;
  bool manifestAsksUtf8 = false;
  bool launcher64 = false;  // the 64-bit launcher (its PE machine is AMD64)
};

// The code page the launcher's 8-bit calls speak: --system-code-page, else UTF-8 where the
// manifest asks for it (as Windows 10 1903 and later honour it), else the code page the
// executable's texts are written for (1252 for UTF-8 texts without the manifest's setting).
int processCodePage(const PreviewOptions& options, const Carried& carried);

// A text the user gave (UTF-8) as the launcher's 8-bit calls hand it over: in that code
// page, every character it lacks a '?', as Windows' conversion gives it. Bytes that are no
// UTF-8 are taken as they are.
std::string systemText(const std::string& text, int codePage);

// Throws InputError when the file is unreadable or carries no configuration.
Carried readCarried(const std::string& path);

// One simulated machine, set up afresh for each run of the launcher.
struct Machine {
  std::string cwd;
  std::map<std::string, std::pair<std::string, std::string>> variables;  // by upper-case name
  std::vector<std::string> variableOrder;
};

// The run mode the launcher chose, as its state shows it when its loop begins.
struct RunMode {
  bool entered = false;  // the wait loop ran
  bool splash = false;
  int splashSeconds = 0;
  bool untilWindow = false;
  bool timeoutFails = false;
  bool stayAlive = false;
};

// The start-up cache's plan as the launch left it, when the configuration asks for one.
struct CacheReport {
  bool configured = false;  // application.startup_cache is on
  std::string step;         // "off", "make" or "use"
  std::string mechanism;    // "none", "dynamic archive" or "AOT cache"
  std::string version;      // JAVA_VERSION of the runtime's release file
  std::string key;          // 16 hexadecimal digits; empty for a plain start
  std::string folder, file, work, configuration, errorFile;
  std::string options;      // what the start adds to the JVM options
};

// The runtime's start in the launcher's own process (runtime.in_process): the preview's
// stand-in for the library records the call that a runtime's jli.dll would get, as the
// simulated child start records a child.
struct InProcessCall {
  std::string library;                // the library the launcher loaded
  std::vector<std::string> arguments;  // JLI_Launch's argv, argv[0] the executable
  std::string commandLine;            // what JLI_CmdToArgs got
  bool javaw = false;                 // the GUI form's flag
  // The launcher's process at the call: its command line is the one above.
  fake::Child process;
};

struct Result {
  int exitCode = 0;
  bool inProcessConfigured = false;        // runtime.in_process is on
  std::optional<InProcessCall> inProcess;  // the runtime ran in the launcher's process
  std::vector<fake::Child> children;
  std::vector<fake::MessageBox> boxes;
  std::vector<std::string> urls;
  std::string log;  // what this run appended to the debug log, CR LF as stored
  RunMode mode;
  CacheReport cache;
};

// Sets up the machine afresh from the options and what the executable carries, and runs the
// launcher once with `commandLine`; the machine as set up goes to *machineOut when given.
Result runLauncher(const PreviewOptions& options, const Carried& carried, const std::string& commandLine,
                   Machine* machineOut);

}  // namespace pravonix::preview
