// `pravonix preview`: sets up the simulated Windows from the user's description of a
// machine, runs the launcher's own entry point over it and reports what it did: the
// program and command line, working directory, variables, run mode, debug log, and on a
// failure the message, the page and the exit code.
#include "preview.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "codepage.h"
#include "config_schema.h"
#include "file_io.h"
#include "image_files.h"
#include "pe_image.h"
#include "resource_tree.h"
#include "show.h"

#include "launch/launch.h"
#include "launch/state.h"
#include "simulator/fake.h"
#include "simulator/loaders.h"

namespace pravonix {

namespace {

struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string hostFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string hostStem(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string windowsFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return "";
  return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

bool isFullWindowsFolder(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

bool isFullWindowsPath(const std::string& path) {
  return path.size() >= 4 && isFullWindowsFolder(path) && path.back() != '\\';
}

// What the executable carries that the launcher reads: its configuration values and its
// splash bitmap, and the code page its texts are in.
struct Carried {
  std::vector<std::pair<unsigned, Bytes>> values;
  std::optional<BitmapSummary> bitmap;
  int codePage = kDefaultCodePage;
  bool launcher64 = false;  // the 64-bit launcher (its PE machine is AMD64)
};

Carried readCarried(const std::string& path) {
  Bytes file;
  try {
    file = readFileBytes(path);
  } catch (const std::exception& error) {
    throw InputError("cannot read " + path + ": " + error.what());
  }
  const PeImage image(std::move(file), path);
  const ResourceTree tree = readResources(image);
  Carried carried;
  carried.launcher64 = image.machine() == kMachineAmd64;
  bool configured = false;
  auto rcdata = tree.find(ResourceKey::number(kRtRcData));
  if (rcdata != tree.end()) {
    for (const auto& [name, languages] : rcdata->second) {
      if (name.named || languages.empty()) continue;
      // The launcher asks for the neutral language; the system falls back to another one.
      auto chosen = languages.find(kConfigLanguage);
      const ResourceData& data = chosen != languages.end() ? chosen->second : languages.begin()->second;
      carried.values.emplace_back(name.id, data.bytes);
      configured = configured || keyForId(name.id) != nullptr;
      if (isSupportedCodePage(static_cast<int>(data.codePage))) carried.codePage = static_cast<int>(data.codePage);
    }
  }
  if (!configured)
    throw InputError(path + ": carries no Pravonix configuration (is it a wrapped launcher?)");
  auto bitmaps = tree.find(ResourceKey::number(kRtBitmap));
  if (bitmaps != tree.end()) {
    auto one = bitmaps->second.find(ResourceKey::number(1));
    if (one != bitmaps->second.end() && !one->second.empty())
      carried.bitmap = describeBitmap(ByteView(one->second.begin()->second.bytes, path + ": splash bitmap"));
  }
  return carried;
}

bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2)) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += length;
  }
  return true;
}

// A text the user typed (UTF-8) in the executable's code page, as the launcher would read it;
// bytes that are no UTF-8 are taken as they are.
std::string inCodePage(const std::string& text, int codePage) {
  return isUtf8(text) ? encodeText(text, codePage).bytes : text;
}

std::pair<std::string, std::string> splitAssignment(const std::string& text, const std::string& what) {
  const std::size_t equals = text.find('=', 1);
  if (equals == std::string::npos) throw InputError(what + " '" + text + "' is not NAME=VALUE");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// One simulated machine, set up afresh for each run of the launcher.
struct Machine {
  std::string cwd;
  std::map<std::string, std::pair<std::string, std::string>> variables;  // by upper-case name
  std::vector<std::string> variableOrder;
};

Machine prepareMachine(const PreviewOptions& options, const Carried& carried, const std::string& commandLine) {
  Machine machine;
  machine.cwd = options.currentDirectory.empty() ? windowsFolderOf(options.at) : options.currentDirectory;
  fake::reset();
  resetLaunchState();
  // The fake's own start state knows a C:\App and a C:\Start; this machine has neither.
  fake::removeEntry("C:\\App");
  fake::removeEntry("C:\\Start");
  simulator::setWindowsSystemTexts();
  // The 64-bit launcher runs on 64-bit Windows only, and never under WOW64.
  if (carried.launcher64 && !options.wow64)
    throw InputError(options.executable + " is the 64-bit launcher, which does not run on 32-bit Windows "
                     "(--no-wow64)");
  fake::setWow64(options.wow64 && !carried.launcher64);
  fake::setProcess64Bit(carried.launcher64);
  fake::setAvailableMemory(options.freeMemoryMb << 20);
  fake::setModulePath(options.at);
  for (const auto& [id, bytes] : carried.values)
    fake::setResource(ResourceTypeData, id, std::string(bytes.begin(), bytes.end()));
  if (carried.bitmap) fake::setSplashBitmap(carried.bitmap->width, std::abs(carried.bitmap->height));
  simulator::mapHostFolder(windowsFolderOf(options.at), hostFolderOf(options.executable));
  // The executable itself under the name --at gives it, whatever its name on the host.
  simulator::mapHostFile(options.at, options.executable);
  for (const std::string& map : options.maps) {
    const auto [windows, host] = splitAssignment(map, "--map");
    simulator::mapHostFolder(windows, host);
  }
  fake::addFolder(machine.cwd);
  fake::setCurrentDir(machine.cwd);
  simulator::Variables variables = simulator::plainEnvironment(options.wow64, carried.launcher64);
  for (const std::string& file : options.environmentFiles)
    for (const auto& item : simulator::readEnvironmentFile(file)) variables.push_back(item);
  for (const std::string& item : options.environment) variables.push_back(splitAssignment(item, "--env"));
  for (auto& [name, value] : variables) {
    name = inCodePage(name, carried.codePage);
    value = inCodePage(value, carried.codePage);
    // As in a Windows environment block, an empty value means the variable is not there.
    if (value.empty()) {
      fake::unsetEnv(name);
      machine.variables.erase(upperAscii(name));
    } else {
      fake::setEnv(name, value);
      if (!machine.variables.count(upperAscii(name))) machine.variableOrder.push_back(upperAscii(name));
      machine.variables[upperAscii(name)] = {name, value};
    }
  }
  const int codePage = carried.codePage;
  const simulator::Narrowing narrow = [codePage](const std::u16string& text) {
    return encodeText(utf16ToUtf8(text), codePage).bytes;
  };
  for (const std::string& file : options.registryFiles) simulator::loadRegistryFile(file, options.wow64, narrow);
  fake::setCommandLine(commandLine);
  // The application ends with exit code 0 at the first tick of the launcher's wait loop.
  fake::setChildExit(0, 1);
  return machine;
}

// The run mode the launcher chose, as its state shows it when its loop begins.
struct RunMode {
  bool entered = false;  // the wait loop ran
  bool splash = false;
  int splashSeconds = 0;
  bool untilWindow = false;
  bool timeoutFails = false;
  bool stayAlive = false;
};

struct Result {
  int exitCode = 0;
  std::vector<fake::Child> children;
  std::vector<fake::MessageBox> boxes;
  std::vector<std::string> urls;
  std::string log;  // what this run appended to the debug log, CR LF as stored
  RunMode mode;
};

Result runLauncher(const PreviewOptions& options, const Carried& carried, const std::string& commandLine,
                   Machine* machineOut) {
  Machine machine = prepareMachine(options, carried, commandLine);
  const std::string folder = windowsFolderOf(options.at);
  const std::string logPath = (folder.back() == '\\' ? folder : folder + "\\") + "pravonix.log";
  const std::string logBefore = fake::fileContent(logPath);
  Result result;
  fake::atTick(1, [&result] {
    result.mode.entered = true;
    result.mode.splash = state.showSplash != 0;
    result.mode.splashSeconds = state.splashSecondsLeft;
    result.mode.untilWindow = state.waitForWindow != 0;
    result.mode.timeoutFails = state.timeoutIsError != 0;
    result.mode.stayAlive = state.stayAlive != 0;
  });
  // As the launcher's process entry calls it.
  result.exitCode = launcherMain(ownModule(), commandLineTail(processCommandLine()), startupShowCommand());
  if (!result.mode.entered) result.mode.stayAlive = state.stayAlive != 0;
  result.children = fake::children();
  result.boxes = fake::messageBoxes();
  result.urls = fake::openedUrls();
  const std::string logAfter = fake::fileContent(logPath);
  result.log = logAfter.compare(0, logBefore.size(), logBefore) == 0 ? logAfter.substr(logBefore.size()) : logAfter;
  if (machineOut) *machineOut = machine;
  return result;
}

// --- Output ---------------------------------------------------------------------------

struct Report {
  PreviewOptions options;
  int codePage;
  Machine machine;
  Result result;
  std::string commandLine;  // the launcher's own
  bool logAddedOption = false;
};

std::vector<std::string> logLines(const std::string& log) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') continue;
    if (log[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += log[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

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
  const std::string folder = windowsFolderOf(program);
  const std::string name = upperAscii(folder.substr(folder.find_last_of('\\') + 1));
  if (name == "BIN" || name == "PRAVONIX-TMP") return windowsFolderOf(folder);
  return folder;
}

struct Change {
  std::string name, value;
  std::optional<std::string> before;
};

std::vector<Change> changedVariables(const Machine& machine, const fake::Child& child) {
  std::vector<Change> changes;
  for (const auto& [name, value] : child.environment) {
    auto found = machine.variables.find(upperAscii(name));
    if (found == machine.variables.end())
      changes.push_back({name, value, std::nullopt});
    else if (found->second.second != value)
      changes.push_back({name, value, found->second.second});
  }
  for (const std::string& key : machine.variableOrder) {
    bool kept = false;
    for (const auto& item : child.environment) kept = kept || upperAscii(item.first) == key;
    if (!kept && machine.variables.count(key))
      changes.push_back({machine.variables.at(key).first, "", machine.variables.at(key).second});
  }
  return changes;
}

std::string describeRunMode(const RunMode& mode, const std::optional<BitmapSummary>& bitmap) {
  std::string text;
  if (mode.splash) {
    text = "splash picture";
    if (bitmap) text += " (" + std::to_string(bitmap->width) + " x " + std::to_string(std::abs(bitmap->height)) + ")";
    text += mode.untilWindow ? " until the application shows a window, at most " : " for ";
    text += std::to_string(mode.splashSeconds) + " s";
    if (mode.untilWindow) text += mode.timeoutFails ? "; a time-out is reported as a failure" : "; a time-out is not reported";
    text += "; ";
  } else {
    text = "no splash; ";
  }
  text += mode.stayAlive ? "the launcher stays alive until the application ends and passes its exit code on"
                         : "the launcher ends once the application has started";
  return text;
}

void renderText(const Report& report, const Carried& carried, std::ostream& out) {
  const auto shown = [&](const std::string& bytes) { return decodeText(bytes, report.codePage); };
  const Result& result = report.result;
  out << "executable:   " << shown(report.options.at) << "\n";
  out << "command line: " << shown(report.commandLine) << "\n";
  if (!result.children.empty()) {
    const fake::Child& child = result.children.front();
    const std::string program = programOf(child.commandLine);
    out << "runtime:      " << shown(runtimeHomeOf(program)) << "\n";
    out << "starts:       " << shown(program) << "\n";
    out << "child command line:\n  " << shown(child.commandLine) << "\n";
    out << "arguments, as the runtime splits them:\n";
    const std::vector<std::string> split = splitCommandLine(child.commandLine);
    for (std::size_t i = 1; i < split.size(); ++i) out << "  [" << i << "] " << shown(split[i]) << "\n";
    out << "working directory: " << shown(child.currentDir) << "\n";
    if (child.creationFlags) {
      char flags[24];
      std::snprintf(flags, sizeof flags, "0x%lX", child.creationFlags);
      out << "creation flags: " << flags << " (the priority class)\n";
    }
    out << "variables set or changed:\n";
    for (const Change& change : changedVariables(report.machine, child)) {
      out << "  " << shown(change.name) << "=" << shown(change.value);
      if (change.before) out << "   (was " << shown(*change.before) << ")";
      else out << "   (new)";
      out << "\n";
    }
    out << "run mode:     " << describeRunMode(result.mode, carried.bitmap) << "\n";
  } else {
    out << "no application is started\n";
  }
  for (const fake::MessageBox& box : result.boxes) {
    out << "message box:  " << shown(box.caption) << "\n";
    for (const std::string& line : logLines(box.text)) out << "  | " << shown(line) << "\n";
  }
  for (const std::string& url : result.urls) out << "opens page:   " << shown(url) << "\n";
  out << "exit code:    " << result.exitCode << "\n";
  out << "debug log" << (report.logAddedOption ? " (of the same launch with --pvx-debug)" : "") << ":\n";
  for (const std::string& line : logLines(result.log)) out << "  " << shown(line) << "\n";
}

void renderJson(const Report& report, const Carried& carried, std::ostream& out) {
  const auto j = [&](const std::string& bytes) { return jsonString(decodeText(bytes, report.codePage)); };
  const auto list = [&](const std::vector<std::string>& items) {
    std::string text = "[";
    for (const std::string& item : items) text += (text.size() > 1 ? ", " : "") + j(item);
    return text + "]";
  };
  const Result& result = report.result;
  out << "{\n";
  out << "  \"executable\": " << j(report.options.at) << ",\n";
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
    if (!split.empty()) split.erase(split.begin());
    out << "    \"arguments\": " << list(split) << ",\n";
    out << "    \"working_directory\": " << j(child.currentDir) << ",\n";
    out << "    \"creation_flags\": " << child.creationFlags << ",\n";
    out << "    \"variables_changed\": [";
    bool first = true;
    for (const Change& change : changedVariables(report.machine, child)) {
      out << (first ? "\n" : ",\n") << "      {\"name\": " << j(change.name) << ", \"value\": " << j(change.value)
          << ", \"before\": " << (change.before ? j(*change.before) : std::string("null")) << "}";
      first = false;
    }
    out << (first ? "],\n" : "\n    ],\n");
    const RunMode& mode = result.mode;
    out << "    \"run_mode\": {\"splash\": " << (mode.splash ? "true" : "false")
        << ", \"splash_seconds\": " << (mode.splash ? mode.splashSeconds : 0)
        << ", \"splash_until_window\": " << (mode.splash && mode.untilWindow ? "true" : "false")
        << ", \"timeout_is_failure\": " << (mode.splash && mode.untilWindow && mode.timeoutFails ? "true" : "false")
        << ", \"stay_alive\": " << (mode.stayAlive ? "true" : "false")
        << ", \"text\": " << jsonString(describeRunMode(mode, carried.bitmap)) << "}\n";
    out << "  },\n";
  } else {
    out << "  \"child\": null,\n";
  }
  out << "  \"message_boxes\": [";
  for (std::size_t i = 0; i < result.boxes.size(); ++i)
    out << (i ? ", " : "") << "{\"caption\": " << j(result.boxes[i].caption) << ", \"text\": " << j(result.boxes[i].text)
        << "}";
  out << "],\n";
  out << "  \"opened_pages\": " << list(result.urls) << ",\n";
  out << "  \"log_with_added_debug_option\": " << (report.logAddedOption ? "true" : "false") << ",\n";
  out << "  \"debug_log\": " << list(logLines(result.log)) << "\n";
  out << "}\n";
}

bool hasDebugOption(const std::string& commandLine) {
  return commandLine.find("--pvx-debug") != std::string::npos;
}

}  // namespace

std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) {
    line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        backslashes++;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  const std::size_t size = commandLine.size();
  // The program name: up to the closing quote, or up to a blank; backslashes are plain.
  std::string program;
  if (at < size && commandLine[at] == '"') {
    for (++at; at < size && commandLine[at] != '"'; ++at) program += commandLine[at];
    if (at < size) ++at;
  } else {
    for (; at < size && commandLine[at] != ' ' && commandLine[at] != '\t'; ++at) program += commandLine[at];
  }
  arguments.push_back(program);
  for (;;) {
    while (at < size && (commandLine[at] == ' ' || commandLine[at] == '\t')) ++at;
    if (at >= size) break;
    std::string argument;
    bool quoted = false;
    while (at < size && (quoted || (commandLine[at] != ' ' && commandLine[at] != '\t'))) {
      std::size_t backslashes = 0;
      while (at < size && commandLine[at] == '\\') {
        ++backslashes;
        ++at;
      }
      if (at < size && commandLine[at] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          argument += '"';
          ++at;
        } else if (quoted && at + 1 < size && commandLine[at + 1] == '"') {
          argument += '"';  // "" inside quotes: a quote, and the quoted part goes on
          at += 2;
        } else {
          quoted = !quoted;
          ++at;
        }
        continue;
      }
      argument.append(backslashes, '\\');
      if (at < size && (quoted || (commandLine[at] != ' ' && commandLine[at] != '\t'))) argument += commandLine[at++];
    }
    arguments.push_back(argument);
  }
  return arguments;
}

int runPreview(const PreviewOptions& given, std::ostream& out) {
  PreviewOptions options = given;
  if (options.at.empty()) {
    const std::string name = hostStem(options.executable);
    options.at = "C:\\Program Files\\" + name + "\\" + name + ".exe";
  }
  for (char& c : options.at)
    if (c == '/') c = '\\';
  if (!isFullWindowsPath(options.at))
    throw InputError("--at '" + options.at + "' is not a full Windows path of an executable (like C:\\Apps\\App.exe)");
  for (char& c : options.currentDirectory)
    if (c == '/') c = '\\';
  // As the system reports a current directory: a trailing backslash only for a drive's root.
  while (options.currentDirectory.size() > 3 && options.currentDirectory.back() == '\\') options.currentDirectory.pop_back();
  if (!options.currentDirectory.empty() && !isFullWindowsFolder(options.currentDirectory))
    throw InputError("--cwd '" + options.currentDirectory + "' is not a full Windows folder path");
  const Carried carried = readCarried(options.executable);
  Report report;
  report.codePage = carried.codePage;
  report.commandLine = windowsCommandLine(options.at, options.arguments);
  report.result = runLauncher(options, carried, report.commandLine, &report.machine);
  if (!hasDebugOption(report.commandLine)) {
    // The log comes from the same launch with the option that asks for it, put first: the
    // launcher takes it out of the tail together with the blank behind it, so the
    // arguments it logs are the ones of the launch as given.
    std::vector<std::string> arguments = options.arguments;
    arguments.insert(arguments.begin(), "--pvx-debug");
    report.result.log = runLauncher(options, carried, windowsCommandLine(options.at, arguments), nullptr).log;
    report.logAddedOption = true;
  }
  report.options = options;
  if (options.json)
    renderJson(report, carried, out);
  else
    renderText(report, carried, out);
  return report.result.exitCode;
}

}  // namespace pravonix
