// The wrap command: validate everything first, then build the new image in memory and
// write it in one step, so that a failure never leaves a partial output behind.
#include "wrap.h"

#include <filesystem>
#include <functional>

#include "codepage.h"
#include "config_schema.h"
#include "image_files.h"
#include "embedded_jar.h"
#include "file_io.h"
#include "resource_tree.h"
#include "version_record.h"

namespace pravonix {

static Bytes bytesOfText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The launcher's own manifest (the first of RT_MANIFEST 1), if it has one.
static std::optional<Bytes> ownManifest(const ResourceTree& tree) {
  const ResourceData* manifest = firstLanguage(tree, kRtManifest, 1);
  if (!manifest) return std::nullopt;
  return manifest->bytes;
}

// The manifest to carry, or nullopt to keep the launcher's as it is. UTF-8 texts need the
// activeCodePage setting, merged into the user's manifest (which keeps an activeCodePage it
// sets: the reader has checked it) or the launcher's own; 8-bit texts must not run under a
// UTF-8 code page, which an executable wrapped before may have asked for.
static std::optional<Bytes> manifestFor(const ResourceTree& tree, const Configuration& config) {
  const bool utf8 = config.codePage == kUtf8CodePage;
  if (config.manifest) {
    if (utf8 && !manifestActiveCodePage(*config.manifest)) return withUtf8ActiveCodePage(*config.manifest);
    return config.manifest;
  }
  std::optional<Bytes> own = ownManifest(tree);
  if (utf8)
    return withUtf8ActiveCodePage(own ? *own : bytesOfText("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                                            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                                                            "manifestVersion=\"1.0\">\n</assembly>\n"));
  if (own && manifestActiveCodePage(*own)) return withoutActiveCodePage(*own);
  return std::nullopt;
}

namespace {

constexpr std::uint16_t kJvmOptionsId = 12, kJarPathId = 14, kMainClassId = 15, kClassPathId = 16,
                        kJarIsExecutableId = 17;
constexpr std::size_t kMainClassCapacity = 128;

// The JVM options that stand for the manifest attributes only `java -jar` reads, for the
// class-path form that runs a carried jar; the attributes that have no option are warned of.
std::vector<std::string> jarOnlyOptions(const std::string& manifest, const std::string& label,
                                        const std::function<void(const std::string&, bool)>& report) {
  std::vector<std::string> options;
  for (const auto& [attribute, option] : {std::pair<const char*, const char*>{"Add-Opens", "--add-opens"},
                                          std::pair<const char*, const char*>{"Add-Exports", "--add-exports"}}) {
    const std::optional<std::string> value = manifestAttribute(manifest, attribute);
    if (!value) continue;
    std::size_t at = 0;
    while ((at = value->find_first_not_of(" \t", at)) != std::string::npos) {
      const std::size_t end = std::min(value->find_first_of(" \t", at), value->size());
      const std::string pair = value->substr(at, end - at);
      at = end;
      const std::size_t slash = pair.find('/');
      // A module and a package, as Java takes them; "%" and '"' would change the command line.
      if (slash == 0 || slash == std::string::npos || slash + 1 == pair.size() ||
          pair.find_first_of("/\"%=", slash + 1) != std::string::npos || pair.find_first_of("\"%=") < slash)
        report(label + ": the manifest's " + attribute + " entry \"" + wellFormedUtf8(pair) +
                   "\" is not a module/package pair", true);
      else
        options.push_back(std::string(option) + " " + pair + "=ALL-UNNAMED");
    }
  }
  if (const std::optional<std::string> access = manifestAttribute(manifest, "Enable-Native-Access")) {
    if (*access == "ALL-UNNAMED") options.push_back("--enable-native-access=ALL-UNNAMED");
    else report(label + ": the manifest's Enable-Native-Access is \"" + wellFormedUtf8(*access) +
                    "\"; Java takes only ALL-UNNAMED there", true);
  }
  if (const std::optional<std::string> agent = manifestAttribute(manifest, "Launcher-Agent-Class"))
    report(label + ": the manifest's Launcher-Agent-Class " + wellFormedUtf8(*agent) + " is not started: only "
           "`java -jar` starts it, and the executable runs its jar by the class path", false);
  if (const std::optional<std::string> splash = manifestAttribute(manifest, "SplashScreen-Image"))
    report(label + ": the manifest's SplashScreen-Image " + wellFormedUtf8(*splash) + " is not shown: only "
           "`java -jar` shows it (the launcher's own is splash.bitmap)", false);
  return options;
}

// The PE checksum covers the whole file, so it is computed again once the jar is appended.
void updateChecksum(Bytes& file) {
  const ByteView view(file, "output");
  const std::size_t at = std::size_t{view.u32(0x3C)} + 4 + 20 + 64;
  put32(file, at, peChecksum(file, at));
}

}  // namespace

// The options go in front of application.jvm_options, except those it holds already (as a
// file that `show` printed does).
static void addJarOnlyOptions(Configuration& config, const std::string& manifest, const std::string& label,
                              const std::string& file, bool unchecked, std::vector<Diagnostic>& diagnostics) {
  const std::string key = "application.embed_jar";
  const auto report = [&](const std::string& problem, bool isError) {
    diagnostics.push_back({file, config.embeddedJarLine, key, problem, "", isError});
  };
  std::string added;
  const bool hadOptions = config.values.count(kJvmOptionsId) != 0;
  std::string& options = config.values[kJvmOptionsId];
  for (const std::string& option : jarOnlyOptions(manifest, label, report)) {
    EncodedText encoded = encodeText(option, config.codePage);
    if (!encoded.unmappable.empty()) {
      report(label + ": the manifest's option " + option + " holds " + describeCharacter(encoded.unmappable[0]) +
                 ", which code page " + std::to_string(config.codePage) + " cannot carry",
             !unchecked);
      continue;
    }
    if ((" " + options + " ").find(" " + encoded.bytes + " ") == std::string::npos &&
        (" " + added).find(" " + encoded.bytes + " ") == std::string::npos)
      added += encoded.bytes + " ";
  }
  if (added.empty()) {
    if (!hadOptions) config.values.erase(kJvmOptionsId);
    return;
  }
  options = options.empty() ? added.substr(0, added.size() - 1) : added + options;
  const std::optional<AcceptedLength> limit = acceptedLength(*keyForId(kJvmOptionsId));
  if (limit && options.size() > limit->characters)
    report(label + ": with the options its manifest asks for, application.jvm_options is " +
               std::to_string(options.size()) + " characters long (at most " + std::to_string(limit->characters) + ")",
           !unchecked);
}

void applyEmbeddedJar(Configuration& config, const JarArchive& jar, const std::string& file, bool unchecked,
                      std::vector<Diagnostic>& diagnostics) {
  const int line = config.embeddedJarLine;
  const std::string key = "application.embed_jar";
  const auto report = [&](const std::string& problem, const std::string& allowed, bool isCheck) {
    diagnostics.push_back({file, line, key, problem, allowed, !(isCheck && unchecked)});
  };
  auto& values = config.values;
  if (values.count(kJarIsExecutableId) && values[kJarIsExecutableId] != "true")
    report("application.jar_is_executable is false, but the executable carries " + jar.label,
           "leave jar_is_executable out or true; to drop a carried jar, wrap the launcher itself", false);
  values[kJarIsExecutableId] = "true";
  if (values.count(kJarPathId))
    diagnostics.push_back({file, line, key, "application.jar is not used: the executable itself is the jar", "", false});
  if (!values.count(kClassPathId)) values[kClassPathId] = "";  // the class-path form needs one, even empty

  std::optional<std::string> manifest;
  std::string manifestProblem;
  try {
    manifest = readManifest(jar);
  } catch (const FormatError& error) {
    manifestProblem = error.what();
  }
  if (manifest) addJarOnlyOptions(config, *manifest, jar.label, file, unchecked, diagnostics);
  if (values.count(kMainClassId)) return;
  if (!manifestProblem.empty()) {
    report(manifestProblem, "a manifest that names the Main-Class, or application.main_class", false);
    return;
  }
  const std::optional<std::string> mainClass = manifest ? manifestAttribute(*manifest, "Main-Class") : std::nullopt;
  if (!mainClass || mainClass->empty()) {
    report(jar.label + " names no Main-Class in META-INF/MANIFEST.MF", "set application.main_class", false);
    return;
  }
  if (wellFormedUtf8(*mainClass) != *mainClass) {
    report(jar.label + ": the manifest's Main-Class \"" + wellFormedUtf8(*mainClass) + "\" is not UTF-8 text",
           "set application.main_class", false);
    return;
  }
  if (mainClass->find_first_of(" \t\"") != std::string::npos)
    report(jar.label + ": the manifest's Main-Class \"" + *mainClass + "\" is not a class name", "a name such as com.example.Main",
           false);
  EncodedText encoded = encodeText(*mainClass, config.codePage);
  if (!encoded.unmappable.empty())
    report(jar.label + ": the manifest's Main-Class holds " + describeCharacter(encoded.unmappable[0]) +
               ", which code page " + std::to_string(config.codePage) + " cannot carry",
           "set application.main_class, or see executable.code_page", true);
  if (encoded.bytes.size() >= kMainClassCapacity)
    report(jar.label + ": the manifest's Main-Class is " + std::to_string(encoded.bytes.size()) + " characters long",
           "at most " + std::to_string(kMainClassCapacity - 1) + ", the launcher's buffer", true);
  values[kMainClassId] = std::move(encoded.bytes);
}

// The launcher is a Windows GUI program for x86 or x64: a DLL or a console program given
// as --launcher would be written with a configuration nothing reads. Its PE machine says
// which build it is; a configuration that names an architecture must get that build.
void checkLauncherKind(const PeImage& launcher, const std::optional<std::string>& architecture) {
  const bool known = (launcher.machine() == kMachineI386 && !launcher.isPe32Plus()) ||
                     (launcher.machine() == kMachineAmd64 && launcher.isPe32Plus());
  if (!known)
    throw FormatError(launcher.label() + ": a program for " + architectureName(launcher.machine()) +
                      (launcher.isPe32Plus() ? " (PE32+)" : " (PE32)") +
                      ", not an x86 or x64 launcher; --launcher takes pravonix-launcher.exe or pravonix-launcher-x64.exe");
  const std::string built = architectureName(launcher.machine());
  if (architecture && *architecture != built)
    throw FormatError(launcher.label() + ": an " + built + " launcher, but executable.architecture is \"" +
                      *architecture + "\"; give --launcher " + launcherFileName(*architecture) +
                      ", or leave --launcher out");
  if (launcher.isDll())
    throw FormatError(launcher.label() + ": a DLL, not a program; --launcher takes the Pravonix launcher "
                                         "(pravonix-launcher.exe)");
  // A console program is taken when an earlier wrap made it one (executable.console).
  const bool wrappedConsole = launcher.subsystem() == 3 &&
                              findResource(readResources(launcher), kRtRcData, kConsoleModeId, kConfigLanguage);
  if (launcher.subsystem() != 2 && !wrappedConsole)
    throw FormatError(launcher.label() + ": not a Windows GUI program (subsystem " +
                      std::to_string(launcher.subsystem()) +
                      (launcher.subsystem() == 3 ? ", a console program" : "") +
                      "); --launcher takes the Pravonix launcher (pravonix-launcher.exe)");
}

Bytes wrapImage(const PeImage& input, const Configuration& config, std::vector<std::string>& notes) {
  // A jar the input carries already is taken off and appended again behind the new
  // resources (or replaced by the configuration's), its offsets made to fit its new place.
  // A damaged one cannot be read, but it can still be replaced by the jar the configuration
  // names: everything after the last section goes then.
  std::optional<EmbeddedJar> carried;
  std::optional<std::uint64_t> cut;
  try {
    carried = findEmbeddedJar(input);
    if (carried) cut = carried->start;
    for (const std::string& conflict : javaReadingConflicts(input, carried)) notes.push_back(input.label() + ": " + conflict);
  } catch (const FormatError& error) {
    if (!config.embeddedJar) throw;
    notes.push_back(std::string(error.what()) + "; " + config.embeddedJar->label + " replaces it");
  }
  if (config.embeddedJar && !cut) cut = carriedJarPlace(input);
  std::optional<PeImage> withoutJar;
  if (cut) withoutJar.emplace(Bytes(input.file().begin(), input.file().begin() + *cut), input.label());
  const PeImage& launcher = withoutJar ? *withoutJar : input;
  const JarArchive* jar = config.embeddedJar ? &*config.embeddedJar : carried ? &carried->archive : nullptr;

  ResourceTree tree = readResources(launcher);
  const bool wrappedAsConsole = findResource(tree, kRtRcData, kConsoleModeId, kConfigLanguage) != nullptr;
  // A wrapped executable's old configuration goes entirely, whatever languages it used.
  for (const KeySpec& def : allKeys())
    if (def.id != 0) removeName(tree, kRtRcData, def.id);
  removeName(tree, kRtBitmap, 1);

  for (const auto& [id, text] : config.values) {
    ResourceData data;
    data.bytes.assign(text.begin(), text.end());
    data.bytes.push_back(0);
    data.codePage = static_cast<std::uint32_t>(config.codePage);  // lets `show` decode the texts
    putResource(tree, kRtRcData, id, kConfigLanguage, std::move(data));
  }
  if (config.bitmap) putResource(tree, kRtBitmap, 1, kDefaultLanguage, {*config.bitmap, 0});
  if (config.icon) {
    removeType(tree, kRtGroupIcon);
    removeType(tree, kRtIcon);
    for (std::size_t i = 0; i < config.icon->size(); ++i)
      putResource(tree, kRtIcon, static_cast<std::uint16_t>(i + 1), kDefaultLanguage, {(*config.icon)[i].data, 0});
    putResource(tree, kRtGroupIcon, 1, kDefaultLanguage, {buildIconGroup(*config.icon, 1), 0});
  }
  if (config.version) {
    removeType(tree, kRtVersion);
    putResource(tree, kRtVersion, 1, kDefaultLanguage, {buildVersionRecord(*config.version), 0});
  }
  if (std::optional<Bytes> manifest = manifestFor(tree, config)) {
    removeType(tree, kRtManifest);
    putResource(tree, kRtManifest, 1, kDefaultLanguage, {*manifest, 0});
  }
  Bytes image = launcher.withResourceSection([&](std::uint32_t rva) { return buildResourceSection(tree, rva); }, notes);
  // executable.console makes a console program (the flag read as the launcher reads it).
  // An executable that an earlier wrap made one becomes a GUI program again without it;
  // any other launcher keeps its subsystem.
  const auto console = config.values.find(kConsoleModeId);
  if (console != config.values.end() && console->second == "true")
    setSubsystem(image, launcher, kSubsystemWindowsConsole);
  else if (wrappedAsConsole)
    setSubsystem(image, launcher, kSubsystemWindowsGui);
  if (jar) {
    appendBytes(image, placeJar(*jar, image.size(), notes));
    updateChecksum(image);
    // What Java reads of the result, now and once signed, must be the jar placed.
    const PeImage written(image, jar->label + " in the output");
    const std::vector<std::string> conflicts = javaReadingConflicts(written, findEmbeddedJar(written));
    if (!conflicts.empty()) throw FormatError(written.label() + ": " + conflicts.front());
  }
  return image;
}

std::string launcherFileName(const std::string& architecture) {
  return architecture == "x64" ? "pravonix-launcher-x64.exe" : "pravonix-launcher.exe";
}

std::vector<std::string> defaultLauncherCandidates(const std::string& toolPath, const std::string& architecture) {
  const std::filesystem::path folder = std::filesystem::path(toolPath).parent_path();
  const std::string name = launcherFileName(architecture);
  return {(folder / name).string(), (folder.parent_path() / name).string(),
          (folder.parent_path() / "share" / "pravonix" / name).string()};
}

std::string defaultOutputPath(const std::string& configPath) {
  return std::filesystem::path(configPath).replace_extension(".exe").string();
}

int runWrap(const WrapOptions& options, const std::string& toolPath, std::ostream& out, std::ostream& err) {
  ConfigResult result = readConfigurationFile(options.config, options.unchecked, options.overrides);
  bool failed = hasErrors(result.diagnostics);
  for (const Diagnostic& diagnostic : result.diagnostics) err << diagnostic.format() << "\n";

  std::string launcherPath = options.launcher;
  if (launcherPath.empty()) {
    const std::vector<std::string> candidates =
        defaultLauncherCandidates(toolPath, result.config.architecture.value_or("x86"));
    std::error_code ignored;
    for (const std::string& candidate : candidates) {
      if (std::filesystem::is_regular_file(candidate, ignored)) {
        launcherPath = candidate;
        break;
      }
    }
    if (launcherPath.empty()) {
      err << "pravonix: no launcher found: looked for " << candidates[0] << ", " << candidates[1] << " and "
          << candidates[2] << " (name one with --launcher)\n";
      failed = true;
    }
  }
  std::optional<PeImage> launcher;
  if (!launcherPath.empty()) {
    try {
      launcher.emplace(readFileBytes(launcherPath), launcherPath);
      checkLauncherKind(*launcher, result.config.architecture);
    } catch (const FormatError& error) {
      err << "pravonix: " << error.what() << "\n";
      failed = true;
    } catch (const std::exception& error) {
      err << "pravonix: cannot read the launcher " << launcherPath << ": " << error.what() << "\n";
      failed = true;
    }
  }
  bool keptJar = false, carriedUnreadable = false;
  if (launcher) {
    try {
      std::vector<Diagnostic> jarDiagnostics;
      std::optional<EmbeddedJar> carried;
      if (!result.config.embeddedJar) carried = findEmbeddedJar(*launcher);
      keptJar = carried.has_value();
      const JarArchive* jar = result.config.embeddedJar ? &*result.config.embeddedJar : carried ? &carried->archive : nullptr;
      if (jar) applyEmbeddedJar(result.config, *jar,
                                result.config.embeddedJarOrigin.empty() ? options.config : result.config.embeddedJarOrigin,
                                options.unchecked, jarDiagnostics);
      for (const Diagnostic& diagnostic : jarDiagnostics) err << diagnostic.format() << "\n";
      failed = failed || hasErrors(jarDiagnostics);
    } catch (const FormatError& error) {
      err << "pravonix: " << error.what() << " (wrap the launcher itself, or name a jar with application.embed_jar)\n";
      failed = carriedUnreadable = true;
    }
  }
  if (launcher && !result.config.embeddedJar && !keptJar && !carriedUnreadable) {
    for (const Diagnostic& diagnostic : result.config.unlessJarCarried) err << diagnostic.format() << "\n";
    failed = failed || hasErrors(result.config.unlessJarCarried);
  }
  if (failed) {
    err << "pravonix: nothing was written\n";
    return 1;
  }

  const std::string output = options.output.empty() ? defaultOutputPath(options.config) : options.output;
  try {
    std::vector<std::string> notes;
    const Bytes image = wrapImage(*launcher, result.config, notes);
    for (const std::string& note : notes) err << "pravonix: warning: " << note << "\n";
    writeFileAtomically(output, image, true);
  } catch (const std::exception& error) {
    err << "pravonix: " << error.what() << "\npravonix: nothing was written\n";
    return 1;
  }
  const Configuration& c = result.config;
  out << "wrote " << output << ": " << c.values.size() << " configuration values"
      << (c.bitmap ? ", splash bitmap" : "") << (c.icon ? ", icon" : "") << (c.version ? ", version record" : "")
      << (c.manifest ? ", manifest" : "")
      << (c.embeddedJar ? ", embedded jar " + c.embeddedJar->label : keptJar ? ", the embedded jar it carried" : "")
      << "\n";
  return 0;
}

}  // namespace pravonix
