// `pravonix preview`: what a wrapped executable will do on a Windows machine, found by
// running the launcher's own logic over the simulated Windows (simulator/) on this host.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pravonix {

struct PreviewOptions {
  std::string executable;              // host path of the wrapped executable
  std::string at;                      // its Windows path; empty: C:\Program Files\NAME\NAME.exe
  std::vector<std::string> registryFiles;
  std::vector<std::string> environment;      // NAME=VALUE, in the order given
  std::vector<std::string> environmentFiles;
  std::string currentDirectory;        // empty: the executable's folder
  std::vector<std::string> maps;       // WINDOWS=HOST
  bool wow64 = true;
  unsigned long long freeMemoryMb = 8192;
  int systemCodePage = 0;              // what the launcher's 8-bit calls speak; 0: as the manifest asks
  bool json = false;
  std::vector<std::string> arguments;  // the user's arguments after the executable
};

// Prints the preview and returns the launcher's exit code. Throws on input it cannot take
// (an unreadable executable, a registry file with a line it cannot parse, ...).
int runPreview(const PreviewOptions& options, std::ostream& out);

}  // namespace pravonix
