// PE header parsing and the rewrite that gives an image a new resource section.
#include "pe_image.h"

#include <algorithm>

namespace pravonix {
namespace {

constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kInitializedData = 0x00000040;
constexpr std::uint32_t kResourceCharacteristics = 0x40000040;  // initialized data, readable

// Offsets inside the COFF header and the optional header. Up to the checksum and the
// subsystem they are the same in PE32 and PE32+; the 64-bit header's wider image base and
// stack and heap sizes move the directory count and the directories 16 bytes on.
constexpr std::uint32_t kMachine = 0;
constexpr std::uint32_t kNumberOfSections = 2;
constexpr std::uint32_t kCharacteristics = 18;
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::uint32_t kSubsystem = 68;
constexpr std::uint32_t kPointerToSymbolTable = 8;
constexpr std::uint32_t kSizeOfOptionalHeader = 16;
// This 8 counts from the optional header, while kPointerToSymbolTable's 8 counts from the COFF
// header. Each constant must be added to the base that its uses in PeImage pair it with.
constexpr std::uint32_t kSizeOfInitializedData = 8;
constexpr std::uint32_t kSectionAlignment = 32;
constexpr std::uint32_t kFileAlignment = 36;
constexpr std::uint32_t kSizeOfImage = 56;
constexpr std::uint32_t kSizeOfHeaders = 60;
constexpr std::uint32_t kCheckSum = 64;
constexpr std::uint32_t kNumberOfRvaAndSizes = 92;
constexpr std::uint32_t kDataDirectories = 96;
constexpr std::uint32_t kNumberOfRvaAndSizesPlus = 108;
constexpr std::uint32_t kDataDirectoriesPlus = 112;

// A power of two shares no bit with the number below it: 0x1000 & 0xFFF is 0, but 0x1800 & 0x17FF
// leaves 0x1000. Zero would pass that test, so it is ruled out first.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Overwrites one 40-byte header at `offset`. A name shorter than 8 bytes is padded with zeros, a
// longer one is cut, and one of exactly 8 has no terminator.
void writeSectionHeader(Bytes& out, std::size_t offset, const Section& section) {
  for (std::size_t i = 0; i < 8; ++i) out.at(offset + i) = i < section.name.size() ? section.name[i] : 0;
  put32(out, offset + 8, section.virtualSize);
  put32(out, offset + 12, section.virtualAddress);
  put32(out, offset + 16, section.rawSize);
  put32(out, offset + 20, section.rawPointer);
  for (std::size_t i = 24; i < 36; ++i) out.at(offset + i) = 0;  // no relocations or line numbers
  put32(out, offset + 36, section.characteristics);
}

// Sizes and offsets are summed in 64 bits and narrowed only here, so a sum such as 0xFFFFF000 +
// 0x2000 is reported rather than wrapping round to 0x1000.
std::uint32_t checkedU32(std::uint64_t value, const std::string& label) {
  if (value > 0xFFFFFFFFu) throw FormatError(label + ": the result would be larger than 4 GiB");
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// Takes the larger of the two sizes, since either may exceed the other, and adds in 64 bits so
// that a section near the top of the address space does not wrap.
std::uint64_t Section::virtualEnd() const {
  return static_cast<std::uint64_t>(virtualAddress) + std::max(virtualSize, rawSize);
}

// Checks the headers in the order in which each part locates the next, and throws FormatError at
// the first that does not hold. The other methods read header fields through the offsets stored
// here without checking them again.
PeImage::PeImage(Bytes file, std::string label) : file_(std::move(file)), label_(std::move(label)) {
  ByteView view(file_, label_);
  if (view.size() < 0x40 || view.u16(0) != 0x5A4D) throw FormatError(label_ + ": not a Windows executable (no MZ header)");
  const std::uint32_t peOffset = view.u32(0x3C);
  // The 24 bytes are the 4-byte signature and the 20-byte COFF header, so the COFF fields read
  // below are in bounds.
  if (!view.has(peOffset, 24) || view.u32(peOffset) != 0x00004550)
    throw FormatError(label_ + ": not a PE executable (no PE signature at " + hex(peOffset) + ")");
  coffOffset_ = peOffset + 4;
  optionalOffset_ = coffOffset_ + 20;
  const std::uint16_t optionalSize = view.u16(coffOffset_ + kSizeOfOptionalHeader);
  if (!view.has(optionalOffset_, 2)) throw FormatError(label_ + ": truncated optional header");
  const std::uint16_t magic = view.u16(optionalOffset_);
  if (magic != kPe32Magic && magic != kPe32PlusMagic)
    throw FormatError(label_ + ": unknown optional header magic " + hex(magic));
  pe32Plus_ = magic == kPe32PlusMagic;
  const std::uint32_t directories = pe32Plus_ ? kDataDirectoriesPlus : kDataDirectories;
  // Reaching the start of the directories also covers the fixed fields before them, including the
  // directory count, which ends just there: 92 + 4 = 96 in PE32 and 108 + 4 = 112 in PE32+.
  if (optionalSize < directories || !view.has(optionalOffset_, optionalSize))
    throw FormatError(label_ + ": truncated or too small optional header");
  directoriesOffset_ = optionalOffset_ + directories;
  directoryCount_ = view.u32(optionalOffset_ + (pe32Plus_ ? kNumberOfRvaAndSizesPlus : kNumberOfRvaAndSizes));
  // With all 16 entries the optional header needs at least 96 + 128 = 224 bytes in PE32 and 112 +
  // 128 = 240 in PE32+. The 8ull keeps a huge count from overflowing the product.
  if (directoryCount_ > 16 || directories + 8ull * directoryCount_ > optionalSize)
    throw FormatError(label_ + ": the data directory count " + std::to_string(directoryCount_) +
                      " does not fit the optional header");
  sectionAlignment_ = view.u32(optionalOffset_ + kSectionAlignment);
  fileAlignment_ = view.u32(optionalOffset_ + kFileAlignment);
  if (!isPowerOfTwo(sectionAlignment_) || !isPowerOfTwo(fileAlignment_) || fileAlignment_ > sectionAlignment_ ||
      fileAlignment_ > 0x10000)
    throw FormatError(label_ + ": invalid section or file alignment");
  sizeOfHeaders_ = view.u32(optionalOffset_ + kSizeOfHeaders);
  if (sizeOfHeaders_ > view.size()) throw FormatError(label_ + ": the headers extend past the end of the file");

  const std::uint16_t count = view.u16(coffOffset_ + kNumberOfSections);
  // The table starts where the declared optional header size ends, not after the last directory,
  // so any padding between them is respected.
  sectionTableOffset_ = optionalOffset_ + optionalSize;
  if (count == 0 || count > 96) throw FormatError(label_ + ": implausible section count " + std::to_string(count));
  if (!view.has(sectionTableOffset_, std::uint64_t{kSectionHeaderSize} * count))
    throw FormatError(label_ + ": truncated section table");
  // The aligned end of the previous section, below which the next may not start. It keeps the
  // sections ascending and apart in memory, which lets withResourceSection take the last one as
  // the highest.
  std::uint64_t previousEnd = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t at = sectionTableOffset_ + i * kSectionHeaderSize;
    Section section;
    // The name ends at the first zero byte or after 8 characters, whichever comes first.
    for (std::uint32_t c = 0; c < 8 && view.u8(at + c) != 0; ++c) section.name.push_back(static_cast<char>(view.u8(at + c)));
    section.virtualSize = view.u32(at + 8);
    section.virtualAddress = view.u32(at + 12);
    section.rawSize = view.u32(at + 16);
    section.rawPointer = view.u32(at + 20);
    section.characteristics = view.u32(at + 36);
    // A section without file data may hold any raw pointer, so it is not checked here, and later
    // code looks at rawSize before it uses the pointer.
    if (section.rawSize != 0 && !view.has(section.rawPointer, section.rawSize))
      throw FormatError(label_ + ": section " + section.name + " extends past the end of the file (truncated?)");
    if (section.virtualAddress < previousEnd || section.virtualAddress % sectionAlignment_ != 0)
      throw FormatError(label_ + ": section " + section.name + " is out of order or misaligned in memory");
    previousEnd = alignUp(section.virtualEnd(), sectionAlignment_);
    if (previousEnd > 0xFFFFFFFFu) throw FormatError(label_ + ": section " + section.name + " ends beyond 4 GiB");
    sections_.push_back(section);
  }
}

// An index beyond the file's own count gives an empty entry, so callers can ask for any directory
// and test for zero.
DataDirectory PeImage::directory(unsigned index) const {
  if (index >= directoryCount_) return {};
  ByteView view(file_, label_);
  const std::uint32_t at = directoriesOffset_ + 8 * index;
  return {view.u32(at), view.u32(at + 4)};
}

std::uint16_t PeImage::machine() const { return ByteView(file_, label_).u16(coffOffset_ + kMachine); }

std::string architectureName(std::uint16_t machine) {
  if (machine == kMachineI386) return "x86";
  if (machine == kMachineAmd64) return "x64";
  return "machine " + hex(machine);
}

bool PeImage::isDll() const { return (ByteView(file_, label_).u16(coffOffset_ + kCharacteristics) & kFileDll) != 0; }

std::uint16_t PeImage::subsystem() const { return ByteView(file_, label_).u16(optionalOffset_ + kSubsystem); }

// `count` is the size of the table about to be written. The limit starts at the end of the headers
// and drops to the lowest thing found after the table. With a table at 0x200, five headers end at
// 0x2C8, which may touch the limit but not pass it.
void PeImage::checkSectionTableRoom(std::size_t count) const {
  const std::uint64_t end = sectionTableOffset_ + std::uint64_t{kSectionHeaderSize} * count;
  std::uint64_t limit = sizeOfHeaders_;
  std::string what = "the end of the headers";
  for (const Section& section : sections_) {
    if (section.rawSize != 0 && section.rawPointer < limit) {
      limit = section.rawPointer;
      what = "the data of section " + section.name;
    }
  }
  for (unsigned d = 0; d < directoryCount_; ++d) {
    const DataDirectory entry = directory(d);
    // The security directory holds a file offset rather than an address, so it cannot be compared
    // as the others are.
    if (d == kSecurityDirectory || entry.rva == 0 || entry.size == 0) continue;
    // Below the first section, an address is a file offset too.
    if (entry.rva >= sectionTableOffset_ && entry.rva < limit) {
      limit = entry.rva;
      what = d == kBoundImportDirectory ? "the bound import directory" : "data directory " + std::to_string(d);
    }
  }
  if (end > limit)
    throw FormatError(label_ + ": no room in the headers for another section: the section table would run into " +
                      what + " at " + hex(limit));
}

std::uint32_t PeImage::storedChecksum() const { return ByteView(file_, label_).u32(optionalOffset_ + kCheckSum); }

// `layout` supplies only the header offset, so `image` must have its optional header at the same
// place. The checksum covers the subsystem field and is therefore computed after it is written.
void setSubsystem(Bytes& image, const PeImage& layout, std::uint16_t subsystem) {
  const std::size_t optional = layout.optionalHeaderOffset();
  put16(image, optional + kSubsystem, subsystem);
  put32(image, optional + kCheckSum, peChecksum(image, optional + kCheckSum));
}

std::uint32_t PeImage::computeChecksum() const { return peChecksum(file_, optionalOffset_ + kCheckSum); }

// The end is exclusive. A section at 0x1000 with virtual size 0x1800 and raw size 0x1A00 holds
// 0x1000 to 0x29FF. An address in a gap or in the headers gives -1.
int PeImage::sectionOfRva(std::uint32_t rva) const {
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (rva >= sections_[i].virtualAddress && rva < sections_[i].virtualEnd()) return static_cast<int>(i);
  return -1;
}

// The view runs from the address to the end of the section's file data. For a section at 0x2000
// with raw pointer 0x600 and raw size 0x400, address 0x2010 gives 0x3F0 bytes from file offset
// 0x610.
ByteView PeImage::fromRva(std::uint32_t rva) const {
  const int index = sectionOfRva(rva);
  if (index < 0) throw FormatError(label_ + ": address " + hex(rva) + " lies in no section");
  const Section& section = sections_[index];
  const std::uint32_t offset = rva - section.virtualAddress;
  // A section may be larger in memory than in the file; an address in that extra part has no bytes
  // to return.
  if (offset >= section.rawSize)
    throw FormatError(label_ + ": address " + hex(rva) + " lies outside the file data of section " + section.name);
  return ByteView(file_, label_).sub(std::uint64_t{section.rawPointer} + offset, section.rawSize - offset);
}

ByteView PeImage::atRva(std::uint32_t rva, std::uint32_t size) const {
  // An empty range is answered before the address is looked up, so it is accepted even when the
  // address lies in no section.
  if (size == 0) return ByteView(nullptr, 0, label_);
  ByteView rest = fromRva(rva);
  if (size > rest.size())
    throw FormatError(label_ + ": " + std::to_string(size) + " bytes at address " + hex(rva) +
                      " run past the end of their section");
  return rest.sub(0, size);
}

// The resource section can be rebuilt where it stands when it begins with the resource
// directory and nothing but base relocations follows it; nothing else may point into that tail.
bool PeImage::canReplaceInPlace(int index) const {
  const Section& resources = sections_[index];
  // If the directory began further into the section, rebuilding the section would drop whatever
  // stands before it.
  if (resources.virtualAddress != directory(kResourceDirectory).rva) return false;
  const DataDirectory relocations = directory(kRelocationDirectory);
  for (std::size_t i = index + 1; i < sections_.size(); ++i) {
    // Only the section directly after the resources can pass, so a second one behind it makes the
    // answer false.
    const bool onlyRelocations = i == static_cast<std::size_t>(index) + 1 && relocations.size != 0 &&
                                 relocations.rva == sections_[i].virtualAddress &&
                                 relocations.size <= sections_[i].rawSize;
    if (!onlyRelocations) return false;
  }
  const std::uint64_t tailStart = resources.virtualAddress;
  for (unsigned d = 0; d < directoryCount_; ++d) {
    // These three do not block the move: the resource and relocation entries are rewritten for the
    // new layout, and the security entry is no address.
    if (d == kResourceDirectory || d == kSecurityDirectory || d == kRelocationDirectory) continue;
    const DataDirectory entry = directory(d);
    if (entry.rva != 0 && entry.rva >= tailStart) return false;
  }
  // The output copies the file up to the end of the kept sections and appends the rest, so no
  // replaced or moved section may have its data before that point.
  std::uint64_t keptRawEnd = sizeOfHeaders_;
  for (int i = 0; i < index; ++i)
    if (sections_[i].rawSize) keptRawEnd = std::max<std::uint64_t>(keptRawEnd, std::uint64_t{sections_[i].rawPointer} + sections_[i].rawSize);
  for (std::size_t i = index; i < sections_.size(); ++i)
    if (sections_[i].rawSize && sections_[i].rawPointer < keptRawEnd) return false;
  return true;
}

// Plans the new section table first, then writes the file data in order, then patches the headers,
// and returns a new image while file_ stays as it was. `build` receives the final address of the
// section because resource data entries hold addresses, not offsets within the section. `notes`
// collects what the user should be told.
Bytes PeImage::withResourceSection(const std::function<Bytes(std::uint32_t)>& build,
                                   std::vector<std::string>& notes) const {
  if (directoryCount_ <= kResourceDirectory)
    throw FormatError(label_ + ": the optional header has no resource directory entry");
  const DataDirectory oldResources = directory(kResourceDirectory);
  const int oldIndex = oldResources.rva != 0 ? sectionOfRva(oldResources.rva) : -1;
  const bool inPlace = oldIndex >= 0 && canReplaceInPlace(oldIndex);
  // With .text, .rdata, .rsrc and .reloc, replacing in place keeps 2 sections and ends with 4;
  // otherwise all 4 are kept and a fifth is added.
  const std::size_t keepCount = inPlace ? static_cast<std::size_t>(oldIndex) : sections_.size();

  // rawEnd is where the data after the last section begins in the old file; keptRawEnd is how much
  // of the file is copied unchanged. They differ only when replacing in place.
  std::uint64_t rawEnd = sizeOfHeaders_;
  std::uint64_t keptRawEnd = sizeOfHeaders_;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (sections_[i].rawSize == 0) continue;
    const std::uint64_t end = std::uint64_t{sections_[i].rawPointer} + sections_[i].rawSize;
    rawEnd = std::max(rawEnd, end);
    if (i < keepCount) keptRawEnd = std::max(keptRawEnd, end);
  }

  // The new section table: kept sections, the resources, then the relocations that move.
  std::vector<Section> table(sections_.begin(), sections_.begin() + keepCount);
  Section resources;
  resources.name = ".rsrc";
  resources.characteristics = inPlace ? sections_[oldIndex].characteristics : kResourceCharacteristics;
  resources.virtualAddress = inPlace ? sections_[oldIndex].virtualAddress
                                     : checkedU32(alignUp(sections_.back().virtualEnd(), sectionAlignment_), label_);
  resources.rawPointer = checkedU32(alignUp(inPlace ? keptRawEnd : rawEnd, fileAlignment_), label_);
  const Bytes resourceData = build(resources.virtualAddress);
  // The virtual size is the exact length and the raw size is rounded up to the file alignment:
  // 0x1234 bytes with alignment 0x200 take 0x1400 in the file.
  resources.virtualSize = checkedU32(resourceData.size(), label_);
  resources.rawSize = checkedU32(alignUp(resourceData.size(), fileAlignment_), label_);
  table.push_back(resources);
  // Entry k is the old index of the section now at table[keepCount + 1 + k]; the copy loop and the
  // relocation shift below rely on that pairing.
  std::vector<std::size_t> movedFrom;
  if (inPlace) {
    for (std::size_t i = oldIndex + 1; i < sections_.size(); ++i) {
      Section moved = sections_[i];
      moved.virtualAddress = checkedU32(alignUp(table.back().virtualEnd(), sectionAlignment_), label_);
      moved.rawPointer = checkedU32(alignUp(std::uint64_t{table.back().rawPointer} + table.back().rawSize, fileAlignment_), label_);
      table.push_back(moved);
      movedFrom.push_back(i);
    }
  }
  checkSectionTableRoom(table.size());

  // What follows the last section in the file: kept, except a code signature.
  const DataDirectory signature = directory(kSecurityDirectory);
  std::uint64_t cutStart = 0, cutEnd = 0;
  if (signature.size != 0) {
    notes.push_back(label_ + ": its code signature was removed (the changed file would no longer match it); sign the output again");
    // The signature's bytes are cut out only when they lie wholly after the sections. Otherwise
    // cutEnd stays 0, which the code below takes as no cut.
    if (signature.rva >= rawEnd && std::uint64_t{signature.rva} + signature.size <= file_.size()) {
      cutStart = signature.rva;
      cutEnd = std::uint64_t{signature.rva} + signature.size;
    }
  }

  // This also copies the headers at their old offsets, so the stored header offsets are valid for
  // `out` as well.
  Bytes out(file_.begin(), file_.begin() + (inPlace ? keptRawEnd : rawEnd));
  out.resize(resources.rawPointer, 0);
  appendBytes(out, resourceData);
  out.resize(std::uint64_t{resources.rawPointer} + resources.rawSize, 0);
  for (std::size_t k = 0; k < movedFrom.size(); ++k) {
    const Section& oldSection = sections_[movedFrom[k]];
    const Section& newSection = table[keepCount + 1 + k];
    out.resize(newSection.rawPointer, 0);
    out.insert(out.end(), file_.begin() + oldSection.rawPointer, file_.begin() + oldSection.rawPointer + oldSection.rawSize);
  }
  const std::uint64_t overlayStart = out.size();
  // Maps an old file offset at or after rawEnd to its new place. With rawEnd 0x5000, overlayStart
  // 0x6000 and a cut from 0x5800 to 0x5C00, 0x5400 becomes 0x6400 and 0x5E00 becomes 0x6A00; an
  // offset inside the cut gives 0.
  const auto newOffsetOfOverlay = [&](std::uint64_t offset) -> std::uint64_t {
    if (offset < cutStart || cutEnd == 0) return overlayStart + (offset - rawEnd);
    if (offset >= cutEnd) return overlayStart + (offset - rawEnd) - (cutEnd - cutStart);
    return 0;
  };
  std::uint64_t overlayBytes = 0;
  for (std::uint64_t at = rawEnd; at < file_.size(); ++at) {
    if (cutEnd != 0 && at >= cutStart && at < cutEnd) continue;
    out.push_back(file_[at]);
    ++overlayBytes;
  }
  if (overlayBytes != 0 && overlayStart != rawEnd)
    notes.push_back(label_ + ": " + std::to_string(overlayBytes) + " bytes of data after the last section were kept; they now start at " + hex(overlayStart));

  // Headers: section table, counts, sizes, directories, symbol table pointer, checksum.
  put16(out, coffOffset_ + kNumberOfSections, static_cast<std::uint16_t>(table.size()));
  // Headers before keepCount came over with the copied bytes and have not changed.
  for (std::size_t i = keepCount; i < table.size(); ++i)
    writeSectionHeader(out, sectionTableOffset_ + i * kSectionHeaderSize, table[i]);
  put32(out, optionalOffset_ + kSizeOfImage, checkedU32(alignUp(table.back().virtualEnd(), sectionAlignment_), label_));
  std::uint64_t initialized = ByteView(file_, label_).u32(optionalOffset_ + kSizeOfInitializedData);
  // The old section's size is taken off before the new one is added, and never more than the
  // total, so the unsigned value cannot wrap. Moved relocations keep their size and need no
  // change.
  if (inPlace && (sections_[oldIndex].characteristics & kInitializedData)) initialized -= std::min<std::uint64_t>(initialized, sections_[oldIndex].rawSize);
  if (resources.characteristics & kInitializedData) initialized += resources.rawSize;
  put32(out, optionalOffset_ + kSizeOfInitializedData, checkedU32(initialized, label_));
  const std::uint32_t directories = directoriesOffset_;
  put32(out, directories + 8 * kResourceDirectory, resources.virtualAddress);
  put32(out, directories + 8 * kResourceDirectory + 4, resources.virtualSize);
  if (!movedFrom.empty()) {
    const DataDirectory relocations = directory(kRelocationDirectory);
    // The shift is unsigned and may stand for a move downwards: from 0x9000 to 0x8000 it is
    // 0xFFFFF000, and adding it to 0x9000 wraps to 0x8000.
    const std::uint32_t shift = table[keepCount + 1].virtualAddress - sections_[movedFrom[0]].virtualAddress;
    put32(out, directories + 8 * kRelocationDirectory, relocations.rva + shift);
  }
  if (signature.size != 0) {
    put32(out, directories + 8 * kSecurityDirectory, 0);
    put32(out, directories + 8 * kSecurityDirectory + 4, 0);
  }
  const std::uint32_t symbols = ByteView(file_, label_).u32(coffOffset_ + kPointerToSymbolTable);
  // The symbol table pointer is a file offset, so it must follow the data after the sections when
  // that moves. Zero means there is no table, and a pointer before rawEnd is left alone.
  if (symbols != 0 && symbols >= rawEnd) put32(out, coffOffset_ + kPointerToSymbolTable, checkedU32(newOffsetOfOverlay(symbols), label_));
  // Must stay the last write, because the sum covers every other byte of the file.
  put32(out, optionalOffset_ + kCheckSum, peChecksum(out, optionalOffset_ + kCheckSum));
  return out;
}

// Adds the file as little-endian 16-bit words, folding each carry back in, then adds the file
// length. The four checksum bytes count as zero, so the result does not depend on the value stored
// there. An odd last byte is the low half of a word: 4D 5A 01 gives 0x5A4D + 0x0001 + 3 = 0x5A51.
std::uint32_t peChecksum(const Bytes& file, std::size_t checksumOffset) {
  const auto byteAt = [&](std::size_t i) -> std::uint32_t {
    return i >= checksumOffset && i < checksumOffset + 4 ? 0 : file[i];
  };
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    sum += byteAt(i) | (i + 1 < file.size() ? byteAt(i + 1) << 8 : 0);
    // Folding at each step keeps the sum within 16 bits, so it cannot overflow however long the
    // file is: 0x1FFFE becomes 0xFFFF.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return sum + static_cast<std::uint32_t>(file.size());
}

}  // namespace pravonix
