// `pravonix show`: the configuration an executable carries, as a file `wrap` accepts
// (TOML) or as JSON.
#pragma once

#include <ostream>
#include <string>

#include "pe_image.h"

namespace pravonix {

enum class ShowFormat { Toml, Json };

// Throws FormatError when the image carries no configuration.
std::string showConfiguration(const PeImage& image, ShowFormat format);

// Returns the exit code: 0 shown, 1 unreadable or not a configured executable.
int runShow(const std::string& path, ShowFormat format, std::ostream& out, std::ostream& err);

// Quoting for TOML and JSON, which the codecs and `preview` use too.
std::string tomlString(const std::string& utf8);
std::string jsonString(const std::string& utf8);
// `text` as TOML comment lines of at most `width` columns; `indent` starts continuation lines.
std::string commentLines(const std::string& text, const std::string& indent = "  ", std::size_t width = 92);

}  // namespace pravonix
