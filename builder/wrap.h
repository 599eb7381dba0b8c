// `pravonix wrap`: a copy of the launcher that carries a configuration as resources.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "config_file.h"
#include "pe_image.h"

namespace pravonix {

struct WrapOptions {
  std::string config;
  std::string output;    // empty: the configuration's name with ".exe"
  std::string launcher;  // empty: the default launcher beside the tool
  bool unchecked = false;
  std::vector<Override> overrides;  // --set KEY=VALUE, in the order given
};

// The launcher image with its old configuration replaced by `config`; `notes` receives
// warnings about changes beyond the resources (a dropped signature, moved appended data).
// The jar the launcher carries, or the configuration's instead, is appended at the end.
Bytes wrapImage(const PeImage& launcher, const Configuration& config, std::vector<std::string>& notes);

// The values an embedded jar implies (JarIsExecutable, an empty ClassPath unless one is set,
// MainClass from the manifest unless set), with their problems; `file` names the configuration.
void applyEmbeddedJar(Configuration& config, const JarArchive& jar, const std::string& file, bool unchecked,
                      std::vector<Diagnostic>& diagnostics);

// Where the default launcher of an architecture ("x86" or "x64") is looked for, in order,
// for a tool at `toolPath`.
std::vector<std::string> defaultLauncherCandidates(const std::string& toolPath, const std::string& architecture);
// The file name of that launcher: pravonix-launcher.exe or pravonix-launcher-x64.exe.
std::string launcherFileName(const std::string& architecture);
std::string defaultOutputPath(const std::string& configPath);

// Returns the exit code: 0 written, 1 invalid input (nothing written).
int runWrap(const WrapOptions& options, const std::string& toolPath, std::ostream& out, std::ostream& err);

}  // namespace pravonix
