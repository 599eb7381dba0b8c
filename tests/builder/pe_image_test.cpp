// The PE reader and writer: what wrap writes into the fixture, how the layout changes,
// header problems, and corrupt or truncated input, which must give errors and never crash.
#include <gtest/gtest.h>

#include "pe_image.h"
#include "resource_tree.h"
#include "show.h"
#include "test_files.h"
#include "wrap.h"

namespace pravonix {
namespace {

// Takes PE images from fixtures or builds them with makePe, passes them through wrapImage, and
// reads the result back with PeImage and readResources to compare resources, sections and header
// fields. Tests that expect a refusal damage a valid image or leave no room in its headers, then
// check for FormatError and often its text. Remarks from wrapImage collect in a notes vector that
// one test may pass to several calls. The number here is 0x40, where makePe puts the PE signature,
// plus 4 bytes of signature and 20 of COFF header.
constexpr std::size_t kOptional = 0x58;  // the optional header in makePe images

// Sets each part of a configuration, so that one wrap writes values, a bitmap, an icon group, a
// manifest and a version record. Value 12 is empty on purpose: it must still become a resource,
// holding just the terminating zero. The two icon sizes give a group with two images.
Configuration sampleConfiguration() {
  Configuration config;
  config.values = {{1, "jre"}, {10, "Title \xE9"}, {14, "app.jar"}, {101, "failed"}, {12, ""}};
  config.bitmap = test::expectedDib({});
  config.icon = readIconFile(test::makeIcon({16, 32}), "icon");
  config.manifest = Bytes{'<', 'a', 's', 's', 'e', 'm', 'b', 'l', 'y', '/', '>'};
  VersionRecord version;
  version.fileVersion = {1, 2, 3, 4};
  version.strings = {{"FileVersion", "1.2.3.4"}, {"ProductName", "Sample"}};
  config.version = version;
  return config;
}

// Reads 32 bits at an offset counted from the start of the file, not from a header, so callers add
// the header's position themselves.
std::uint32_t headerField(const Bytes& image, std::size_t offset) { return ByteView(image, "image").u32(offset); }

// The word at 0x3C gives the position of the PE signature; 24 skips its 4 bytes and the 20-byte
// COFF header. Fixtures need this calculation because their PE header need not stand where makePe
// puts it.
std::size_t optionalOffset(const Bytes& image) { return headerField(image, 0x3C) + 24; }

// Wraps the fixture and checks the output in three steps: the resources that the configuration
// names, those it does not name, and then the headers and sections around them.
TEST(Wrap, TheOutputCarriesTheConfigurationBesideTheKeptResources) {
  const PeImage launcher(test::readFixture("stub.exe"), "stub.exe");
  const Configuration config = sampleConfiguration();
  std::vector<std::string> notes;
  const Bytes output = wrapImage(launcher, config, notes);
  EXPECT_TRUE(notes.empty());
  const PeImage wrapped(output, "out.exe");
  const ResourceTree tree = readResources(wrapped);
  // Each value is stored under its id in language 0x0400 and code page 1252, with one zero byte
  // after the text. The expected string gets that byte through push_back, so the comparison covers
  // the terminator as well.
  for (const auto& [id, text] : config.values) {
    SCOPED_TRACE(id);
    const ResourceData* data = findResource(tree, kRtRcData, id, 0x0400);
    ASSERT_NE(data, nullptr);
    std::string expected = text;
    expected.push_back('\0');
    EXPECT_EQ(std::string(data->bytes.begin(), data->bytes.end()), expected);
    EXPECT_EQ(data->codePage, 1252u);
  }
  EXPECT_EQ(tree.at(ResourceKey::number(kRtRcData)).size(), config.values.size() + 1);  // and the fixture's 500
  ASSERT_NE(findResource(tree, kRtBitmap, 1, 0x0409), nullptr);
  EXPECT_EQ(findResource(tree, kRtBitmap, 1, 0x0409)->bytes, *config.bitmap);
  const auto group = parseIconGroup(ByteView(findResource(tree, kRtGroupIcon, 1, 0x0409)->bytes, "group"));
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(tree.at(ResourceKey::number(kRtIcon)).size(), 2u);  // the fixture's own icon is gone
  // Images are numbered from 1 in the order of the configuration's icon. The group's id is used to
  // fetch each image, so the link from the group to its images is checked together with the data.
  for (std::size_t i = 0; i < group.size(); ++i) {
    EXPECT_EQ(group[i].id, i + 1);
    EXPECT_EQ(findResource(tree, kRtIcon, group[i].id, 0x0409)->bytes, (*config.icon)[i].data);
  }
  EXPECT_EQ(tree.at(ResourceKey::number(kRtManifest)).size(), 1u);
  EXPECT_EQ(findResource(tree, kRtManifest, 1, 0x0409)->bytes, *config.manifest);
  const VersionRecord version = parseVersionRecord(ByteView(findResource(tree, kRtVersion, 1, 0x0409)->bytes, "v"));
  EXPECT_EQ(version.strings, config.version->strings);

  // What the configuration does not name is kept as it was.
  const ResourceTree before = readResources(launcher);
  EXPECT_EQ(findResource(tree, kRtRcData, 500, 0x0409)->bytes, findResource(before, kRtRcData, 500, 0x0409)->bytes);
  EXPECT_EQ(tree.at(ResourceKey::number(6)).size(), before.at(ResourceKey::number(6)).size());

  // Headers: checksum, image size, the resource and relocation directories.
  EXPECT_EQ(wrapped.storedChecksum(), wrapped.computeChecksum());
  // The image size, 56 bytes into the optional header, is the end of the last section rounded up
  // to the 0x1000 section alignment. It must follow when the resource section grows and pushes
  // .reloc to a higher address.
  const Section& last = wrapped.sections().back();
  EXPECT_EQ(headerField(output, optionalOffset(output) + 56), alignUp(last.virtualEnd(), 0x1000));
  ASSERT_EQ(wrapped.sections().size(), launcher.sections().size());  // replaced in place
  // The resources are the last section but one, with .reloc behind them. That order still allows
  // replacement in place, because the relocation section can be moved.
  const Section& resources = wrapped.sections()[wrapped.sections().size() - 2];
  EXPECT_EQ(resources.name, ".rsrc");
  EXPECT_EQ(wrapped.directory(kResourceDirectory).rva, resources.virtualAddress);
  // The directory gives the size of the resource data itself, which equals the section's virtual
  // size and not its raw size, which is padded to the file alignment.
  EXPECT_EQ(wrapped.directory(kResourceDirectory).size, resources.virtualSize);
  EXPECT_EQ(last.name, ".reloc");
  EXPECT_EQ(wrapped.directory(kRelocationDirectory).rva, last.virtualAddress);
  const Section& oldRelocations = launcher.sections().back();
  // The relocation section may move in the file and in memory, but its bytes must be the same.
  // Each range begins at the raw pointer of its own image, since the two can differ.
  EXPECT_TRUE(std::equal(output.begin() + last.rawPointer, output.begin() + last.rawPointer + last.rawSize,
                         launcher.file().begin() + oldRelocations.rawPointer));
  EXPECT_EQ(last.virtualAddress % 0x1000, 0u);
  EXPECT_EQ(last.rawPointer % 0x200, 0u);
}

// Wraps twice and compares with a single wrap of the untouched launcher, byte for byte. The first
// configuration sets 32 values and a bitmap, the second just two values, so a leftover value, a
// leftover bitmap or a section that kept its larger size would make the images differ.
TEST(Wrap, RewrappingReplacesTheOldConfigurationEntirely) {
  const PeImage launcher(test::readFixture("stub.exe"), "stub.exe");
  Configuration first;
  for (std::uint16_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                           26, 27, 28, 101, 102, 103, 104})
    first.values[id] = "value " + std::to_string(id);
  first.bitmap = test::expectedDib({});
  Configuration second;
  second.values = {{14, "other.jar"}, {101, "again"}};
  std::vector<std::string> notes;
  const Bytes once = wrapImage(launcher, first, notes);
  const Bytes twice = wrapImage(PeImage(once, "once.exe"), second, notes);
  EXPECT_EQ(twice, wrapImage(launcher, second, notes));
  EXPECT_TRUE(notes.empty());
  // The same holds with an icon, a version record and a manifest in both.
  Configuration full = sampleConfiguration(), other = sampleConfiguration();
  // Only the values differ here; icon, version record and manifest are in both, and must be
  // replaced without leaving duplicates or changing the bytes.
  other.values = {{13, "--x"}};
  EXPECT_EQ(wrapImage(PeImage(wrapImage(launcher, full, notes), "full.exe"), other, notes),
            wrapImage(launcher, other, notes));
}

// With .data behind it, the resource section cannot grow in place, so wrapImage appends a section
// and points the resource directory there. A second wrap finds the resources last and must reuse
// that section.
TEST(Wrap, AnImageWhoseResourcesAreNotLastGetsANewSectionOnce) {
  ResourceTree old;
  // No configuration value uses id 300, so this resource has to be carried over into the new
  // section.
  putResource(old, kRtRcData, 300, 0x0409, {Bytes{'o', 'l', 'd'}, 0});
  test::PeSpec layout;
  // Sections start at 0x1000, 0x2000 and 0x3000. The resource section is built for 0x2000 because
  // its data entries hold image addresses, not offsets within the section; the address passed must
  // match the section's place in this list.
  layout.sections = {{".text", Bytes(100, 0xC3), 0x60000020},
                   {".rsrc", buildResourceSection(old, 0x2000), 0x40000040, kResourceDirectory},
                   {".data", Bytes(64, 0x11), 0xC0000040}};
  const Bytes input = test::makePe(layout);
  std::vector<std::string> notes;
  const Bytes once = wrapImage(PeImage(input, "in.exe"), sampleConfiguration(), notes);
  const PeImage wrapped(once, "once.exe");
  ASSERT_EQ(wrapped.sections().size(), 4u);
  EXPECT_EQ(wrapped.sections()[3].name, ".rsrc");
  // The three old sections fill one 0x1000 step each, so the next free address is 0x4000.
  EXPECT_EQ(wrapped.sections()[3].virtualAddress, 0x4000u);
  EXPECT_EQ(wrapped.directory(kResourceDirectory).rva, 0x4000u);
  for (std::size_t i = 0; i < 3; ++i) {  // the old sections' data is untouched
    const Section& s = wrapped.sections()[i];
    // The same raw pointer is used for both files, so this checks that the old sections kept their
    // file offsets as well as their bytes. The old .rsrc section stays too, although the directory
    // no longer points at it.
    EXPECT_TRUE(std::equal(input.begin() + s.rawPointer, input.begin() + s.rawPointer + s.rawSize, once.begin() + s.rawPointer));
  }
  EXPECT_EQ(findResource(readResources(wrapped), kRtRcData, 300, 0x0409)->bytes, (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(wrapped.storedChecksum(), wrapped.computeChecksum());
  const Bytes twice = wrapImage(wrapped, sampleConfiguration(), notes);
  EXPECT_EQ(PeImage(twice, "twice.exe").sections().size(), 4u);
  // Equal bytes mean that wrapping again with the same configuration changes nothing, not even the
  // section count or the checksum.
  EXPECT_EQ(twice, once);
}

// The 64-bit optional header puts its directories 16 bytes further on: the resources must
// be read and written there, and the directories beside them (the export table here) kept.
TEST(Wrap, A64BitImageGetsItsResourcesInItsOwnDirectories) {
  ResourceTree old;
  putResource(old, kRtRcData, 300, 0x0409, {Bytes{'o', 'l', 'd'}, 0});
  test::PeSpec layout;
  layout.pe32Plus = true;
  // The last member is the index of the data directory that points at the section: 0 is the export
  // table. Being third, .rsrc starts at 0x3000, the address its contents are built for.
  layout.sections = {{".text", Bytes(100, 0xC3), 0x60000020},
                     {".edata", Bytes(40, 0x22), 0x40000040, 0},
                     {".rsrc", buildResourceSection(old, 0x3000), 0x40000040, kResourceDirectory}};
  const Bytes input = test::makePe(layout);
  const PeImage launcher(input, "in64.exe");
  EXPECT_TRUE(launcher.isPe32Plus());
  EXPECT_EQ(launcher.machine(), kMachineAmd64);
  EXPECT_EQ(architectureName(launcher.machine()), "x64");
  EXPECT_EQ(launcher.directory(kResourceDirectory).rva, 0x3000u);
  ASSERT_NE(findResource(readResources(launcher), kRtRcData, 300, 0x0409), nullptr);
  std::vector<std::string> notes;
  const Bytes output = wrapImage(launcher, sampleConfiguration(), notes);
  const PeImage wrapped(output, "out64.exe");
  EXPECT_TRUE(wrapped.isPe32Plus());
  EXPECT_EQ(wrapped.directory(0).rva, launcher.directory(0).rva);
  EXPECT_EQ(wrapped.directory(0).size, launcher.directory(0).size);
  // Replaced in place, as the last section.
  ASSERT_EQ(wrapped.sections().size(), 3u);
  EXPECT_EQ(wrapped.directory(kResourceDirectory).rva, 0x3000u);
  EXPECT_EQ(wrapped.directory(kResourceDirectory).size, wrapped.sections()[2].virtualSize);
  const ResourceTree tree = readResources(wrapped);
  EXPECT_NE(findResource(tree, kRtRcData, 300, 0x0409), nullptr);  // kept: no configuration value
  ASSERT_NE(findResource(tree, kRtRcData, 14, 0x0400), nullptr);
  // Only the fields a new resource section changes differ in the optional header.
  const std::size_t optional = optionalOffset(input);
  // Walks the 240 bytes of the header, 112 before the directories and 16 directories of 8 bytes,
  // four at a time. The exceptions are the initialized data size at 8, the image size at 56, the
  // checksum at 64 and the size half of the resource directory. Its address half is not among
  // them, because the section stays at 0x3000.
  for (std::size_t at = optional; at < optional + 240; at += 4) {
    const bool changes = at == optional + 8 || at == optional + 56 || at == optional + 64 ||
                         at == optional + 112 + 8 * kResourceDirectory + 4;
    if (!changes) {
      EXPECT_EQ(headerField(output, at), headerField(input, at)) << "optional header + " << at - optional;
    }
  }
  EXPECT_EQ(wrapped.storedChecksum(), wrapped.computeChecksum());
  // A copy is changed so that output stays as wrapped was read from it; setSubsystem takes that
  // image to find the field in these bytes.
  Bytes console = output;
  setSubsystem(console, wrapped, kSubsystemWindowsConsole);
  EXPECT_EQ(PeImage(console, "console64.exe").subsystem(), kSubsystemWindowsConsole);
}

// The input has one section, then 8 appended bytes, then a 16-byte signature. Wrapping changes the
// file, which makes the signature invalid, so it goes, while the appended bytes must end up behind
// the new resource section.
TEST(Wrap, ASignatureIsDroppedAndAppendedDataKept) {
  test::PeSpec layout;
  layout.sections = {{".text", Bytes(100, 0xC3), 0x60000020}};
  layout.overlay = {'a', 'p', 'p', 'e', 'n', 'd', 'e', 'd'};
  Bytes input = test::makePe(layout);
  const std::uint32_t signatureAt = static_cast<std::uint32_t>(input.size());
  input.resize(input.size() + 16, 0x5E);
  // Unlike the other directories, the security directory holds a file offset and not an image
  // address, so the old end of the file can be written as it is. The directories of a 32-bit image
  // start 96 bytes into its optional header.
  put32(input, kOptional + 96 + 8 * kSecurityDirectory, signatureAt);
  put32(input, kOptional + 96 + 8 * kSecurityDirectory + 4, 16);
  std::vector<std::string> notes;
  const Bytes output = wrapImage(PeImage(input, "signed.exe"), sampleConfiguration(), notes);
  // Exactly two notes in this order. ASSERT is needed because both elements are read next.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("code signature was removed"), std::string::npos);
  EXPECT_NE(notes[1].find("8 bytes of data after the last section were kept"), std::string::npos);
  const PeImage wrapped(output, "out.exe");
  EXPECT_FALSE(wrapped.hasSignature());
  EXPECT_EQ(std::string(output.end() - 8, output.end()), "appended");
  EXPECT_EQ(wrapped.sections().size(), 2u);
  // The new section must end exactly where the appended 8 bytes begin. The sum is made in 64 bits
  // so that it cannot wrap around as two 32-bit numbers could.
  EXPECT_EQ(std::uint64_t{wrapped.sections()[1].rawPointer} + wrapped.sections()[1].rawSize, output.size() - 8);
}

// COFF symbols lie behind the sections and are found through a file offset in the header. When the
// resources change size, the table has to move and the offset has to change with it.
TEST(Wrap, TheSymbolTableStillFollowsTheSections) {
  const PeImage launcher(test::readFixture("stub-symbols.exe"), "stub-symbols.exe");
  const Bytes& input = launcher.file();
  const std::size_t coff = headerField(input, 0x3C) + 4;
  const std::uint32_t oldSymbols = headerField(input, coff + 8);
  const std::uint32_t count = headerField(input, coff + 12);
  // Without symbols in the fixture the offset would be 0 and the comparison below would prove
  // nothing.
  ASSERT_NE(oldSymbols, 0u);
  std::vector<std::string> notes;
  const Bytes output = wrapImage(launcher, sampleConfiguration(), notes);
  const std::uint32_t newSymbols = headerField(output, coff + 8);
  // A symbol record is 18 bytes. The string table follows directly, and its first four bytes give
  // its length including themselves, so the whole block is 18 times the count plus that length.
  const std::uint64_t tableSize = 18ull * count;
  const std::uint32_t stringsSize = headerField(input, oldSymbols + tableSize);
  // Keeps the comparison below inside the output; std::equal does not check the end of its second
  // range.
  ASSERT_LE(newSymbols + tableSize + stringsSize, output.size());
  EXPECT_TRUE(std::equal(input.begin() + oldSymbols, input.begin() + oldSymbols + tableSize + stringsSize,
                         output.begin() + newSymbols));
}

// The corrupt function edits a copy of a valid image in place and may also resize it; message is a
// part of the error text to look for, not all of it.
struct HeaderCase {
  const char* what;
  std::function<void(Bytes&)> corrupt;
  const char* message;
};

// Each row damages one thing in a valid two-section image, and the constructor of PeImage must
// refuse it with a message that names that problem.
TEST(PeImage, HeaderProblemsAreReportedClearly) {
  test::PeSpec layout;
  layout.sections = {{".text", Bytes(100, 0xC3), 0x60000020}, {".data", Bytes(10, 1)}};
  const Bytes good = test::makePe(layout);
  // The section table starts at kOptional + 224, which is 0x138, with 40 bytes per header; the
  // address is at 12 and the raw pointer at 20 in each. Ninety sections would need 0x138 + 3600
  // bytes and so end at 0xF48, past a file cut to 0x400. In the PE32+ row, 112 bytes plus 16
  // directories of 8 make 240, more than the 224 this header has.
  const std::vector<HeaderCase> table = {
      {"empty", [](Bytes& b) { b.clear(); }, "not a Windows executable (no MZ header)"},
      {"text", [](Bytes& b) { b.assign(100, 'x'); }, "not a Windows executable (no MZ header)"},
      {"PE offset outside", [](Bytes& b) { put32(b, 0x3C, 0x7FFFFFF0); }, "not a PE executable (no PE signature at 0x7ffffff0)"},
      {"no PE signature", [](Bytes& b) { b[0x40] = 'N'; }, "not a PE executable"},
      // A PE32+ header keeps its directory count 16 bytes further on, past this 32-bit one's.
      {"PE32+ magic in a 32-bit header", [](Bytes& b) { put16(b, kOptional, 0x20B); put32(b, kOptional + 108, 16); },
       "the data directory count 16 does not fit the optional header"},
      {"magic", [](Bytes& b) { put16(b, kOptional, 0x999); }, "unknown optional header magic 0x999"},
      {"optional header size", [](Bytes& b) { put16(b, 0x54, 40); }, "truncated or too small optional header"},
      {"directory count", [](Bytes& b) { put32(b, kOptional + 92, 17); }, "the data directory count 17 does not fit"},
      {"file alignment", [](Bytes& b) { put32(b, kOptional + 36, 0x300); }, "invalid section or file alignment"},
      {"section alignment", [](Bytes& b) { put32(b, kOptional + 32, 0x100); }, "invalid section or file alignment"},
      {"headers size", [](Bytes& b) { put32(b, kOptional + 60, 0x7FFFFFFF); }, "the headers extend past the end"},
      {"no sections", [](Bytes& b) { put16(b, 0x46, 0); }, "implausible section count 0"},
      {"section table", [](Bytes& b) { put16(b, 0x46, 90); b.resize(0x400); }, "truncated section table"},
      {"section data", [](Bytes& b) { put32(b, kOptional + 224 + 20, 0x7FFFFF00); },
       "section .text extends past the end of the file (truncated?)"},
      {"truncated", [](Bytes& b) { b.resize(0x700); }, "section .data extends past the end of the file"},
      {"order", [](Bytes& b) { put32(b, kOptional + 224 + 40 + 12, 0x1000); }, "section .data is out of order or misaligned"},
      {"misaligned", [](Bytes& b) { put32(b, kOptional + 224 + 12, 0x1004); }, "section .text is out of order or misaligned"},
  };
  for (const HeaderCase& row : table) {
    SCOPED_TRACE(row.what);
    Bytes bytes = good;
    row.corrupt(bytes);
    try {
      PeImage image(bytes, "x.exe");
      // Reached only if the constructor throws nothing. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
      EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
      // Each message must begin with the name given to the constructor, so that the user learns
      // which file is meant.
      EXPECT_EQ(std::string(error.what()).rfind("x.exe: ", 0), 0u) << error.what();
    }
  }
  // Shows that the undamaged image is accepted; otherwise the rows above could all fail for some
  // reason unrelated to their damage.
  EXPECT_NO_THROW(PeImage(good, "good.exe"));
}

TEST(PeImage, LayoutLimitsAreReported) {
  test::PeSpec full;
  // The section table starts at 0x138, and five headers of 40 bytes take 200 more, which ends
  // exactly at 0x200. A sixth header for the resources would pass the end of the headers.
  full.sizeOfHeaders = 0x200;  // room for five section headers
  for (int i = 0; i < 5; ++i) full.sections.push_back({".s" + std::to_string(i), Bytes(16, 1)});
  std::vector<std::string> notes;
  try {
    wrapImage(PeImage(test::makePe(full), "full.exe"), sampleConfiguration(), notes);
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(), "full.exe: no room in the headers for another section: the section table would run "
                               "into the end of the headers at 0x200");
  }
  test::PeSpec few;
  // The resource directory has index 2, so a header with two directories, 0 and 1, has no entry in
  // which the new section could be recorded.
  few.directoryCount = 2;
  few.sections = {{".text", Bytes(16, 1)}};
  EXPECT_THROW(wrapImage(PeImage(test::makePe(few), "few.exe"), sampleConfiguration(), notes), FormatError);
}

// Two sections whose table ends at 0x188, with `bytes` of a bound import directory at `at`.
Bytes withBoundImports(std::uint32_t at, const Bytes& bytes) {
  // Directory 11 is the bound import directory. The same number serves as its address and as the
  // file offset of the copy, which is right only inside the headers, where the two agree. The
  // bytes overwrite what is there, so the range from at to at plus their size must lie within the
  // built image.
  test::PeSpec layout;
  layout.sections = {{".text", Bytes(16, 1)}, {".data", Bytes(16, 2)}};
  Bytes pe = test::makePe(layout);
  put32(pe, 0x58 + 96 + 8 * 11, at);
  put32(pe, 0x58 + 96 + 8 * 11 + 4, static_cast<std::uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), pe.begin() + at);
  return pe;
}

// Adding a section writes 40 bytes behind the section table, here from 0x188 up to 0x1B0. The
// cases put something at the start of that range, directly after it, and in the middle of it.
TEST(PeImage, TheNewSectionHeaderNeverOverwritesWhatTheHeaderSlackHolds) {
  const Bytes bound(0x20, 0xB1);
  std::vector<std::string> notes;
  // Right behind the table, where the new header would go: refused, nothing overwritten.
  try {
    wrapImage(PeImage(withBoundImports(0x188, bound), "bound.exe"), sampleConfiguration(), notes);
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(), "bound.exe: no room in the headers for another section: the section table would run "
                               "into the bound import directory at 0x188");
  }
  // One header further on there is room, and the directory is kept as it was.
  const Bytes out = wrapImage(PeImage(withBoundImports(0x1B0, bound), "bound.exe"), sampleConfiguration(), notes);
  // The directory begins at 0x1B0, the very byte where the new header ends, so this is the
  // tightest case that must still be accepted. All 0x20 bytes are compared with what was put in.
  EXPECT_EQ(Bytes(out.begin() + 0x1B0, out.begin() + 0x1D0), bound);
  EXPECT_EQ(PeImage(out, "out.exe").sections().size(), 3u);

  // A first section whose data begin inside the headers, right behind the table.
  test::PeSpec layout;
  layout.sections = {{".text", Bytes(16, 1)}, {".data", Bytes(16, 2)}};
  Bytes early = test::makePe(layout);
  // Moves the raw pointer of .text to 0x190, inside the 0x188 to 0x1B0 range of the new header.
  // The lowest section data, not just the stated size of the headers, therefore limits the room.
  put32(early, 0x58 + 224 + 20, 0x190);
  std::fill(early.begin() + 0x190, early.begin() + 0x1A0, 1);
  try {
    wrapImage(PeImage(early, "early.exe"), sampleConfiguration(), notes);
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(), "early.exe: no room in the headers for another section: the section table would run "
                               "into the data of section .text at 0x190");
  }
}

// A resource section at 0x1000 whose `count` language entries all name one data entry of
// `size` bytes: each would be copied again.
Bytes sharedDataSection(std::uint32_t count, std::uint32_t size) {
  // Three tables follow each other, for type at 0, name at 24 and language at 48, each with a
  // 16-byte header and 8 bytes per entry. Behind them stand one 16-byte data entry and the data.
  // With a count of 2 the data entry is at 80 and the data at 96.
  Bytes section(64 + 8 * count + 16, 0);
  // Writes the number of numbered entries, which is at offset 14 of a table header. The field has
  // 16 bits, so count must not exceed 65535.
  const auto table = [&](std::size_t at, std::uint32_t entries) { put16(section, at + 14, static_cast<std::uint16_t>(entries)); };
  table(0, 1);
  put32(section, 16, kRtRcData);
  // The top bit says that the offset leads to another table; without it, as in the language
  // entries below, the offset leads to a data entry. Offsets count from the start of the section.
  put32(section, 20, 0x80000000u | 24);
  table(24, 1);
  put32(section, 40, 1);
  put32(section, 44, 0x80000000u | 48);
  table(48, count);
  const std::uint32_t dataEntry = 64 + 8 * count;
  // The languages run from 0 to count - 1 and so are distinct, yet they share one data entry. The
  // file grows by 8 bytes for each, while the data a reader copies grow by size.
  for (std::uint32_t i = 0; i < count; ++i) {
    put32(section, 64 + 8 * i, i);
    put32(section, 68 + 8 * i, dataEntry);
  }
  // Here an image address is needed and not a section offset, hence the 0x1000. The section must
  // therefore be the first in its image.
  put32(section, dataEntry, 0x1000 + dataEntry + 16);
  put32(section, dataEntry + 4, size);
  section.resize(section.size() + size, 0xAB);
  return section;
}

// Sharing data is allowed in itself; the limit is on the sum. Two hundred entries of 4000 bytes
// would unpack to 800000 bytes from a section of 64 + 1600 + 16 + 4000 = 5680, so a small file
// could demand a great deal of memory.
TEST(ResourceTree, ReadingIsBoundedByWhatTheFileHolds) {
  const auto image = [](std::uint32_t count, std::uint32_t size) {
    test::PeSpec layout;
    layout.sections = {{".rsrc", sharedDataSection(count, size), 0x40000040, kResourceDirectory}};
    return PeImage(test::makePe(layout), "shared.exe");
  };
  // Two languages sharing their data still fit the file.
  EXPECT_EQ(readResources(image(2, 1000)).at(ResourceKey::number(kRtRcData)).at(ResourceKey::number(1)).size(), 2u);
  // Two hundred copies of 4000 bytes do not: refused before they are made.
  try {
    readResources(image(200, 4000));
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& error) {
    EXPECT_EQ(std::string(error.what()), "shared.exe: the resources and their names add up to more bytes than the "
                                         "file holds (entries share them)");
  }
}

// Writes a tree as a section, reads it back through a whole image and compares. The tree mixes
// named and numbered types, a name beyond ASCII, two languages of one resource, empty data, the
// highest id 65535 and lengths that are not multiples of four.
TEST(ResourceTree, BuildsAndReadsBackNamesNumbersAndLanguages) {
  ResourceTree tree;
  ResourceKey namedType{true, 0, u"MYTYPE"}, namedName{true, 0, u"\u00C9L\u00C9MENT"};
  tree[namedType][namedName][0x0409] = {Bytes{1, 2, 3}, 0};
  tree[namedType][ResourceKey::number(5)][0] = {Bytes{}, 0};
  putResource(tree, kRtRcData, 1, 0x0400, {Bytes{'a', 0}, 1252});
  putResource(tree, kRtRcData, 1, 0x0409, {Bytes{'b', 0}, 0});
  putResource(tree, kRtRcData, 65535, 0x0400, {Bytes(1000, 7), 1251});
  putResource(tree, kRtBitmap, 1, 0x0409, {Bytes(33, 9), 0});
  test::PeSpec layout;
  layout.sections = {{".rsrc", buildResourceSection(tree, 0x1000), 0x40000040, kResourceDirectory}};
  const PeImage image(test::makePe(layout), "tree.exe");
  const ResourceTree back = readResources(image);
  ASSERT_EQ(back.size(), tree.size());
  // Looks up each entry of the original in the tree read back. The at() calls throw when a name or
  // language is missing, which also fails the test.
  for (const auto& [type, names] : tree) {
    ASSERT_EQ(back.count(type), 1u) << type.describe();
    for (const auto& [name, languages] : names) {
      for (const auto& [language, data] : languages) {
        SCOPED_TRACE(type.describe() + " " + name.describe() + " " + std::to_string(language));
        const ResourceData& read = back.at(type).at(name).at(language);
        EXPECT_EQ(read.bytes, data.bytes);
        EXPECT_EQ(read.codePage, data.codePage);
      }
    }
  }
  // Named entries come before numbered ones, as the loader's search expects.
  const ByteView section = image.fromRva(0x1000);
  // The root table counts its named entries at offset 12 and its numbered ones at 14: MYTYPE is
  // the one name, and the bitmap and raw data types are the two numbers.
  EXPECT_EQ(section.u16(12), 1u);
  EXPECT_EQ(section.u16(14), 2u);
  // Entries begin at offset 16 and take 8 bytes each. The top bit in the first word marks a name;
  // the numbered types follow in ascending order at 24 and 32, whatever order they were put into
  // the tree.
  EXPECT_EQ(section.u32(16) & 0x80000000u, 0x80000000u);
  EXPECT_EQ(section.u32(24), kRtBitmap);
  EXPECT_EQ(section.u32(32), kRtRcData);
}

// Three broken trees: a table that contains itself, data one level too high, and a table offset
// far beyond the 64-byte section. The first would never end if the reader followed it without a
// limit on depth.
TEST(ResourceTree, MalformedDirectoriesAreErrors) {
  Bytes looping(64, 0);
  put16(looping, 14, 1);                  // one numbered entry
  put32(looping, 16, 10);                 // type 10
  put32(looping, 20, 0x80000000u | 0);    // whose table is the root again
  Bytes dataAtTypeLevel(64, 0);
  put16(dataAtTypeLevel, 14, 1);
  put32(dataAtTypeLevel, 16, 10);
  put32(dataAtTypeLevel, 20, 32);         // data where a table belongs
  Bytes outside(64, 0);
  put16(outside, 14, 1);
  put32(outside, 16, 10);
  put32(outside, 20, 0x80000000u | 0x7000);
  for (const Bytes& directory : {looping, dataAtTypeLevel, outside}) {
    test::PeSpec layout;
    layout.sections = {{".rsrc", directory, 0x40000040, kResourceDirectory}};
    // Built outside the EXPECT_THROW, because the headers are valid and must be accepted: the
    // refusal has to come from readResources.
    const PeImage image(test::makePe(layout), "bad.exe");
    EXPECT_THROW(readResources(image), FormatError);
  }
}

// Every truncation and many corruptions of a real image: each must parse, or fail with
// FormatError; nothing else may happen (the sanitized build also catches stray reads).
void expectOnlyFormatErrors(const Bytes& bytes, int& accepted, int& rejected) {
  // Takes one input through reading, wrapping, reading the output again and showing it. Just
  // FormatError is caught, so another exception ends the calling test as a failure.
  Configuration config;
  config.values = {{1, "jre"}, {101, "x"}};
  try {
    const PeImage image(bytes, "corrupt.exe");
    readResources(image);
    std::vector<std::string> notes;
    const Bytes output = wrapImage(image, config, notes);
    showConfiguration(PeImage(output, "rewrapped.exe"), ShowFormat::Json);
    // Counted once the wrapped output has been read and shown. If showing the input itself then
    // fails for lack of a configuration, the same input is counted as rejected too, so the two
    // counters can add up to more than the number of inputs.
    ++accepted;
    showConfiguration(image, ShowFormat::Toml);  // fails on an image without configuration
  } catch (const FormatError&) {
    ++rejected;
  }
}

TEST(PeImage, CorruptOrTruncatedInputGivesErrorsNotCrashes) {
  const PeImage stub(test::readFixture("stub.exe"), "stub.exe");
  Configuration config = sampleConfiguration();
  std::vector<std::string> notes;
  // Runs over the plain fixture and over a wrapped one, so that the resources a configuration adds
  // are damaged as well.
  for (const Bytes& original : {stub.file(), wrapImage(stub, config, notes)}) {
    int accepted = 0, rejected = 0;
    // Cuts at each length below 0x800, where the headers are, and then at steps of 61. As an odd
    // step, it does not keep landing on the same place within aligned data.
    for (std::size_t length = 0; length < original.size(); length += length < 0x800 ? 1 : 61) {
      expectOnlyFormatErrors(Bytes(original.begin(), original.begin() + length), accepted, rejected);
    }
    const PeImage image(original, "original.exe");
    // The last section but one holds the resources, since .reloc comes last in this fixture and
    // wrapping keeps that order.
    const Section& resources = image.sections()[image.sections().size() - 2];
    std::vector<std::size_t> offsets;
    // Damage goes where structure is dense: the first 0x400 bytes of the file and up to 0x300 at
    // the start of the resources, where the directory tables are.
    for (std::size_t i = 0; i < 0x400; ++i) offsets.push_back(i);
    for (std::size_t i = 0; i < 0x300 && i < resources.rawSize; ++i) offsets.push_back(resources.rawPointer + i);
    for (std::size_t offset : offsets) {
      for (int variant = 0; variant < 4; ++variant) {
        Bytes bytes = original;
        // Tries no bits, all bits, the largest positive signed byte, and the old value with its
        // top bit flipped. Where the byte already has one of these values, the image stays
        // unchanged and is simply read again.
        const std::uint8_t values[] = {0x00, 0xFF, 0x7F, static_cast<std::uint8_t>(bytes[offset] ^ 0x80)};
        bytes[offset] = values[variant];
        expectOnlyFormatErrors(bytes, accepted, rejected);
      }
    }
    // Guards the test itself: if nearly all inputs were refused early, or hardly one was, the
    // later stages or the error paths would not have been exercised.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(rejected, 1000);
  }
}

}  // namespace
}  // namespace pravonix
