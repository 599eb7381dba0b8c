// Reading and validating a configuration file: every value is checked against what the
// launcher accepts, and every problem is collected before anything is written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "codepage.h"
#include "diagnostics.h"
#include "embedded_jar.h"
#include "image_files.h"
#include "overrides.h"
#include "version_record.h"

namespace pravonix {

// What a configuration file asks the launcher copy to carry.
struct Configuration {
  int codePage = kDefaultCodePage;
  std::map<std::uint16_t, std::string> values;  // ConfigId -> text in the code page, no terminator
  std::optional<Bytes> bitmap;                  // packed DIB
  std::optional<std::vector<IconImage>> icon;
  std::optional<Bytes> manifest;
  std::optional<VersionRecord> version;
  std::optional<JarArchive> embeddedJar;  // application.embed_jar, to append to the output
  int embeddedJarLine = 0;
  std::string embeddedJarOrigin;  // the --set option that named the jar, if one did; then the line is 0
  // Problems that hold only when the output carries no jar: neither the configuration's
  // (application.embed_jar) nor one the input launcher carries already.
  std::vector<Diagnostic> unlessJarCarried;
  std::optional<std::string> architecture;  // executable.architecture: "x86" or "x64", if set
};

struct ConfigResult {
  Configuration config;
  std::vector<Diagnostic> diagnostics;  // in the order of the file's lines
};

// With `unchecked`, breaking the launcher's capacities, forms and ranges gives warnings and
// the value is written anyway; unknown keys, wrong types and unreadable files stay errors.
// `overrides` (wrap --set) replace or add keys of the file before any check.
ConfigResult readConfigurationFile(const std::string& path, bool unchecked, const std::vector<Override>& overrides = {});
// `displayName` names the file in diagnostics; input files are relative to `baseDir`.
ConfigResult readConfigurationText(const std::string& text, const std::string& displayName,
                                   const std::string& baseDir, bool unchecked,
                                   const std::vector<Override>& overrides = {});

}  // namespace pravonix
