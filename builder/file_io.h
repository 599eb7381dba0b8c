// Files: reading whole files, writing an output so that it is either complete or absent,
// and finding the tool's own location.
#pragma once

#include <string>

#include "byte_io.h"

namespace pravonix {

// Throws std::runtime_error with the system's reason.
Bytes readFileBytes(const std::string& path);
// Writes to a temporary file in the same folder and renames it over `path`; on failure the
// temporary file is removed and std::runtime_error is thrown. `executable` sets the x bits.
void writeFileAtomically(const std::string& path, const std::string& data, bool executable);
void writeFileAtomically(const std::string& path, const Bytes& data, bool executable);
// Creates `path` with `data`; fails when it exists already.
void writeNewFile(const std::string& path, const std::string& data);
// The tool's own executable, from the system or else from argv[0].
std::string toolPath(const char* argv0);

}  // namespace pravonix
