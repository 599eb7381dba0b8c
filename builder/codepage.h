// Conversion between UTF-8 (the configuration file's text) and the 8-bit Windows code pages
// in which the launcher reads its texts, plus UTF-16 for the version record.
#pragma once

#include <string>
#include <vector>

namespace pravonix {

constexpr int kDefaultCodePage = 1252;
// UTF-8 ("utf-8" in the configuration): the texts are written as they are, and the
// executable's manifest asks Windows to make its 8-bit calls speak UTF-8 as well.
constexpr int kUtf8CodePage = 65001;

// The 8-bit code pages, each a table of 256 bytes (UTF-8 is not among them).
bool isSupportedCodePage(int codePage);
std::vector<int> supportedCodePages();
std::string supportedCodePageList();  // "437, 850, ..." for messages

struct EncodedText {
  std::string bytes;                // the text in the code page; '?' where a character was missing
  std::vector<char32_t> unmappable;  // characters the code page cannot carry, in order, no repeats
};

// `utf8` must be valid UTF-8 (the TOML reader guarantees it). Code page kUtf8CodePage
// keeps it as it is.
EncodedText encodeText(const std::string& utf8, int codePage);

// Decodes bytes of the code page. A byte the code page leaves undefined becomes the C1 control
// of the same value when it lies in 0x80..0x9F (as Windows does; encodeText takes it back),
// else U+FFFD, which is counted in `undefined` because the byte is lost.
// For kUtf8CodePage each byte that is no part of a well-formed sequence becomes U+FFFD and
// is counted in `undefined`.
std::string decodeText(const std::string& bytes, int codePage, int* undefined = nullptr);

std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);  // unpaired surrogates become U+FFFD
void appendUtf8(std::string& out, char32_t c);
std::string describeCharacter(char32_t c);  // "€" (U+20AC)

}  // namespace pravonix
