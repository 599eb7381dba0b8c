// `pravonix init`: a commented starter configuration that explains every key.
#pragma once

#include <ostream>
#include <string>

namespace pravonix {

std::string starterConfiguration();

// Writes to `path`, or to `out` when `path` is empty; never replaces an existing file.
int runInit(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace pravonix
