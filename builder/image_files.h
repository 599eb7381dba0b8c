// The input files the tool embeds besides texts: the splash bitmap (.bmp), the icon (.ico)
// and the manifest. Each reader validates its file and throws FormatError saying what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"

namespace pravonix {

struct BitmapSummary {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative for a top-down bitmap
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
};

// A .bmp file's packed DIB (header, colour table, pixels: the RT_BITMAP resource form).
Bytes readBitmapFile(const Bytes& file, const std::string& label);
// Checks a packed DIB and says what it holds.
BitmapSummary describeBitmap(ByteView dib);

struct IconImage {
  std::uint8_t width = 0;  // 0 means 256
  std::uint8_t height = 0;
  std::uint8_t colorCount = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  Bytes data;  // a DIB with its AND mask, or a PNG file
};

std::vector<IconImage> readIconFile(const Bytes& file, const std::string& label);
// The RT_GROUP_ICON record naming the images as RT_ICON resources firstId, firstId + 1, ...
Bytes buildIconGroup(const std::vector<IconImage>& images, std::uint16_t firstId);

struct IconGroupEntry {
  IconImage image;  // without data
  std::uint16_t id = 0;
  std::uint32_t size = 0;
};
std::vector<IconGroupEntry> parseIconGroup(ByteView group);

// A manifest must be an XML text with an assembly element.
void checkManifest(const Bytes& file, const std::string& label);
// The manifest as it is embedded: a UTF-16 file with its byte-order mark becomes UTF-8 (its
// XML declaration then names UTF-8); other files are kept as they are.
Bytes manifestAsUtf8(const Bytes& file, const std::string& label);

// The activeCodePage a manifest sets (its text: "UTF-8", "Legacy", a locale name), or
// nullopt when it sets none.
std::optional<std::string> manifestActiveCodePage(const Bytes& manifest);
// The manifest with activeCodePage UTF-8 (Windows 10 1903 and later: the process's ANSI
// code page becomes UTF-8). An activeCodePage element keeps its place and gets UTF-8 as its
// text; otherwise the element is put into the manifest's windowsSettings element, or into a
// new asm.v3 application element before the end of the assembly. All else stays as it was.
Bytes withUtf8ActiveCodePage(const Bytes& manifest);
// The manifest without its activeCodePage element; all else stays as it was.
Bytes withoutActiveCodePage(const Bytes& manifest);

}  // namespace pravonix
