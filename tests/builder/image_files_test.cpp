// Bitmap, icon and manifest files: what is accepted, what each rejection says, and the
// resource forms made from them.
#include <gtest/gtest.h>

#include <cstring>

#include "image_files.h"
#include "test_files.h"

namespace pravonix {
namespace {

using test::BitmapSpec;

// The packed form of a top-down `layout` as a bottom-up image: rows reversed, height positive.
Bytes bottomUp(Bytes dib, const BitmapSpec& layout) {
  // The height must be negative here: a positive one would wrap to a huge row count when cast to
  // size_t.
  const std::size_t rows = static_cast<std::size_t>(-layout.height);
  // Rows are padded to whole 32-bit units. Four pixels of 24 bits are 96 bits, (96 + 31) / 32 = 3
  // units, 12 bytes; five pixels are 120 bits and take 16 bytes.
  const std::size_t row = (static_cast<std::size_t>(layout.width) * layout.bitCount + 31) / 32 * 4;
  // The pixels are the last thing in the packed form, so counting back from the end skips the
  // header and any masks or colour table without knowing their sizes.
  const std::size_t start = dib.size() - rows * row;
  Bytes flipped(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(start));
  // The test comes before the decrement, so r runs from rows - 1 down to 0 and the unsigned index
  // never wraps inside the body.
  for (std::size_t r = rows; r-- > 0;)
    flipped.insert(flipped.end(), dib.begin() + static_cast<std::ptrdiff_t>(start + r * row),
                   dib.begin() + static_cast<std::ptrdiff_t>(start + (r + 1) * row));
  // Byte 8 is the height field of the 40-byte and longer headers. The 12-byte core header is laid
  // out differently, so this helper does not fit it.
  put32(flipped, 8, static_cast<std::uint32_t>(-layout.height));
  return flipped;
}

TEST(Bitmap, AcceptedFormsBecomeThePackedResourceForm) {
  const std::vector<BitmapSpec> table = {
      {},                                          // 24 bits, bottom-up
      {5, 3, 24},                                  // rows padded to four bytes
      {4, -2, 24},                                 // top-down
      {2, -3, 32, 3},                              // top-down with bit fields
      {9, 4, 1},    {7, 3, 4},    {3, 3, 8},       // with colour tables
      {3, 3, 8, 0, 40, 16},                        // a short colour table
      {2, 2, 16},   {2, 2, 32},
      {2, 2, 32, 3},                               // BI_BITFIELDS with its three masks
      {2, 2, 24, 0, 12},                           // the old core header
      {2, 2, 8, 0, 12},
      {2, 2, 24, 0, 124},                          // version 5 header
      {2, 2, 24, 0, 40, 0, 1, 10},                 // a gap before the pixels is dropped
  };
  // Each file goes through readBitmapFile and the result is compared byte for byte, then read back
  // with describeBitmap, so the summary is checked against the stored form and not against the
  // file.
  for (const BitmapSpec& row : table) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " " + std::to_string(row.bitCount) +
                 " bits, header " + std::to_string(row.headerSize) + ", gap " + std::to_string(row.gap));
    const Bytes dib = readBitmapFile(test::makeBitmap(row), "x.bmp");
    // Only rows with a negative height are flipped; the others must come out with their pixel rows
    // in file order.
    EXPECT_EQ(dib, row.height < 0 ? bottomUp(test::expectedDib(row), row) : test::expectedDib(row));
    const BitmapSummary summary = describeBitmap(ByteView(dib, "dib"));
    EXPECT_EQ(summary.width, row.width);
    EXPECT_EQ(summary.height, std::abs(row.height));  // stored bottom-up
    EXPECT_EQ(summary.bitCount, row.bitCount);
  }
}

TEST(Bitmap, ATopDownBitmapIsStoredBottomUp) {
  // Rows 0, 1, 2 from the top: the resource holds them from the bottom, 2, 1, 0.
  const BitmapSpec topDown{1, -3, 32};
  const Bytes file = test::makeBitmap(topDown);
  const Bytes dib = readBitmapFile(file, "x.bmp");
  // The resource form has no 14-byte file header: the 40-byte info header is followed by three
  // rows of one 4-byte pixel.
  ASSERT_EQ(dib.size(), 40u + 12);
  EXPECT_EQ(ByteView(dib, "dib").u32(8), 3u);
  // Pixels begin at 40 in the resource and at 14 + 40 = 54 in the file. Resource row 0, bytes 40
  // to 43, must equal file row 2, bytes 62 to 65.
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(Bytes(dib.begin() + 40 + 4 * row, dib.begin() + 44 + 4 * row),
              Bytes(file.begin() + 54 + 4 * (2 - row), file.begin() + 58 + 4 * (2 - row)));
}

// A V5 bitmap whose header points at a colour profile behind the pixels.
Bytes withProfile(std::uint32_t space) {
  // The file is 14 + 124 + 16 = 154 bytes long before the profile is added: two rows of two 24-bit
  // pixels, each padded to 8 bytes.
  Bytes file = test::makeBitmap({2, 2, 24, 0, 124});
  // This is taken before the file grows, so it names the first byte behind the pixels: 154 - 14 =
  // 140. Taken after the resize it would point at the profile's end.
  const std::uint32_t profileAt = static_cast<std::uint32_t>(file.size() - 14);  // from the header's start
  put32(file, 14 + 56, space);
  put32(file, 14 + 112, profileAt);
  put32(file, 14 + 116, 8);
  file.resize(file.size() + 8, 0xC0);
  // The file header holds the total length at byte 2, which must follow the eight bytes just
  // added.
  put32(file, 2, static_cast<std::uint32_t>(file.size()));
  return file;
}

TEST(Bitmap, AColourProfileIsDroppedAndTheHeaderNoLongerPointsAtIt) {
  // Both colour space values make the header refer to a profile, so both must be replaced when the
  // profile goes.
  for (std::uint32_t space : {0x4D424544u, 0x4C494E4Bu}) {  // embedded, linked
    SCOPED_TRACE(space);
    const Bytes dib = readBitmapFile(withProfile(space), "x.bmp");
    const ByteView view(dib, "dib");
    EXPECT_EQ(dib.size(), 124u + 16);  // header and pixels, no profile
    EXPECT_EQ(view.u32(56), 0x73524742u);  // sRGB
    // Offset and size must be cleared as well: the old offset of 140 is exactly the length of the
    // shortened resource, so it would point past its end.
    EXPECT_EQ(view.u32(112), 0u);
    EXPECT_EQ(view.u32(116), 0u);
  }
}

// An 8-bit RLE file of 4 x 2 pixels: its pixel data are `rle`.
Bytes rleBitmap(const Bytes& rle, std::uint32_t compression = 1, std::uint16_t bits = 8) {
  // The header and colour table come from an uncompressed file of the same size and depth. The
  // plain pixels are then cut off at the offset stored at byte 10, the RLE bytes take their place,
  // and the compression and file length fields are patched to match.
  Bytes file = test::makeBitmap({4, 2, bits, 0});
  const std::uint32_t offset = ByteView(file, "f").u32(10);
  file.resize(offset);
  appendBytes(file, rle);
  put32(file, 14 + 16, compression);
  put32(file, 2, static_cast<std::uint32_t>(file.size()));
  return file;
}

TEST(Bitmap, RleDataMustReachTheEndOfTheImage) {
  // A pair with a count first is a run: 4, 7 paints four pixels of colour 7. After a 0 comes a
  // command: 0 ends the row, 1 ends the bitmap, 2 is a move with two more bytes, and 3 or more is
  // that many literal pixels. Painting every pixel is not enough: 4, 7, 0, 0, 4, 9 fills both rows
  // but lacks a closing mark, so it counts as truncated.
  const std::vector<std::pair<Bytes, bool>> table = {
      {{4, 7, 0, 0, 4, 9, 0, 1}, true},         // two rows and the end-of-bitmap mark
      {{4, 7, 0, 0, 4, 9, 0, 0}, true},         // every row ended
      {{4, 7, 0, 1}, true},                     // ended early: the rest is background
      {{0, 4, 1, 2, 3, 4, 0, 1}, true},         // literal pixels
      {{0, 2, 0, 1, 4, 7, 0, 1}, true},         // a move up by one row
      {{4, 7, 0, 0, 4, 9}, false},              // the data end in row 2
      {{4, 7}, false},
      {{0, 4, 1, 2}, false},                    // literal pixels cut off
      {{0, 2, 0}, false},                       // a move cut off
  };
  for (const auto& [rle, complete] : table) {
    // The bytes themselves label the row, since the table has no names.
    SCOPED_TRACE(::testing::PrintToString(rle));
    if (complete) {
      EXPECT_NO_THROW(readBitmapFile(rleBitmap(rle), "x.bmp"));
    } else {
      // EXPECT_THROW would check the type alone; the message has to be caught to be compared, so
      // that a rejection for another reason does not pass.
      try {
        readBitmapFile(rleBitmap(rle), "x.bmp");
        ADD_FAILURE() << "accepted";
      } catch (const FormatError& error) {
        EXPECT_NE(std::string(error.what()).find("x.bmp: truncated RLE pixel data"), std::string::npos) << error.what();
      }
    }
  }
  // Four-bit literal runs count two pixels a byte.
  EXPECT_NO_THROW(readBitmapFile(rleBitmap({0, 3, 0x12, 0x30, 0, 1}, 2, 4), "x.bmp"));
  // Five pixels need three bytes and only two follow, so the run is cut off. The three pixels
  // above fit in two bytes, with half a byte unused.
  EXPECT_THROW(readBitmapFile(rleBitmap({0, 5, 0x12, 0x30}, 2, 4), "x.bmp"), FormatError);
}

// Shared by the bitmap and icon rejection tests. The input is built when its row runs, and the
// message needs to be only a part of the error text, so a row may leave out the file name or the
// tail.
struct BadFile {
  const char* what;
  std::function<Bytes()> make;
  const char* message;
};

// The offset counts from the start of the file, so a header field lies 14 bytes further on than in
// the resource form. A width of 2 writes 16 bits and any other value writes 32. Planes (26) and
// bit count (28) are neighbours of 16 bits each: a 32-bit write of 2 at byte 26 would also set the
// bit count to 0.
Bytes patched(BitmapSpec layout, std::size_t offset, std::uint32_t value, int width = 4) {
  Bytes bytes = test::makeBitmap(layout);
  if (width == 2)
    put16(bytes, offset, static_cast<std::uint16_t>(value));
  else
    put32(bytes, offset, value);
  return bytes;
}

TEST(Bitmap, RejectionsSayWhatIsWrong) {
  // The default layout is 4 x 2 pixels at 24 bits: headers to byte 54, then 24 bytes of pixels.
  // Each row spoils one thing in a good file, so the check it names is the one that answers. For
  // the colour table, 4 bits allow 16 entries and 17 are claimed; for the truncated table, 256
  // entries of four bytes would start at byte 54 and the file stops at 100.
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
      {"pixel offset", [] { return patched({}, 10, 20); },
       "x.bmp: the header and colour table (bytes 14 to 54) overlap the pixel data, which the file says begin at byte 20"},
      {"pixel offset past end", [] { return patched({}, 10, 5000); }, "x.bmp: the pixel data offset 5000 is outside the file"},
      {"truncated pixels", [] { Bytes b = test::makeBitmap({}); b.pop_back(); return b; },
       "x.bmp: truncated pixel data (23 of 24 bytes)"},
      {"truncated header", [] { Bytes b = test::makeBitmap({}); b.resize(30); return b; }, "x.bmp: truncated bitmap header"},
  };
  for (const BadFile& row : table) {
    SCOPED_TRACE(row.what);
    try {
      // Just FormatError is caught. An exception of another type leaves the test body, which fails
      // the test and skips the rows after it.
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
  // Header, 32-bit colour pixels, then the one-bit mask: a mask row of 32 pixels is 4 bytes, and
  // there are 32 of them.
  EXPECT_EQ(images[1].data.size(), 40u + 32 * 32 * 4 + 4 * 32);
  // The second argument is the resource id of the first image; the others count up from it, here
  // 5, 6 and 7.
  const Bytes group = buildIconGroup(images, 5);
  // The group has a 6-byte header and 14 bytes an image. A directory entry in the file takes 16,
  // because it ends in a 4-byte file offset where the group has a 2-byte id.
  EXPECT_EQ(group.size(), 6u + 14 * 3);
  const std::vector<IconGroupEntry> entries = parseIconGroup(ByteView(group, "group"));
  ASSERT_EQ(entries.size(), 3u);
  // The order of the images must survive, since the id is tied to the position. The sizes must
  // match the data to be stored under those ids.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].id, 5 + i);
    EXPECT_EQ(entries[i].size, images[i].data.size());
    EXPECT_EQ(entries[i].image.width, images[i].width);
    EXPECT_EQ(entries[i].image.bitCount, 32);
    EXPECT_EQ(entries[i].image.planes, 1);
  }
  // A PNG image is taken as it is.
  Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  // Behind the signature there are just zeros and no real chunk, so this image can be accepted
  // only if its contents are not examined further.
  png.resize(80, 0);
  Bytes withPng = test::makeIcon({16});
  // The directory entry starts at byte 6 and has its data size 8 bytes in; it must match the PNG
  // image that replaces the bitmap.
  put32(withPng, 6 + 8, static_cast<std::uint32_t>(png.size()));
  // Header and one directory entry make 6 + 16 = 22 bytes. Cutting there removes the bitmap, and
  // the PNG lands where the entry's unchanged offset points.
  withPng.resize(22);
  appendBytes(withPng, png);
  put16(withPng, 6 + 6, 0);  // no bit count in the directory
  const std::vector<IconImage> pngImages = readIconFile(withPng, "png.ico");
  EXPECT_EQ(pngImages.at(0).data, png);
  // With 0 in the directory the depth falls back to 32 for a PNG image.
  EXPECT_EQ(pngImages.at(0).bitCount, 32);
}

TEST(Icon, RejectionsSayWhatIsWrong) {
  // A one-image icon of 16 pixels is 22 bytes of directory and 40 + 1024 + 64 = 1128 bytes of
  // image; its mask rows of 2 bytes are padded to 4. A count of 100 would need 6 + 1600 bytes of
  // directory, more than the file has. In the last row the size field and the file are both cut to
  // 600, so the image still lies inside the file and the check on its own contents has to find the
  // loss.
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
  // The length comes from strlen, so the text ends at its first zero byte and suits only
  // single-byte encodings such as UTF-8.
  const auto bytes = [](const char* text) { return Bytes(text, text + std::strlen(text)); };
  EXPECT_NO_THROW(checkManifest(bytes("<?xml version=\"1.0\"?>\n<assembly/>"), "m"));
  // A UTF-8 byte-order mark and blanks before the root element are allowed.
  EXPECT_NO_THROW(checkManifest(bytes("\xEF\xBB\xBF  <assembly manifestVersion=\"1.0\"/>"), "m"));
  EXPECT_THROW(checkManifest(bytes(""), "m"), FormatError);
  EXPECT_THROW(checkManifest(bytes("assembly"), "m"), FormatError);
  // Being XML is not enough: the root element must be an assembly.
  EXPECT_THROW(checkManifest(bytes("<?xml version=\"1.0\"?><html/>"), "m"), FormatError);
}

TEST(Manifest, Utf8ActiveCodePageIsMergedKeepingTheRest) {
  const auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  const auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
  // The element declares its own default namespace, so the same text can be put into parents with
  // or without a prefix.
  const std::string setting =
      "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>";
  struct Row {
    std::string manifest, merged;
  };
  // The rows follow the choice of place: an existing activeCodePage has its value replaced,
  // otherwise the setting becomes the first child of windowsSettings, otherwise a new application
  // element goes in just before the closing assembly tag. A self-closing element has to be opened
  // first: "<windowsSettings />" loses its slash but keeps the blank, which gives
  // "<windowsSettings >". An activeCodePage inside an XML comment is left alone.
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
    // Reading the value back ties the writer to the reader: both must find the same element.
    EXPECT_EQ(manifestActiveCodePage(merged), std::optional<std::string>("UTF-8"));
    EXPECT_EQ(withUtf8ActiveCodePage(merged), merged);  // a second wrap changes nothing
  }
  // A setting that is commented out counts as absent, in line with the merge above.
  EXPECT_EQ(manifestActiveCodePage(bytes("<assembly><!-- <activeCodePage>UTF-8</activeCodePage> --></assembly>")),
            std::nullopt);
  // Blanks around the value are trimmed, so callers can compare it directly.
  EXPECT_EQ(manifestActiveCodePage(bytes("<assembly><activeCodePage> Legacy </activeCodePage></assembly>")),
            std::optional<std::string>("Legacy"));
  // The whole element goes, tags and value, while its parent and the sibling behind it stay as
  // they were.
  EXPECT_EQ(text(withoutActiveCodePage(bytes("<assembly><w><activeCodePage>UTF-8</activeCodePage><x/></w></assembly>"))),
            "<assembly><w><x/></w></assembly>");
  // Without a closing assembly tag there is no place for the setting, so the merge throws instead
  // of returning the text unchanged.
  EXPECT_THROW(withUtf8ActiveCodePage(bytes("<assembly>")), FormatError);
}

// The text as UTF-16 with its byte-order mark.
Bytes utf16(const std::string& ascii, bool little) {
  // The input must be ASCII, because each character becomes one unit with a zero high byte. The
  // character "<" (0x3C) is written as 3C 00 in little-endian order and as 00 3C in big-endian
  // order.
  Bytes out = little ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF};
  for (char c : ascii) {
    out.push_back(little ? static_cast<std::uint8_t>(c) : 0);
    out.push_back(little ? 0 : static_cast<std::uint8_t>(c));
  }
  return out;
}

TEST(Manifest, AUtf16ManifestIsEmbeddedAsUtf8) {
  // The declared encoding has to change with the bytes, or the XML declaration would contradict
  // them. The version, the standalone attribute and the CR LF behind the declaration are kept.
  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<assembly/>";
  const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<assembly/>";
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    const Bytes converted = manifestAsUtf8(utf16(declared, little), "m");
    EXPECT_EQ(std::string(converted.begin(), converted.end()), expected);
    // This is the order of use the test relies on: the text is converted first, then checked as
    // UTF-8.
    EXPECT_NO_THROW(checkManifest(converted, "m"));
    // Without a declaration the text is merely converted.
    const Bytes bare = manifestAsUtf8(utf16("<assembly/>", little), "m");
    EXPECT_EQ(std::string(bare.begin(), bare.end()), "<assembly/>");
  }
  const Bytes plain = {'<', 'a', 's', 's', 'e', 'm', 'b', 'l', 'y', '/', '>'};
  // Without a UTF-16 byte-order mark the bytes come back unchanged.
  EXPECT_EQ(manifestAsUtf8(plain, "m"), plain);
  Bytes odd = utf16("<assembly/>", true);
  // One more byte makes 2 + 22 + 1 = 25, which leaves half a unit at the end.
  odd.push_back('x');
  EXPECT_THROW(manifestAsUtf8(odd, "m"), FormatError);
  Bytes lone = utf16("<assembly/>", true);
  // In little-endian order these two bytes form the unit 0xD800. The length stays even, so it is
  // the missing partner that is rejected and not the byte count.
  lone.push_back(0x00);
  lone.push_back(0xD8);  // a high surrogate without its partner
  EXPECT_THROW(manifestAsUtf8(lone, "m"), FormatError);
}

}  // namespace
}  // namespace pravonix
