// The wrap command: validate everything first, then build the new image in memory and
// write it in one step, so that a failure never leaves a partial output behind.
#include "wrap.h"

#include <filesystem>

#include "config_schema.h"
#include "file_io.h"
#include "resource_tree.h"
#include "version_record.h"

namespace pravonix {

// The launcher is a Windows GUI program: a DLL or a console program given as --launcher
// would be written with a configuration nothing reads.
void checkLauncherKind(const PeImage& launcher) {
  if (launcher.isDll())
    throw FormatError(launcher.label() + ": a DLL, not a program; --launcher takes the Pravonix launcher "
                                         "(pravonix-launcher.exe)");
  if (launcher.subsystem() != 2)
    throw FormatError(launcher.label() + ": not a Windows GUI program (subsystem " +
                      std::to_string(launcher.subsystem()) +
                      (launcher.subsystem() == 3 ? ", a console program" : "") +
                      "); --launcher takes the Pravonix launcher (pravonix-launcher.exe)");
}

Bytes wrapImage(const PeImage& launcher, const Configuration& config, std::vector<std::string>& notes) {
  ResourceTree tree = readResources(launcher);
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
  if (config.manifest) {
    removeType(tree, kRtManifest);
    putResource(tree, kRtManifest, 1, kDefaultLanguage, {*config.manifest, 0});
  }
  return launcher.withResourceSection([&](std::uint32_t rva) { return buildResourceSection(tree, rva); }, notes);
}

std::vector<std::string> defaultLauncherCandidates(const std::string& toolPath) {
  const std::filesystem::path folder = std::filesystem::path(toolPath).parent_path();
  const char* name = "pravonix-launcher.exe";
  return {(folder / name).string(), (folder.parent_path() / name).string(),
          (folder.parent_path() / "share" / "pravonix" / name).string()};
}

std::string defaultOutputPath(const std::string& configPath) {
  return std::filesystem::path(configPath).replace_extension(".exe").string();
}

int runWrap(const WrapOptions& options, const std::string& toolPath, std::ostream& out, std::ostream& err) {
  ConfigResult result = readConfigurationFile(options.config, options.unchecked);
  bool failed = hasErrors(result.diagnostics);
  for (const Diagnostic& diagnostic : result.diagnostics) err << diagnostic.format() << "\n";

  std::string launcherPath = options.launcher;
  if (launcherPath.empty()) {
    const std::vector<std::string> candidates = defaultLauncherCandidates(toolPath);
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
      checkLauncherKind(*launcher);
    } catch (const FormatError& error) {
      err << "pravonix: " << error.what() << "\n";
      failed = true;
    } catch (const std::exception& error) {
      err << "pravonix: cannot read the launcher " << launcherPath << ": " << error.what() << "\n";
      failed = true;
    }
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
      << (c.manifest ? ", manifest" : "") << "\n";
  return 0;
}

}  // namespace pravonix
