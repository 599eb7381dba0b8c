// What the TOML text must be before toml++ reads it: toml++ 3.3 reaches undefined behaviour
// (an unreachable branch of its whitespace table) on many characters beyond ASCII met where
// a key or a value belongs, so such text is refused before it is parsed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pravonix {

// The byte offset of the first character beyond ASCII that stands outside every string and
// comment of `text`, where TOML allows none; nothing when there is none. Any such character
// makes the text no TOML, so refusing it loses nothing.
std::optional<std::size_t> bareNonAscii(const std::string& text);

// The 1-based line of a byte offset.
int lineAt(const std::string& text, std::size_t offset);

}  // namespace pravonix
