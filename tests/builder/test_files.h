// Small files the tool's tests feed it: bitmaps, icons and PE images built in memory,
// and a temporary folder that removes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_io.h"

namespace pravonix::test {

// A bottom-up BMP file; `headerSize` 12 writes the old core header.
struct BitmapSpec {
  std::int32_t width = 4;
  std::int32_t height = 2;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t headerSize = 40;
  std::uint32_t colorsUsed = 0;
  std::uint16_t planes = 1;
  std::uint32_t gap = 0;  // bytes between the colour table and the pixels
};
Bytes makeBitmap(const BitmapSpec& layout);
// The packed DIB that the resource should hold for `layout` (header, table, pixels).
Bytes expectedDib(const BitmapSpec& layout);

// An ICO file with one 32-bit image per size.
Bytes makeIcon(const std::vector<int>& sizes);

// A minimal 32-bit PE image with the given sections, laid out one after the other.
struct PeSection {
  std::string name;
  Bytes data;
  std::uint32_t characteristics = 0x40000040;
  std::int32_t directory = -1;  // the data directory this section's start is for, if any
};
struct PeSpec {
  std::vector<PeSection> sections;
  std::uint32_t sizeOfHeaders = 0x400;
  std::uint32_t directoryCount = 16;
  Bytes overlay;  // appended after the last section
  bool pe32Plus = false;  // a 64-bit (AMD64, PE32+) image instead of a 32-bit one
};
Bytes makePe(const PeSpec& layout);

Bytes readFixture(const std::string& name);  // from the built fixture folder
// A file of the source tree (docs/configuration.md, README.md) as text; a failure of the
// test and an empty text when it cannot be read.
std::string readSourceFile(const std::string& name);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const Bytes& bytes) const;
  std::filesystem::path write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace pravonix::test
