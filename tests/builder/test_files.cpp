// Builders for the test inputs declared in test_files.h.
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "file_io.h"

namespace pravonix::test {

namespace {

// Builds bitmap, icon and PE bytes in memory for tests, and handles the fixture, source and
// temporary files they use. One helper makes a bitmap's header and table and another its pixels;
// the whole BMP file and the expected resource bytes both come from these, so they differ just by
// the file header and the gap. The PE builder fills in a zeroed header block while it appends
// sections behind it. A temporary folder lives as long as its TempDir object.
std::uint64_t tableEntries(const BitmapSpec& layout) {
  if (layout.bitCount <= 8) return layout.colorsUsed ? layout.colorsUsed : 1u << layout.bitCount;
  return layout.colorsUsed;
}

Bytes dibHeaderAndTable(const BitmapSpec& layout) {
  Bytes out;
  append32(out, layout.headerSize);
  if (layout.headerSize == 12) {
    append16(out, static_cast<std::uint16_t>(layout.width));
    append16(out, static_cast<std::uint16_t>(layout.height));
    append16(out, layout.planes);
    append16(out, layout.bitCount);
  } else {
    append32(out, static_cast<std::uint32_t>(layout.width));
    append32(out, static_cast<std::uint32_t>(layout.height));
    append16(out, layout.planes);
    append16(out, layout.bitCount);
    append32(out, layout.compression);
    append32(out, 0);  // image size
    append32(out, 2835);
    append32(out, 2835);
    append32(out, layout.colorsUsed);
    append32(out, 0);
    // Pads headers longer than 40 bytes with zeros; at 40 the fields above already fill it.
    out.resize(layout.headerSize, 0);
  }
  const std::uint64_t entries = tableEntries(layout);
  for (std::uint64_t i = 0; i < entries; ++i) {
    // Core-header entries have three bytes, the others four. Entry 1 holds 7, 8, 9 and, in the
    // longer form, 10.
    for (int c = 0; c < (layout.headerSize == 12 ? 3 : 4); ++c) out.push_back(static_cast<std::uint8_t>(i * 7 + c));
  }
  // A 40-byte header has no room for the red, green and blue masks, so they follow as 12 more
  // bytes.
  if (layout.headerSize == 40 && layout.compression == 3) {
    append32(out, 0x00FF0000);
    append32(out, 0x0000FF00);
    append32(out, 0x000000FF);
  }
  return out;
}

Bytes pixels(const BitmapSpec& layout) {
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  const std::uint64_t row = (static_cast<std::uint64_t>(layout.width) * layout.bitCount + 31) / 32 * 4;
  // A negative height marks a top-down bitmap, so its magnitude gives the row count.
  Bytes out(row * static_cast<std::uint64_t>(layout.height < 0 ? -layout.height : layout.height));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return out;
}

}  // namespace

Bytes makeBitmap(const BitmapSpec& layout) {
  const Bytes header = dibHeaderAndTable(layout);
  Bytes out = {'B', 'M'};
  const Bytes data = pixels(layout);
  append32(out, static_cast<std::uint32_t>(14 + header.size() + layout.gap + data.size()));
  append32(out, 0);
  // The pixel offset counts the gap, so a reader has to follow it rather than assume the pixels
  // touch the table. The defaults give 14 + 40 = 54.
  append32(out, static_cast<std::uint32_t>(14 + header.size() + layout.gap));
  appendBytes(out, header);
  out.resize(out.size() + layout.gap, 0xEE);
  appendBytes(out, data);
  return out;
}

Bytes expectedDib(const BitmapSpec& layout) {
  Bytes out = dibHeaderAndTable(layout);
  appendBytes(out, pixels(layout));
  return out;
}

Bytes makeIcon(const std::vector<int>& sizes) {
  std::vector<Bytes> images;
  for (int size : sizes) {
    Bytes image;
    append32(image, 40);
    append32(image, static_cast<std::uint32_t>(size));
    // The stored height covers the colour rows and the 1-bit mask rows below them, hence twice the
    // size.
    append32(image, static_cast<std::uint32_t>(size * 2));
    append16(image, 1);
    append16(image, 32);
    image.resize(40, 0);
    // Header, 4 bytes per pixel, then mask rows padded to 32 bits: size 16 gives 40 + 1024 + 64 =
    // 1128 bytes.
    image.resize(40 + size * size * 4 + (size + 31) / 32 * 4 * size, 0x5A);
    images.push_back(image);
  }
  Bytes out;
  append16(out, 0);
  append16(out, 1);
  append16(out, static_cast<std::uint16_t>(sizes.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image, so at 38 for two
  // images. The offsets hold because the images are appended in entry order.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // The size field is one byte, in which 0 stands for 256.
    out.push_back(static_cast<std::uint8_t>(sizes[i] % 256));
    out.push_back(static_cast<std::uint8_t>(sizes[i] % 256));
    out.push_back(0);
    out.push_back(0);
    append16(out, 1);
    append16(out, 32);
    append32(out, static_cast<std::uint32_t>(images[i].size()));
    append32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) appendBytes(out, image);
  return out;
}

Bytes makePe(const PeSpec& layout) {
  const std::uint32_t fileAlignment = 0x200, sectionAlignment = 0x1000;
  // The headers are written in place, so sizeOfHeaders must have room for the section table too,
  // which starts at 0x138, or 0x148 in the 64-bit form.
  Bytes out(layout.sizeOfHeaders, 0);
  put16(out, 0, 0x5A4D);
  put32(out, 0x3C, 0x40);
  put32(out, 0x40, 0x00004550);
  // The 64-bit optional header is 16 bytes longer; its directories begin 16 bytes later.
  const std::size_t optionalSize = layout.pe32Plus ? 240 : 224;
  const std::size_t directories = layout.pe32Plus ? 112 : 96;
  put16(out, 0x44, layout.pe32Plus ? 0x8664 : 0x14C);
  put16(out, 0x46, static_cast<std::uint16_t>(layout.sections.size()));
  put16(out, 0x54, static_cast<std::uint16_t>(optionalSize));
  put16(out, 0x56, layout.pe32Plus ? 0x0022 : 0x0102);
  const std::size_t optional = 0x58;
  put16(out, optional, layout.pe32Plus ? 0x20B : 0x10B);
  put32(out, optional + 32, sectionAlignment);
  put32(out, optional + 36, fileAlignment);
  put32(out, optional + 60, layout.sizeOfHeaders);
  put16(out, optional + 68, 2);
  // The directory count sits just before the directories in both forms, at offset 92 or 108.
  put32(out, optional + directories - 4, layout.directoryCount);
  std::uint32_t rva = sectionAlignment;
  for (std::size_t i = 0; i < layout.sections.size(); ++i) {
    const PeSection& section = layout.sections[i];
    const std::size_t header = optional + optionalSize + 40 * i;
    // Taken before the data is appended, so it is this section's file offset: 0x400 for the first
    // one by default.
    const std::uint32_t raw = static_cast<std::uint32_t>(out.size());
    // An 8-character name fills the field with no terminating zero; longer names are cut.
    for (std::size_t c = 0; c < section.name.size() && c < 8; ++c) out[header + c] = section.name[c];
    put32(out, header + 8, static_cast<std::uint32_t>(section.data.size()));
    put32(out, header + 12, rva);
    // Sizes differ by use: 0x210 bytes of data keep that virtual size, take 0x400 in the file and
    // move the next address on by 0x1000.
    put32(out, header + 16, static_cast<std::uint32_t>(alignUp(section.data.size(), fileAlignment)));
    put32(out, header + 20, raw);
    put32(out, header + 36, section.characteristics);
    if (section.directory >= 0) {
      put32(out, optional + directories + 8 * section.directory, rva);
      put32(out, optional + directories + 8 * section.directory + 4, static_cast<std::uint32_t>(section.data.size()));
    }
    appendBytes(out, section.data);
    padTo(out, fileAlignment);
    rva += static_cast<std::uint32_t>(alignUp(section.data.size(), sectionAlignment));
  }
  // The image size is known once the loop has moved rva past the last section.
  put32(out, optional + 56, rva);
  appendBytes(out, layout.overlay);
  return out;
}

Bytes readFixture(const std::string& name) { return readFileBytes(std::string(FIXTURE_DIR) + "/" + name); }

std::string readSourceFile(const std::string& name) {
  // Binary mode keeps line endings as they are in the file.
  std::ifstream in(std::string(SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pravonix-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable string, and path_ is taken
  // from it afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path file = path_ / name;
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text) const {
  return write(name, Bytes(text.begin(), text.end()));
}

}  // namespace pravonix::test
