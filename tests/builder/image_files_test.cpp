// Bitmap, icon and manifest files: what is accepted, what each rejection says, and the
// resource forms made from them.
#include <gtest/gtest.h>

#include <cstring>

#include "image_files.h"
#include "test_files.h"

namespace pravonix {
namespace {

using test::BitmapSpec;

TEST(Bitmap, AcceptedFormsBecomeThePackedResourceForm) {
  const std::vector<BitmapSpec> table = {
      {},                                          // 24 bits, bottom-up
      {5, 3, 24},                                  // rows padded to four bytes
      {4, -2, 24},                                 // top-down
      {9, 4, 1},    {7, 3, 4},    {3, 3, 8},       // with colour tables
      {3, 3, 8, 0, 40, 16},                        // a short colour table
      {2, 2, 16},   {2, 2, 32},
      {2, 2, 32, 3},                               // BI_BITFIELDS with its three masks
      {2, 2, 24, 0, 12},                           // the old core header
      {2, 2, 8, 0, 12},
      {2, 2, 24, 0, 124},                          // version 5 header
      {2, 2, 24, 0, 40, 0, 1, 10},                 // a gap before the pixels is dropped
  };
  for (const BitmapSpec& row : table) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " " + std::to_string(row.bitCount) +
                 " bits, header " + std::to_string(row.headerSize) + ", gap " + std::to_string(row.gap));
    const Bytes dib = readBitmapFile(test::makeBitmap(row), "x.bmp");
    EXPECT_EQ(dib, test::expectedDib(row));
    const BitmapSummary summary = describeBitmap(ByteView(dib, "dib"));
    EXPECT_EQ(summary.width, row.width);
    EXPECT_EQ(summary.height, row.height);
    EXPECT_EQ(summary.bitCount, row.bitCount);
  }
}

struct BadFile {
  const char* what;
  std::function<Bytes()> make;
  const char* message;
};

Bytes patched(BitmapSpec layout, std::size_t offset, std::uint32_t value, int width = 4) {
  Bytes bytes = test::makeBitmap(layout);
  if (width == 2)
    put16(bytes, offset, static_cast<std::uint16_t>(value));
  else
    put32(bytes, offset, value);
  return bytes;
}

TEST(Bitmap, RejectionsSayWhatIsWrong) {
  const std::vector<BadFile> table = {
      {"empty", [] { return Bytes{}; }, "x.bmp: not a BMP file (no BM header)"},
      {"png", [] { return Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; },
       "x.bmp: not a BMP file (no BM header)"},
      {"header size", [] { return patched({}, 14, 41); }, "x.bmp: unknown bitmap header size 41"},
      {"width", [] { return patched({}, 18, 0); }, "x.bmp: bitmap dimensions 0 x 2 are not usable (1 to 32768 each)"},
      {"height", [] { return patched({}, 22, 0); }, "x.bmp: bitmap dimensions 4 x 0 are not usable"},
      {"huge", [] { return patched({}, 18, 40000); }, "x.bmp: bitmap dimensions 40000 x 2 are not usable"},
      {"planes", [] { return patched({}, 26, 2, 2); }, "x.bmp: bitmap has 2 planes (1 expected)"},
      {"bit count", [] { return patched({}, 28, 7, 2); }, "x.bmp: 7 bits per pixel (1, 4, 8, 16, 24 or 32 expected)"},
      {"jpeg", [] { return patched({}, 30, 4); }, "x.bmp: compression 4 with 24 bits per pixel cannot be loaded as a bitmap resource"},
      {"rle8 at 24 bits", [] { return patched({}, 30, 1); }, "compression 1 with 24 bits per pixel"},
      {"colour table", [] { return patched({2, 2, 4}, 46, 17); }, "x.bmp: the colour table has more entries than the bit depth allows"},
      {"truncated table", [] { Bytes b = test::makeBitmap({2, 2, 8}); b.resize(100); return b; }, "x.bmp: truncated colour table"},
      {"pixel offset", [] { return patched({}, 10, 20); }, "x.bmp: the pixel data offset 20 is outside the file"},
      {"pixel offset past end", [] { return patched({}, 10, 5000); }, "x.bmp: the pixel data offset 5000 is outside the file"},
      {"truncated pixels", [] { Bytes b = test::makeBitmap({}); b.pop_back(); return b; },
       "x.bmp: truncated pixel data (23 of 24 bytes)"},
      {"truncated header", [] { Bytes b = test::makeBitmap({}); b.resize(30); return b; }, "x.bmp: truncated bitmap header"},
  };
  for (const BadFile& row : table) {
    SCOPED_TRACE(row.what);
    try {
      readBitmapFile(row.make(), "x.bmp");
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
      EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    }
  }
}

TEST(Icon, ImagesAndTheirGroupRecord) {
  const Bytes file = test::makeIcon({16, 32, 256});
  const std::vector<IconImage> images = readIconFile(file, "a.ico");
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[2].width, 0);  // 256 is written as 0
  EXPECT_EQ(images[1].data.size(), 40u + 32 * 32 * 4 + 4 * 32);
  const Bytes group = buildIconGroup(images, 5);
  EXPECT_EQ(group.size(), 6u + 14 * 3);
  const std::vector<IconGroupEntry> entries = parseIconGroup(ByteView(group, "group"));
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].id, 5 + i);
    EXPECT_EQ(entries[i].size, images[i].data.size());
    EXPECT_EQ(entries[i].image.width, images[i].width);
    EXPECT_EQ(entries[i].image.bitCount, 32);
    EXPECT_EQ(entries[i].image.planes, 1);
  }
  // A PNG image is taken as it is.
  Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  png.resize(80, 0);
  Bytes withPng = test::makeIcon({16});
  put32(withPng, 6 + 8, static_cast<std::uint32_t>(png.size()));
  withPng.resize(22);
  appendBytes(withPng, png);
  put16(withPng, 6 + 6, 0);  // no bit count in the directory
  const std::vector<IconImage> pngImages = readIconFile(withPng, "png.ico");
  EXPECT_EQ(pngImages.at(0).data, png);
  EXPECT_EQ(pngImages.at(0).bitCount, 32);
}

TEST(Icon, RejectionsSayWhatIsWrong) {
  const std::vector<BadFile> table = {
      {"empty", [] { return Bytes{}; }, "a.ico: not an ICO file"},
      {"cursor", [] { Bytes b = test::makeIcon({16}); put16(b, 2, 2); return b; }, "a.ico: not an ICO file"},
      {"no images", [] { Bytes b = test::makeIcon({16}); put16(b, 4, 0); return b; }, "a.ico: the icon file holds no image"},
      {"directory", [] { Bytes b = test::makeIcon({16}); put16(b, 4, 100); return b; }, "a.ico: truncated icon directory"},
      {"outside", [] { Bytes b = test::makeIcon({16}); put32(b, 18, 100000); return b; },
       "a.ico: image 1 lies outside the file or is too small"},
      {"size", [] { Bytes b = test::makeIcon({16}); b[6] = 32; return b; },
       "a.ico: image 1: its bitmap is 16 x 32, the directory says 32 (height doubled for the mask)"},
      {"header", [] { Bytes b = test::makeIcon({16}); put32(b, 22, 12); return b; },
       "a.ico: image 1 is neither a bitmap (40-byte header) nor a PNG image"},
      {"bits", [] { Bytes b = test::makeIcon({16}); put16(b, 22 + 14, 3); return b; },
       "a.ico: image 1: 3 bits per pixel is not an icon format"},
      {"truncated", [] { Bytes b = test::makeIcon({16}); put32(b, 14, 600); b.resize(22 + 600); return b; },
       "a.ico: image 1 is truncated (600 of 1128 bytes)"},
  };
  for (const BadFile& row : table) {
    SCOPED_TRACE(row.what);
    try {
      readIconFile(row.make(), "a.ico");
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
      EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    }
  }
}

TEST(Manifest, MustBeXmlWithAnAssembly) {
  const auto bytes = [](const char* text) { return Bytes(text, text + std::strlen(text)); };
  EXPECT_NO_THROW(checkManifest(bytes("<?xml version=\"1.0\"?>\n<assembly/>"), "m"));
  EXPECT_NO_THROW(checkManifest(bytes("\xEF\xBB\xBF  <assembly manifestVersion=\"1.0\"/>"), "m"));
  EXPECT_THROW(checkManifest(bytes(""), "m"), FormatError);
  EXPECT_THROW(checkManifest(bytes("assembly"), "m"), FormatError);
  EXPECT_THROW(checkManifest(bytes("<?xml version=\"1.0\"?><html/>"), "m"), FormatError);
}

TEST(Manifest, Utf8ActiveCodePageIsMergedKeepingTheRest) {
  const auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  const auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
  const std::string setting =
      "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>";
  struct Row {
    std::string manifest, merged;
  };
  const Row rows[] = {
      // no application settings: a new asm.v3 application element; the compatibility
      // section's own <application> is not it
      {"<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><compatibility><application><supportedOS/>"
       "</application></compatibility>\n</assembly>\n",
       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><compatibility><application><supportedOS/>"
       "</application></compatibility>\n<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>" +
           setting + "</windowsSettings></application>\n</assembly>\n"},
      // settings already there (with a prefix): the setting joins them
      {"<asmv1:assembly><asmv3:application><asmv3:windowsSettings><dpiAware>true</dpiAware>"
       "</asmv3:windowsSettings></asmv3:application></asmv1:assembly>",
       "<asmv1:assembly><asmv3:application><asmv3:windowsSettings>" + setting +
           "<dpiAware>true</dpiAware></asmv3:windowsSettings></asmv3:application></asmv1:assembly>"},
      {"<assembly><application><windowsSettings /></application></assembly>",
       "<assembly><application><windowsSettings >" + setting + "</windowsSettings></application></assembly>"},
      // an activeCodePage keeps its place and attributes
      {"<assembly><!-- <activeCodePage>x</activeCodePage> --><a:activeCodePage xmlns:a=\"n\"> Legacy "
       "</a:activeCodePage></assembly>",
       "<assembly><!-- <activeCodePage>x</activeCodePage> --><a:activeCodePage xmlns:a=\"n\">UTF-8"
       "</a:activeCodePage></assembly>"},
      {"<assembly><activeCodePage xmlns=\"n\"/></assembly>",
       "<assembly><activeCodePage xmlns=\"n\">UTF-8</activeCodePage></assembly>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.manifest);
    const Bytes merged = withUtf8ActiveCodePage(bytes(row.manifest));
    EXPECT_EQ(text(merged), row.merged);
    EXPECT_EQ(manifestActiveCodePage(merged), std::optional<std::string>("UTF-8"));
    EXPECT_EQ(withUtf8ActiveCodePage(merged), merged);  // a second wrap changes nothing
  }
  EXPECT_EQ(manifestActiveCodePage(bytes("<assembly><!-- <activeCodePage>UTF-8</activeCodePage> --></assembly>")),
            std::nullopt);
  EXPECT_EQ(manifestActiveCodePage(bytes("<assembly><activeCodePage> Legacy </activeCodePage></assembly>")),
            std::optional<std::string>("Legacy"));
  EXPECT_EQ(text(withoutActiveCodePage(bytes("<assembly><w><activeCodePage>UTF-8</activeCodePage><x/></w></assembly>"))),
            "<assembly><w><x/></w></assembly>");
  EXPECT_THROW(withUtf8ActiveCodePage(bytes("<assembly>")), FormatError);
}

}  // namespace
}  // namespace pravonix
