// `pravonix preview`: what a wrapped executable will do on a Windows machine. The machine
// is set up and the launcher run in preview/machine.cpp; this file checks the options and
// reports what the launcher did: the program and command line, working directory,
// variables, run mode, debug log, and on a failure the message, the page and the exit code.
#include "preview.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "command_line.h"
#include "embedded_jar.h"
#include "preview/machine.h"
#include "show.h"

#include "simulator/loaders.h"

namespace pravonix {

using namespace preview;

namespace {

// Without a '/' find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is taken as
// the name.
std::string hostStem(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  // Only the last extension goes: "/out/My.App.exe" gives "My.App". A name whose sole dot comes
  // first, like ".exe", is kept whole, so the result does not become empty through the cut.
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Wants a letter, a colon and a backslash, so "C:App" and "\\server\share" are both refused.
// Forward slashes do not count here; runPreview turns them into backslashes before it asks.
bool isFullWindowsFolder(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

// A file path needs at least one character after the root and must not end in a backslash: "C:\"
// and "C:\Apps\" fail, "C:\a" passes.
bool isFullWindowsPath(const std::string& path) {
  return path.size() >= 4 && isFullWindowsFolder(path) && path.back() != '\\';
}

// --- Output ---------------------------------------------------------------------------

struct Report {
  // The options after runPreview has filled in and normalised them, not as the user gave them.
  PreviewOptions options;
  // The code page the configuration was stored with. Both renderers decode the launcher's bytes
  // with it.
  int codePage;
  // The variables as they were set up before the launch, which is the baseline changedVariables
  // compares the started process with.
  Machine machine;
  Result result;
  std::string commandLine;  // the launcher's own
  // True when result.log comes from a second run; everything else in result is still from the
  // first.
  bool logAddedOption = false;
  std::vector<std::string> warnings;  // bytes in codePage, like the rest
};

// --- What the runtime would not find ---------------------------------------------------

// A path of the child's command line as the system resolves it against the child's working
// directory.
std::string resolved(const std::string& path, const std::string& cwd) {
  if (path.size() >= 2 && path[1] == ':') return path;  // a drive-relative "C:x" counts as given
  // A network path already names its root, so the working directory plays no part in it.
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return path;
  // A path from the root takes just the drive of the working directory: "\lib\a.jar" with "C:\App"
  // becomes "C:\lib\a.jar".
  if (!path.empty() && path[0] == '\\') return cwd.substr(0, 2) + path;
  // The separator is added only where it is missing, so "C:\" and "a.jar" give "C:\a.jar" rather
  // than a doubled backslash.
  return (cwd.empty() || cwd.back() == '\\' ? cwd : cwd + "\\") + path;
}

// Folders count as well, because a class-path entry may be a folder of classes.
bool exists(const std::string& path) { return fake::fileExists(path) || fake::folderExists(path); }

// The jar, or the class path's entries, that the started runtime would not find on the
// machine as the launch left it (run while that machine is still set up).
std::vector<std::string> missingFiles(const fake::Child& child) {
  // Walks the arguments behind the program name up to the first -jar or class-path option and
  // checks that option's value. The loop ends one short of the last argument, so args[i + 1]
  // always exists and an option without a value is passed over.
  std::vector<std::string> warnings;
  const std::vector<std::string> args = splitCommandLine(child.commandLine);
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-jar") {
      if (!exists(resolved(args[i + 1], child.currentDir)))
        warnings.push_back("the jar " + resolved(args[i + 1], child.currentDir) +
                           " does not exist: the runtime would fail (\"Unable to access jarfile\")");
      break;
    }
    if (args[i] == "-classpath" || args[i] == "-cp" || args[i] == "--class-path") {
      const std::string& classPath = args[i + 1];
      bool any = false;
      std::size_t start = 0;
      for (;;) {
        // For the last entry find returns npos, which min cuts down to the string's length; that
        // value is also what ends the loop below. "a.jar;;b.jar" gives "a.jar", an empty entry and
        // "b.jar".
        const std::size_t end = std::min(classPath.find(';', start), classPath.size());
        const std::string entry = classPath.substr(start, end - start);
        // Empty entries, from doubled or trailing semicolons, are skipped without a warning; they
        // matter only when there is nothing else.
        if (!entry.empty()) {
          any = true;
          if (!exists(resolved(entry, child.currentDir)))
            warnings.push_back("the class-path entry " + resolved(entry, child.currentDir) +
                               " does not exist: the runtime passes it over, and a class it should hold is not found");
        }
        // Must come before start moves on: end + 1 would lie past the end of the string, where
        // substr throws.
        if (end == classPath.size()) break;
        start = end + 1;
      }
      // Reached with `any` still false for values such as "" or ";", where the loop had no entry
      // to warn about.
      if (!any)
        warnings.push_back("the class path expands to nothing: the runtime would find no main class (\"Could not "
                           "find or load main class\")");
      break;
    }
  }
  return warnings;
}

// Splits at "\n" and takes "\r\n" as one line end. Blank lines inside the text are kept, but a
// final line end adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b". Message box texts are
// split with it too.
std::vector<std::string> logLines(const std::string& log) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < log.size(); ++i) {
    // Drops the '\r' only when a '\n' follows; a lone one stays part of the line.
    if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') continue;
    if (log[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += log[i];
    }
  }
  // The last line may lack a line end, and it would be lost without this.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Takes the program off the front of a command line: the text between the quotes if it starts with
// one, otherwise everything up to the first blank or tab. Without a closing quote, the rest of the
// line is the program.
std::string programOf(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    const std::size_t end = commandLine.find('"', 1);
    return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

// The runtime's home: the folder above bin\ (its own launcher) or above pravonix-tmp\ (the
// private copy).
std::string runtimeHomeOf(const std::string& program) {
  // Works for a program and for a library path alike: "C:\jre\bin\javaw.exe" has the folder
  // "C:\jre\bin", whose last part matches BIN in any case, so the home is "C:\jre". With another
  // folder name, the folder itself is returned.
  const std::string folder = windowsFolderOf(program);
  const std::string name = upperAscii(folder.substr(folder.find_last_of('\\') + 1));
  if (name == "BIN" || name == "PRAVONIX-TMP") return windowsFolderOf(folder);
  return folder;
}

// One difference between the machine's variables and the started process's. A removed variable has
// an empty value and its old value in `before`.
struct Change {
  std::string name, value;
  // Empty for a variable the machine did not have, which the text form prints as "(new)" and JSON
  // as null.
  std::optional<std::string> before;
};

// Compares names without regard to ASCII case, through the upper-case keys of machine.variables,
// and values exactly. New and changed variables come first, in the order of the process's
// environment, then the removed ones in the order they were set up.
std::vector<Change> changedVariables(const Machine& machine, const fake::Child& child) {
  std::vector<Change> changes;
  for (const auto& [name, value] : child.environment) {
    auto found = machine.variables.find(upperAscii(name));
    if (found == machine.variables.end())
      changes.push_back({name, value, std::nullopt});
    else if (found->second.second != value)
      changes.push_back({name, value, found->second.second});
  }
  // The second pass finds what the first cannot see: variables of the machine that the started
  // process no longer has.
  for (const std::string& key : machine.variableOrder) {
    bool kept = false;
    for (const auto& item : child.environment) kept = kept || upperAscii(item.first) == key;
    // variableOrder can still name a variable that a later empty value erased from
    // machine.variables. The count check leaves it out, as at() would throw for it.
    if (!kept && machine.variables.count(key))
      changes.push_back({machine.variables.at(key).first, "", machine.variables.at(key).second});
  }
  return changes;
}

// Why the runtime does not run in the launcher's process, as the debug log's last
// "In process:" line gives it; empty when it runs there, the configuration does not ask,
// or the launch ended before the launcher decided (no runtime, a failure before it).
std::string inProcessReason(const Result& result) {
  // Reads the reason out of result.log, so it needs a log written with the debug option;
  // runPreview puts one there before rendering. The prefix has to match the launcher's log line
  // exactly, tab included, or the reason comes back empty.
  if (!result.inProcessConfigured || result.inProcess) return "";
  const std::string prefix = "In process:\tno, ";
  std::string reason;
  for (const std::string& line : logLines(result.log))
    if (line.compare(0, prefix.size(), prefix) == 0) reason = line.substr(prefix.size());
  // Later matching lines overwrite earlier ones in the loop, so this is the last decision logged.
  return reason;
}

// The text line of a decision against the in-process form.
std::string inProcessRefusal(const Result& result) {
  const std::string reason = inProcessReason(result);
  return reason.empty() ? "not decided: the launch ended before it" : "no, " + reason;
}

// Builds the sentence from the splash part and then the part on who passes on the exit code. With
// inProcess set, stayAlive is ignored, since no second process exists to wait for. A 5-second
// splash with untilWindow and timeoutFails reads "splash picture until the application shows a
// window, at most 5 s; a time-out is reported as a failure; ".
std::string describeRunMode(const RunMode& mode, const std::optional<BitmapSummary>& bitmap, bool inProcess) {
  std::string text;
  if (mode.splash) {
    text = "splash picture";
    // A bitmap stored top-down has a negative height, hence abs.
    if (bitmap) text += " (" + std::to_string(bitmap->width) + " x " + std::to_string(std::abs(bitmap->height)) + ")";
    text += mode.untilWindow ? " until the application shows a window, at most " : " for ";
    text += std::to_string(mode.splashSeconds) + " s";
    if (mode.untilWindow) text += mode.timeoutFails ? "; a time-out is reported as a failure" : "; a time-out is not reported";
    text += "; ";
  } else {
    text = "no splash; ";
  }
  text += inProcess       ? "the application runs in the launcher's process, whose exit code is the application's"
          : mode.stayAlive ? "the launcher stays alive until the application ends and passes its exit code on"
                           : "the launcher ends once the application has started";
  return text;
}

// The start-up cache's line: what this start does with it, and the file it makes or uses.
std::string describeCache(const CacheReport& cache) {
  // The step is one of the words "use", "make" and "off" that startupCacheOf sets, so a new step
  // there needs a branch here. When a cache is made, the file the runtime writes depends on the
  // mechanism: the configuration for an AOT cache, the work file otherwise.
  if (cache.step == "use") return "uses " + cache.file;
  if (cache.step == "make")
    return "makes one: the runtime writes " + (cache.mechanism == "AOT cache" ? cache.configuration : cache.work) +
           "; after the application ends the launcher publishes it in " + cache.folder;
  return "off (the debug log says why)";
}

void renderText(const Report& report, const Carried& carried, std::ostream& out) {
  // Strings from the launcher are bytes in the report's code page and must pass through here
  // before they are printed. The --at path is the user's own text and goes out undecoded.
  const auto shown = [&](const std::string& bytes) { return decodeText(bytes, report.codePage); };
  const Result& result = report.result;
  out << "executable:   " << report.options.at << "\n";
  out << "command line: " << shown(report.commandLine) << "\n";
  // Shared by the child and the in-process call, whose `process` member is also a fake::Child.
  const auto variables = [&](const fake::Child& process) {
    out << "variables set or changed:\n";
    for (const Change& change : changedVariables(report.machine, process)) {
      out << "  " << shown(change.name) << "=" << shown(change.value);
      if (change.before) out << "   (was " << shown(*change.before) << ")";
      else out << "   (new)";
      out << "\n";
    }
  };
  // Three outcomes follow: the application ran in the launcher's process, a child was started, or
  // nothing was. Warnings, message boxes, pages, exit code and log are printed after each of them.
  if (result.inProcess) {
    const InProcessCall& call = *result.inProcess;
    out << "runtime:      " << shown(runtimeHomeOf(call.library)) << "\n";
    out << "in process:   yes, JLI_Launch of " << shown(call.library) << " in the launcher's own process ("
        << (call.javaw ? "javaw" : "java") << " form)\n";
    out << "JLI_CmdToArgs gets:\n  " << (call.commandLine.empty() ? std::string("(not called)") : shown(call.commandLine))
        << "\n";
    out << "arguments, as JLI_Launch gets them:\n";
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
      out << "  [" << i << "] " << shown(call.arguments[i]) << "\n";
    out << "working directory: " << shown(call.process.currentDir) << "\n";
    variables(call.process);
    out << "run mode:     " << describeRunMode(result.mode, carried.bitmap, true) << "\n";
  } else if (!result.children.empty()) {
    if (result.inProcessConfigured) out << "in process:   " << shown(inProcessRefusal(result)) << "\n";
    // Only the first child is described here, as in the JSON form and in missingFiles.
    const fake::Child& child = result.children.front();
    const std::string program = programOf(child.commandLine);
    out << "runtime:      " << shown(runtimeHomeOf(program)) << "\n";
    out << "starts:       " << shown(program) << "\n";
    out << "child command line:\n  " << shown(child.commandLine) << "\n";
    out << "arguments, as the runtime splits them:\n";
    const std::vector<std::string> split = splitCommandLine(child.commandLine);
    // Starts at 1 because entry 0 is the program, already shown above.
    for (std::size_t i = 1; i < split.size(); ++i) out << "  [" << i << "] " << shown(split[i]) << "\n";
    out << "working directory: " << shown(child.currentDir) << "\n";
    if (child.creationFlags) {
      // Room for "0x", up to 16 hex digits of an unsigned long and the terminator: 19 bytes.
      char flags[24];
      std::snprintf(flags, sizeof flags, "0x%lX", child.creationFlags);
      out << "creation flags: " << flags << " (the priority class)\n";
    }
    variables(child);
    out << "run mode:     " << describeRunMode(result.mode, carried.bitmap, false) << "\n";
    // Printed in the child branch alone; the JSON form likewise gives null for the cache when no
    // child was started.
    if (result.cache.configured) {
      out << "startup cache: " << shown(describeCache(result.cache)) << "\n";
      if (!result.cache.options.empty()) out << "  options: " << shown(result.cache.options) << "\n";
    }
  } else {
    if (result.inProcessConfigured) out << "in process:   " << shown(inProcessRefusal(result)) << "\n";
    out << "no application is started\n";
  }
  for (const std::string& warning : report.warnings) out << "warning:      " << shown(warning) << "\n";
  for (const fake::MessageBox& box : result.boxes) {
    out << "message box:  " << shown(box.caption) << "\n";
    for (const std::string& line : logLines(box.text)) out << "  | " << shown(line) << "\n";
  }
  for (const std::string& url : result.urls) out << "opens page:   " << shown(url) << "\n";
  out << "exit code:    " << result.exitCode << "\n";
  out << "debug log" << (report.logAddedOption ? " (of the same launch with --pvx-debug)" : "") << ":\n";
  for (const std::string& line : logLines(result.log)) out << "  " << shown(line) << "\n";
}

// Writes the object by hand, so commas and closing brackets depend on the order of the statements.
// The keys "child", "in_process" and "startup_cache" are always present and null where they do not
// apply, so a reader need not test for them.
void renderJson(const Report& report, const Carried& carried, std::ostream& out) {
  const auto j = [&](const std::string& bytes) { return jsonString(decodeText(bytes, report.codePage)); };
  const auto list = [&](const std::vector<std::string>& items) {
    std::string text = "[";
    // The text starts as "[" with length 1, so a longer text means an item is already there and a
    // comma is due.
    for (const std::string& item : items) text += (text.size() > 1 ? ", " : "") + j(item);
    return text + "]";
  };
  const Result& result = report.result;
  // Writes the last two members of the surrounding object. No comma follows run_mode, so a member
  // added to "child" or "in_process" has to go before this call.
  const auto variablesAndMode = [&](const fake::Child& process, bool inProcess) {
    out << "    \"variables_changed\": [";
    bool first = true;
    for (const Change& change : changedVariables(report.machine, process)) {
      out << (first ? "\n" : ",\n") << "      {\"name\": " << j(change.name) << ", \"value\": " << j(change.value)
          << ", \"before\": " << (change.before ? j(*change.before) : std::string("null")) << "}";
      first = false;
    }
    // `first` is still true when no variable changed, and the list then closes on the same line as
    // "[]".
    out << (first ? "],\n" : "\n    ],\n");
    const RunMode& mode = result.mode;
    // Settings without effect are written as 0 or false: the seconds and untilWindow count only
    // with a splash, a time-out failure only with a splash that waits for a window, and stay_alive
    // only with a separate process.
    out << "    \"run_mode\": {\"splash\": " << (mode.splash ? "true" : "false")
        << ", \"splash_seconds\": " << (mode.splash ? mode.splashSeconds : 0)
        << ", \"splash_until_window\": " << (mode.splash && mode.untilWindow ? "true" : "false")
        << ", \"timeout_is_failure\": " << (mode.splash && mode.untilWindow && mode.timeoutFails ? "true" : "false")
        << ", \"stay_alive\": " << (mode.stayAlive && !inProcess ? "true" : "false")
        << ", \"text\": " << jsonString(describeRunMode(mode, carried.bitmap, inProcess)) << "}\n";
  };
  out << "{\n";
  // This path was not converted to the code page, so it is made well-formed UTF-8 instead of being
  // decoded.
  out << "  \"executable\": " << jsonString(wellFormedUtf8(report.options.at)) << ",\n";
  out << "  \"command_line\": " << j(report.commandLine) << ",\n";
  out << "  \"exit_code\": " << result.exitCode << ",\n";
  if (!result.children.empty()) {
    const fake::Child& child = result.children.front();
    const std::string program = programOf(child.commandLine);
    out << "  \"child\": {\n";
    out << "    \"runtime_home\": " << j(runtimeHomeOf(program)) << ",\n";
    out << "    \"program\": " << j(program) << ",\n";
    out << "    \"command_line\": " << j(child.commandLine) << ",\n";
    std::vector<std::string> split = splitCommandLine(child.commandLine);
    // Drops the program name, which has its own member; the check keeps begin() from being erased
    // in an empty list.
    if (!split.empty()) split.erase(split.begin());
    out << "    \"arguments\": " << list(split) << ",\n";
    out << "    \"working_directory\": " << j(child.currentDir) << ",\n";
    out << "    \"creation_flags\": " << child.creationFlags << ",\n";
    variablesAndMode(child, false);
    out << "  },\n";
  } else {
    out << "  \"child\": null,\n";
  }
  if (result.inProcess) {
    const InProcessCall& call = *result.inProcess;
    out << "  \"in_process\": {\n";
    out << "    \"runs\": true,\n";
    out << "    \"reason\": null,\n";
    out << "    \"runtime_home\": " << j(runtimeHomeOf(call.library)) << ",\n";
    out << "    \"library\": " << j(call.library) << ",\n";
    out << "    \"javaw\": " << (call.javaw ? "true" : "false") << ",\n";
    out << "    \"cmd_to_args\": " << (call.commandLine.empty() ? std::string("null") : j(call.commandLine)) << ",\n";
    out << "    \"arguments\": " << list(call.arguments) << ",\n";
    out << "    \"working_directory\": " << j(call.process.currentDir) << ",\n";
    variablesAndMode(call.process, true);
    out << "  },\n";
  } else if (result.inProcessConfigured) {
    // The configuration asked for the in-process form but it did not happen. The reason is null
    // when the launch ended before the launcher decided.
    const std::string reason = inProcessReason(result);
    out << "  \"in_process\": {\"runs\": false, \"reason\": " << (reason.empty() ? std::string("null") : j(reason))
        << ", \"library\": null},\n";
  } else {
    out << "  \"in_process\": null,\n";
  }
  const CacheReport& cache = result.cache;
  if (cache.configured && !result.children.empty()) {
    out << "  \"startup_cache\": {\"step\": " << j(cache.step) << ", \"mechanism\": " << j(cache.mechanism)
        << ", \"version\": " << j(cache.version) << ", \"key\": " << j(cache.key) << ", \"folder\": " << j(cache.folder)
        << ", \"file\": " << j(cache.file) << ", \"work\": " << j(cache.work)
        << ", \"configuration\": " << j(cache.configuration) << ", \"error_file\": " << j(cache.errorFile)
        << ", \"options\": " << j(cache.options) << ", \"text\": " << j(describeCache(cache)) << "},\n";
  } else {
    out << "  \"startup_cache\": null,\n";
  }
  out << "  \"message_boxes\": [";
  for (std::size_t i = 0; i < result.boxes.size(); ++i)
    out << (i ? ", " : "") << "{\"caption\": " << j(result.boxes[i].caption) << ", \"text\": " << j(result.boxes[i].text)
        << "}";
  out << "],\n";
  out << "  \"opened_pages\": " << list(result.urls) << ",\n";
  out << "  \"warnings\": " << list(report.warnings) << ",\n";
  out << "  \"log_with_added_debug_option\": " << (report.logAddedOption ? "true" : "false") << ",\n";
  // The last member, hence no comma; anything added after it needs one here.
  out << "  \"debug_log\": " << list(logLines(result.log)) << "\n";
  out << "}\n";
}

// A match anywhere in the command line counts. runPreview then keeps the first run's log and does
// no second run.
bool hasDebugOption(const std::string& commandLine) {
  return commandLine.find("--pvx-debug") != std::string::npos;
}

}  // namespace

// Normalises and checks the paths, reads the configuration, runs the launcher once for the result
// and, where the debug option was not given, once more for the log, then renders. InputError from
// the path checks comes before the executable is read. The returned exit code is the first run's.
int runPreview(const PreviewOptions& given, std::ostream& out) {
  PreviewOptions options = given;
  if (options.at.empty()) {
    const std::string name = hostStem(options.executable);
    // "/out/Demo.exe" gives "C:\Program Files\Demo\Demo.exe".
    options.at = "C:\\Program Files\\" + name + "\\" + name + ".exe";
  }
  // Forward slashes are accepted and turned round first, because the check below knows backslashes
  // only.
  for (char& c : options.at)
    if (c == '/') c = '\\';
  if (!isFullWindowsPath(options.at))
    throw InputError("--at '" + options.at + "' is not a full Windows path of an executable (like C:\\Apps\\App.exe)");
  for (char& c : options.currentDirectory)
    if (c == '/') c = '\\';
  // As the system reports a current directory: a trailing backslash only for a drive's root.
  while (options.currentDirectory.size() > 3 && options.currentDirectory.back() == '\\') options.currentDirectory.pop_back();
  // An empty folder is allowed: prepareMachine then uses the folder of the executable's Windows
  // path.
  if (!options.currentDirectory.empty() && !isFullWindowsFolder(options.currentDirectory))
    throw InputError("--cwd '" + options.currentDirectory + "' is not a full Windows folder path");
  const Carried carried = readCarried(options.executable);
  Report report;
  report.codePage = carried.codePage;
  // The launcher's command line as its 8-bit calls hand it over: in the code page they speak.
  const int systemPage = processCodePage(options, carried);
  const std::string at = systemText(options.at, systemPage);
  std::vector<std::string> arguments;
  for (const std::string& argument : options.arguments) arguments.push_back(systemText(argument, systemPage));
  report.commandLine = windowsCommandLine(at, arguments);
  // Passing the machine's address keeps its starting variables for the report.
  report.result = runLauncher(options, carried, report.commandLine, &report.machine);
  if (encodeText(wellFormedUtf8(options.at), systemPage).unmappable.size())
    report.warnings.push_back("the executable's path holds characters that code page " + std::to_string(systemPage) +
                              " lacks: the launcher sees it as " + at);
  // Has to come before the second run below, because runLauncher resets the simulated file system
  // that missingFiles looks into.
  if (!report.result.children.empty()) {
    const std::vector<std::string> missing = missingFiles(report.result.children.front());
    report.warnings.insert(report.warnings.end(), missing.begin(), missing.end());
  }
  if (!hasDebugOption(report.commandLine)) {
    // The log comes from the same launch with the option that asks for it, put first: the
    // launcher takes it out of the tail together with the blank behind it, so the
    // arguments it logs are the ones of the launch as given.
    arguments.insert(arguments.begin(), "--pvx-debug");
    // Takes just the log, and nullptr leaves report.machine alone, so the added option shows up
    // neither in the reported command line nor in the children, boxes or exit code.
    report.result.log = runLauncher(options, carried, windowsCommandLine(at, arguments), nullptr).log;
    report.logAddedOption = true;
  }
  report.options = options;
  // Collected after the last run and sent to cerr, so that the JSON on `out` stays parseable.
  for (const std::string& note : simulator::takeHostFolderNotes()) std::cerr << "pravonix: warning: " << note << "\n";
  if (options.json)
    renderJson(report, carried, out);
  else
    renderText(report, carried, out);
  return report.result.exitCode;
}

}  // namespace pravonix
