// Building and reading VS_VERSIONINFO blocks. Every block is: length, value length, type
// (1 for text), a NUL-terminated UTF-16 key, padding to 4, the value, padding, children.
#include "version_record.h"

#include <algorithm>
#include <cstdio>

#include "codepage.h"

namespace pravonix {
namespace {

// Turns a VersionRecord into the nested blocks of a Windows version resource and back. When
// building, block() wraps finished child blocks, so the tree grows from the strings outward to the
// root. When reading, readBlock() opens one level per call, and parseVersionRecord() walks root,
// string information, table and strings with it. Both directions align to 4 bytes from the start
// of the current block, and both must agree on the fixed field offsets. Text is UTF-8 outside the
// blocks and UTF-16 inside them.
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr char kStringTableKey[] = "040904B0";  // US English, Unicode
constexpr std::uint32_t kTranslation = 0x04B00409;

// Expects `out` to hold just the 6 header bytes, since padding counts from the start of `out`:
// "VS_VERSION_INFO" ends at 6 + 30 + 2 = 38 and is padded to 40.
void appendKey(Bytes& out, const std::string& key) {
  for (char16_t c : utf8ToUtf16(key)) append16(out, c);
  append16(out, 0);
  padTo(out, 4);
}

// Writes one block; `value` is raw bytes, `valueLength` in the unit its type uses.
Bytes block(const std::string& key, const Bytes& value, std::uint16_t valueLength, std::uint16_t type,
            const std::vector<Bytes>& children) {
  // The header stays zero until the total size is known, then gets filled in below.
  Bytes out(6, 0);
  appendKey(out, key);
  appendBytes(out, value);
  for (const Bytes& child : children) {
    // Padding goes before a child, not after it, so a block's length leaves out padding behind its
    // last child.
    padTo(out, 4);
    appendBytes(out, child);
  }
  // Every length field has 16 bits: a block that does not fit is refused, never cut.
  if (out.size() > 0xFFFF)
    throw FormatError("the version record's \"" + key + "\" block would be " + std::to_string(out.size()) +
                      " bytes long, more than its 16-bit length holds (65535)");
  put16(out, 0, static_cast<std::uint16_t>(out.size()));
  put16(out, 2, valueLength);
  put16(out, 4, type);
  return out;
}

std::uint32_t high(const std::array<std::uint16_t, 4>& v) { return (std::uint32_t{v[0]} << 16) | v[1]; }
std::uint32_t low(const std::array<std::uint16_t, 4>& v) { return (std::uint32_t{v[2]} << 16) | v[3]; }

// One level of the tree: children stay undecoded until readBlock() is called on them.
struct Block {
  std::u16string key;
  ByteView value;
  std::vector<ByteView> children;
};

// `textValue` says that the value length counts UTF-16 characters, as in string entries, rather
// than bytes.
Block readBlock(ByteView data, bool textValue) {
  const std::uint16_t length = data.u16(0);
  if (length < 6 || length > data.size()) throw FormatError(data.label() + ": malformed version record block");
  ByteView whole = data.sub(0, length);
  Block result;
  std::uint64_t at = 6;
  for (;; at += 2) {
    const std::uint16_t c = whole.u16(at);
    if (c == 0) break;
    result.key.push_back(static_cast<char16_t>(c));
  }
  at = alignUp(at + 2, 4);
  std::uint64_t valueBytes = whole.u16(2) * (textValue ? 2u : 1u);
  // A block may end right after its key, without padding: with length 38, `at` would be 40, and
  // the subtraction below would wrap around.
  if (at > length) at = length;
  // A value length that overruns the block is cut to what is there instead of being refused.
  if (valueBytes > length - at) valueBytes = length - at;
  result.value = whole.sub(at, valueBytes);
  at = alignUp(at + valueBytes, 4);
  // Fewer than 6 remaining bytes cannot hold a header and are ignored.
  while (at + 6 <= length) {
    const std::uint16_t childLength = whole.u16(at);
    // A zero length must be refused, or `at` would never advance.
    if (childLength < 6 || childLength > length - at) throw FormatError(data.label() + ": malformed version record block");
    result.children.push_back(whole.sub(at, childLength));
    at = alignUp(at + childLength, 4);
  }
  return result;
}

// Stops at the first NUL or at the end of the value; an odd last byte is ignored.
std::string textOf(ByteView value) {
  std::u16string text;
  for (std::uint64_t i = 0; i + 1 < value.size(); i += 2) {
    const std::uint16_t c = value.u16(i);
    if (c == 0) break;
    text.push_back(static_cast<char16_t>(c));
  }
  return utf16ToUtf8(text);
}

}  // namespace

// Parts not given stay 0 and trailing text is ignored: "1.2-beta" gives 1.2.0.0.
std::optional<std::array<std::uint16_t, 4>> parseVersionNumbers(const std::string& text) {
  std::array<std::uint16_t, 4> numbers{};
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
      if (part == 0) return std::nullopt;
      break;
    }
    unsigned long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<unsigned long>(text[pos++] - '0');
      // Checked after each digit, so `value` cannot overflow; a too large later part, as in
      // "1.70000", rejects the whole text.
      if (value > 0xFFFF) return std::nullopt;
    }
    numbers[part] = static_cast<std::uint16_t>(value);
    // A dot is consumed only when a digit follows, so "1." reads as 1.0.0.0.
    if (part < 3 && pos + 1 < text.size() && text[pos] == '.' && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
      ++pos;
    } else {
      break;
    }
  }
  return numbers;
}

std::string formatVersionNumbers(const std::array<std::uint16_t, 4>& numbers) {
  // The longest result, "65535.65535.65535.65535", takes 24 bytes with its NUL.
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", numbers[0], numbers[1], numbers[2], numbers[3]);
  return text;
}

Bytes buildVersionRecord(const VersionRecord& record) {
  Bytes fixed;
  // Thirteen 32-bit fields, 52 bytes, the least that parseVersionRecord() accepts as fixed
  // information.
  for (std::uint32_t field : {kFixedSignature, 0x00010000u, high(record.fileVersion), low(record.fileVersion),
                              high(record.productVersion), low(record.productVersion),
                              0x3Fu,        // flags mask
                              0u,           // flags
                              0x00040004u,  // VOS_NT_WINDOWS32
                              1u,           // VFT_APP
                              0u, 0u, 0u})
    append32(fixed, field);
  std::vector<Bytes> strings;
  for (const auto& [key, value] : record.strings) {
    Bytes text;
    const std::u16string wide = utf8ToUtf16(value);
    for (char16_t c : wide) append16(text, c);
    append16(text, 0);
    // The block's own length check covers the value length in characters, which is smaller.
    strings.push_back(block(key, text, static_cast<std::uint16_t>(std::min<std::size_t>(wide.size() + 1, 0xFFFF)), 1, {}));
  }
  Bytes translation;
  // Language 0x0409 in the low word and code page 0x04B0 in the high word must match the string
  // table's key.
  append32(translation, kTranslation);
  const Bytes stringInfo = block("StringFileInfo", {}, 0, 1, {block(kStringTableKey, {}, 0, 1, strings)});
  const Bytes varInfo = block("VarFileInfo", {}, 0, 1, {block("Translation", translation, 4, 0, {})});
  return block("VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()), 0, {stringInfo, varInfo});
}

VersionRecord parseVersionRecord(ByteView data) {
  VersionRecord record;
  const Block root = readBlock(data, false);
  if (utf16ToUtf8(root.key) != "VS_VERSION_INFO") throw FormatError(data.label() + ": not a version record");
  if (root.value.size() >= 52 && root.value.u32(0) == kFixedSignature) {
    // Reverses high() and low(); the narrowing casts keep the lower 16 bits.
    const auto split = [](std::uint32_t hi, std::uint32_t lo) {
      return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(hi >> 16), static_cast<std::uint16_t>(hi),
                                          static_cast<std::uint16_t>(lo >> 16), static_cast<std::uint16_t>(lo)};
    };
    record.fileVersion = split(root.value.u32(8), root.value.u32(12));
    record.productVersion = split(root.value.u32(16), root.value.u32(20));
  }
  for (ByteView child : root.children) {
    const Block info = readBlock(child, false);
    if (utf16ToUtf8(info.key) != "StringFileInfo" || info.children.empty()) continue;
    const Block table = readBlock(info.children.front(), false);
    for (ByteView entry : table.children) {
      const Block string = readBlock(entry, true);
      record.strings.emplace_back(utf16ToUtf8(string.key), textOf(string.value));
    }
    break;
  }
  return record;
}

}  // namespace pravonix
