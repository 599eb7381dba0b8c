// Code-page conversion over generated tables of the upper 128 bytes of each code page;
// the lower half is ASCII in all of them.
#include "codepage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace pravonix {
namespace {

struct CodePageTable {
  int codePage;
  std::array<char16_t, 128> upper;  // character of byte 0x80 + i, 0 when undefined
};

const CodePageTable kTables[] = {
#include "codepage_tables.inc"
};

// Null for a page without a table; encodeText and decodeText deal with kUtf8CodePage before they
// ask.
const CodePageTable* findTable(int codePage) {
  for (const auto& table : kTables)
    if (table.codePage == codePage) return &table;
  return nullptr;
}

// Reverse map of one code page, built on first use.
const std::map<char32_t, unsigned char>& reverseTable(const CodePageTable& table) {
  // Keyed by page number. Adding a page to a std::map does not move the others, so references
  // handed out earlier stay valid.
  static std::map<int, std::map<char32_t, unsigned char>> cache;
  auto found = cache.find(table.codePage);
  if (found != cache.end()) return found->second;
  std::map<char32_t, unsigned char>& reverse = cache[table.codePage];
  for (int i = 0; i < 128; ++i) {
    char32_t c = table.upper[i];
    // Undefined C1 bytes carry the C1 control of the same value, so such bytes survive
    // a decode and encode.
    if (c == 0 && i < 0x20) c = static_cast<char32_t>(0x80 + i);
    // emplace keeps the first entry, so a character listed twice encodes to its lowest byte.
    // Undefined bytes from 0xA0 up get no entry.
    if (c != 0) reverse.emplace(c, static_cast<unsigned char>(0x80 + i));
  }
  return reverse;
}

// Reads one character of valid UTF-8 at `pos`, advancing it.
char32_t nextUtf8(const std::string& text, std::size_t& pos) {
  unsigned char lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. E2 82
  // AC starts as 2, becomes 0x82, then 0x20AC.
  char32_t c = lead & (0x3F >> extra);
  // The size test stops a sequence cut off at the end of the text from reading past it.
  for (int i = 0; i < extra && pos < text.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  return c;
}

}  // namespace

bool isSupportedCodePage(int codePage) { return findTable(codePage) != nullptr; }

std::vector<int> supportedCodePages() {
  std::vector<int> pages;
  for (const auto& table : kTables) pages.push_back(table.codePage);
  return pages;
}

std::string supportedCodePageList() {
  std::string list;
  for (int page : supportedCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(page);
  return list;
}

EncodedText encodeText(const std::string& utf8, int codePage) {
  EncodedText result;
  // UTF-8 is passed through unchanged and unchecked, with nothing reported as unmappable.
  if (codePage == kUtf8CodePage) {
    result.bytes = utf8;
    return result;
  }
  const CodePageTable* table = findTable(codePage);
  // Without a table there is no reverse map, and each character beyond ASCII turns into '?'.
  const auto* reverse = table ? &reverseTable(*table) : nullptr;
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = nextUtf8(utf8, pos);
    if (c < 0x80) {
      result.bytes.push_back(static_cast<char>(c));
      continue;
    }
    if (reverse) {
      auto found = reverse->find(c);
      if (found != reverse->end()) {
        result.bytes.push_back(static_cast<char>(found->second));
        continue;
      }
    }
    // One '?' per character, not per UTF-8 byte, at each occurrence; unmappable lists the
    // character once, in order of first appearance.
    result.bytes.push_back('?');
    if (std::find(result.unmappable.begin(), result.unmappable.end(), c) == result.unmappable.end())
      result.unmappable.push_back(c);
  }
  return result;
}

// The length of the well-formed UTF-8 sequence at pos (shortest form, no surrogates, at
// most U+10FFFF), or 0.
static std::size_t wellFormedAt(const std::string& text, std::size_t pos, char32_t& c) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  // 80 to BF only continue a sequence, C0 and C1 could only start an overlong form, and F5 and
  // above would exceed U+10FFFF, so none of them may lead.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                                           : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
  if (length == 0 || pos + length > text.size()) return 0;
  c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // Indexed by length. E0 80 80 decodes to 0, below the 0x800 a three-byte form must reach, and is
  // refused as overlong.
  static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
  return length;
}

static std::string decodeUtf8(const std::string& bytes, int& missing) {
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = wellFormedAt(bytes, pos, c);
    if (length == 0) {
      ++missing;
      appendUtf8(out, 0xFFFD);
      // Skips one byte only, so that a valid character right after a broken sequence is kept: E2
      // 82 41 gives two U+FFFD and then "A".
      ++pos;
      continue;
    }
    out.append(bytes, pos, length);
    pos += length;
  }
  return out;
}

std::string decodeText(const std::string& bytes, int codePage, int* undefined) {
  if (codePage == kUtf8CodePage) {
    int missing = 0;
    std::string out = decodeUtf8(bytes, missing);
    if (undefined) *undefined = missing;
    return out;
  }
  const CodePageTable* table = findTable(codePage);
  std::string out;
  int missing = 0;
  for (char byte : bytes) {
    unsigned char b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      out.push_back(byte);
      continue;
    }
    // An unknown page acts like a table with no definitions: bytes below 0xA0 become C1 controls,
    // the rest U+FFFD.
    char32_t c = table ? table->upper[b - 0x80] : 0;
    if (c == 0 && b < 0xA0) {
      // Not counted as undefined, since reverseTable maps the control back to the same byte.
      c = b;
    } else if (c == 0) {
      ++missing;
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  if (undefined) *undefined = missing;
  return out;
}

// Encodes whatever it is given, surrogates included, so callers must replace those first, as
// utf16ToUtf8 does.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u16string utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = nextUtf8(utf8, pos);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
      // DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string utf16ToUtf8(const std::u16string& utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
      // The increment consumes the low surrogate too, so the loop does not meet it again as an
      // unpaired one.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      // Half a pair on its own has no valid UTF-8 form.
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string describeCharacter(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string shown;
  // Control characters are shown by code alone: a tab gives (U+0009), while A gives "A" (U+0041).
  if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
    shown = "\"";
    appendUtf8(shown, c);
    shown += "\" ";
  }
  return shown + "(" + code + ")";
}

}  // namespace pravonix
