// The version record (RT_VERSION): VS_VERSIONINFO with the fixed file information, one
// string table in US English / Unicode, and the translation entry that points to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "byte_io.h"

namespace pravonix {

struct VersionRecord {
  std::array<std::uint16_t, 4> fileVersion{};
  std::array<std::uint16_t, 4> productVersion{};
  std::vector<std::pair<std::string, std::string>> strings;  // record key, UTF-8 value, in order
};

// Reads the leading "N[.N[.N[.N]]]" of a version text, each N 0..65535; nullopt when the
// text does not begin that way.
std::optional<std::array<std::uint16_t, 4>> parseVersionNumbers(const std::string& text);
std::string formatVersionNumbers(const std::array<std::uint16_t, 4>& numbers);

// Throws FormatError when a block would be longer than its 16-bit length allows.
Bytes buildVersionRecord(const VersionRecord& record);
// Throws FormatError when the record is malformed; only the first string table is read.
VersionRecord parseVersionRecord(ByteView data);

}  // namespace pravonix
