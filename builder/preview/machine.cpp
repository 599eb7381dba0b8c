// Setting up the simulated Windows for `pravonix preview` (simulator/) from the executable
// and the options, and running the launcher's entry point over it.
#include "preview/machine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "config_schema.h"
#include "file_io.h"
#include "pe_image.h"
#include "resource_tree.h"

#include "launch/launch.h"
#include "launch/state.h"
#include "config/config.h"
#include "simulator/loaders.h"

namespace pravonix::preview {

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string windowsFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return "";
  return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

namespace {

std::string hostFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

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
  if (const NameMap* rcdata = findType(tree, kRtRcData)) {
    for (const auto& [name, languages] : *rcdata) {
      if (name.named || languages.empty()) continue;
      // The launcher asks for 0x0400. Without it, this takes the lowest language stored:
      // the neutral 0x0000 where there is one, which is the system's first fallback too
      // (`show` notes the rest of the system's order).
      auto chosen = languages.find(kConfigLanguage);
      const ResourceData& data = chosen != languages.end() ? chosen->second : languages.begin()->second;
      carried.values.emplace_back(name.id, data.bytes);
      configured = configured || keyForId(name.id) != nullptr;
      const int codePage = static_cast<int>(data.codePage);
      if (isSupportedCodePage(codePage) || codePage == kUtf8CodePage) carried.codePage = codePage;
    }
  }
  if (!configured)
    throw InputError(path + ": carries no Pravonix configuration (is it a wrapped launcher?)");
  if (const ResourceData* bitmap = firstLanguage(tree, kRtBitmap, 1))
    carried.bitmap = describeBitmap(ByteView(bitmap->bytes, path + ": splash bitmap"));
  if (const ResourceData* manifest = firstLanguage(tree, kRtManifest, 1)) {
    std::string setting = manifestActiveCodePage(manifest->bytes).value_or("");
    for (char& c : setting) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    carried.manifestAsksUtf8 = setting == "utf-8";
  }
  return carried;
}

int processCodePage(const PreviewOptions& options, const Carried& carried) {
  if (options.systemCodePage) return options.systemCodePage;
  if (carried.manifestAsksUtf8) return kUtf8CodePage;
  return carried.codePage == kUtf8CodePage ? kDefaultCodePage : carried.codePage;
}

namespace {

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

// The name a file or folder the user named has in the simulated file system: as the 8-bit
// calls spell it where the code page holds all its characters; otherwise its UTF-8 form,
// which the '?' of the launcher's spelling never matches, as on Windows.
std::string storedName(const std::string& text, int codePage) {
  if (!isUtf8(text)) return text;
  EncodedText encoded = encodeText(text, codePage);
  return encoded.unmappable.empty() ? encoded.bytes : text;
}

std::pair<std::string, std::string> splitAssignment(const std::string& text, const std::string& what) {
  const std::size_t equals = text.find('=', 1);
  if (equals == std::string::npos) throw InputError(what + " '" + text + "' is not NAME=VALUE");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

}  // namespace

std::string systemText(const std::string& text, int codePage) {
  return isUtf8(text) ? encodeText(text, codePage).bytes : text;
}

namespace {

Machine prepareMachine(const PreviewOptions& options, const Carried& carried, const std::string& commandLine) {
  const int codePage = processCodePage(options, carried);
  Machine machine;
  const std::string at = systemText(options.at, codePage);
  machine.cwd = systemText(options.currentDirectory.empty() ? windowsFolderOf(options.at) : options.currentDirectory,
                           codePage);
  fake::reset();
  resetLaunchState();
  // The fake's own start state knows a C:\App and a C:\Start; this machine has neither.
  fake::removeEntry("C:\\App");
  fake::removeEntry("C:\\Start");
  simulator::setWindowsSystemTexts();
  fake::setAnsiCodePage(static_cast<unsigned>(codePage));
  // The 64-bit launcher runs on 64-bit Windows only, and never under WOW64.
  if (carried.launcher64 && !options.wow64)
    throw InputError(options.executable + " is the 64-bit launcher, which does not run on 32-bit Windows "
                     "(--no-wow64)");
  fake::setWow64(options.wow64 && !carried.launcher64);
  fake::setProcess64Bit(carried.launcher64);
  // The machine the in-process form compares the runtime's library with.
  fake::setOwnMachine(carried.launcher64 ? MachineX64 : MachineX86);
  fake::setAvailableMemory(options.freeMemoryMb << 20);
  fake::setModulePath(at);
  for (const auto& [id, bytes] : carried.values)
    fake::setResource(ResourceTypeData, id, std::string(bytes.begin(), bytes.end()));
  if (carried.bitmap) fake::setSplashBitmap(carried.bitmap->width, std::abs(carried.bitmap->height));
  const std::string storedAt = storedName(options.at, codePage);
  simulator::mapHostFolder(windowsFolderOf(storedAt), hostFolderOf(options.executable));
  // The executable itself under the name --at gives it, whatever its name on the host.
  simulator::mapHostFile(storedAt, options.executable);
  for (const std::string& map : options.maps) {
    const auto [windows, host] = splitAssignment(map, "--map");
    simulator::mapHostFolder(storedName(windows, codePage), host);
  }
  fake::addFolder(machine.cwd);
  fake::setCurrentDir(machine.cwd);
  simulator::Variables variables = simulator::plainEnvironment(options.wow64, carried.launcher64);
  for (const std::string& file : options.environmentFiles)
    for (const auto& item : simulator::readEnvironmentFile(file)) variables.push_back(item);
  for (const std::string& item : options.environment) variables.push_back(splitAssignment(item, "--env"));
  for (auto& [name, value] : variables) {
    name = systemText(name, codePage);
    value = systemText(value, codePage);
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
  // A user's profile folders exist on every Windows machine (the start-up cache's default
  // folder lies below the local one; the debug log goes to TEMP where the executable's
  // folder takes no file).
  for (const char* profile : {"APPDATA", "LOCALAPPDATA", "TEMP"}) {
    const auto found = machine.variables.find(profile);
    if (found != machine.variables.end() && found->second.second.size() >= 3 && found->second.second[1] == ':')
      fake::addFolder(found->second.second);
  }
  const simulator::Narrowing narrow = [codePage](const std::u16string& text) {
    return encodeText(utf16ToUtf8(text), codePage).bytes;
  };
  for (const std::string& file : options.registryFiles) simulator::loadRegistryFile(file, options.wow64, narrow);
  fake::setCommandLine(commandLine);
  // The application ends with exit code 0 at the first tick of the launcher's wait loop.
  fake::setChildExit(0, 1);
  return machine;
}

CacheReport startupCacheOf(const CachePlan& plan) {
  CacheReport cache;
  cache.configured = readConfigBool(::StartupCache) != 0;
  cache.step = plan.step == CacheUse ? "use" : plan.step == CacheMake ? "make" : "off";
  cache.mechanism = plan.mechanism == CacheAotCache      ? "AOT cache"
                    : plan.mechanism == CacheDynamicArchive ? "dynamic archive"
                                                            : "none";
  cache.version = plan.version;
  if (plan.step != CacheOff) {
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", plan.key);
    cache.key = key;
  }
  cache.folder = plan.folder;
  cache.file = plan.file;
  cache.work = plan.work;
  cache.configuration = plan.configuration;
  cache.errorFile = plan.errorFile;
  cache.options = plan.options[0] == ' ' ? plan.options + 1 : plan.options;
  return cache;
}

// The call of the runtime's launcher library, as the stand-in records it.
InProcessCall* recordedCall = nullptr;

void previewCmdToArgs(char* commandLine) {
  if (recordedCall) recordedCall->commandLine = commandLine;
}

int previewLaunch(int argc, char** argv, int, const char**, int, const char**, const char*, const char*,
                  const char*, const char*, unsigned char, unsigned char, unsigned char javaw, int) {
  if (!recordedCall) return 0;
  recordedCall->arguments.assign(argv, argv + argc);
  recordedCall->javaw = javaw != 0;
  recordedCall->process.commandLine = recordedCall->commandLine;
  recordedCall->process.currentDir = fake::currentDir();
  recordedCall->process.environment = fake::environment();
  recordedCall->process.creationFlags = 0;
  // The application ends with exit code 0, as the simulated child does.
  return 0;
}

}  // namespace

Result runLauncher(const PreviewOptions& options, const Carried& carried, const std::string& commandLine,
                   Machine* machineOut) {
  Machine machine = prepareMachine(options, carried, commandLine);
  const std::string folder = windowsFolderOf(systemText(options.at, processCodePage(options, carried)));
  const std::string logPath = (folder.back() == '\\' ? folder : folder + "\\") + "pravonix.log";
  const std::string logBefore = fake::fileContent(logPath);
  Result result;
  fake::atTick(1, [&result] {
    result.mode.entered = true;
    const RunModeSummary mode = runModeSummary();
    result.mode.splash = mode.splash != 0;
    result.mode.splashSeconds = mode.splashSeconds;
    result.mode.untilWindow = mode.untilWindow != 0;
    result.mode.timeoutFails = mode.timeoutFails != 0;
    result.mode.stayAlive = mode.stayAlive != 0;
  });
  // A runtime's files are there, but none of their code runs: any library the launcher
  // loads is the stand-in, with the two entries of a runtime's jli.dll.
  fake::setAnyFileLibrary({{"JLI_Launch", reinterpret_cast<LibraryEntry>(&previewLaunch)},
                           {"JLI_CmdToArgs", reinterpret_cast<LibraryEntry>(&previewCmdToArgs)}});
  InProcessCall call;
  recordedCall = &call;
  // As the launcher's process entry calls it.
  result.exitCode = launcherMain(ownModule(), commandLineTail(processCommandLine()), startupShowCommand());
  recordedCall = nullptr;
  result.inProcessConfigured = readConfigBool(::RuntimeInProcess) != 0;
  if (state.inProcess.running && !call.arguments.empty()) {
    call.library = state.inProcess.decision.library;
    result.inProcess = call;
  }
  if (!result.mode.entered) result.mode.stayAlive = runModeSummary().stayAlive != 0;
  result.cache = startupCacheOf(state.mode.cachePlan);
  result.children = fake::children();
  result.boxes = fake::messageBoxes();
  result.urls = fake::openedUrls();
  const std::string logAfter = fake::fileContent(logPath);
  result.log = logAfter.compare(0, logBefore.size(), logBefore) == 0 ? logAfter.substr(logBefore.size()) : logAfter;
  if (machineOut) *machineOut = machine;
  return result;
}

}  // namespace pravonix::preview
