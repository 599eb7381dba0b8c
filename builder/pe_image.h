// Reading a PE executable's headers, 32-bit (PE32) or 64-bit (PE32+), and writing a copy of
// it with a new resource section. All access to the file's bytes is bounds-checked;
// malformed input throws FormatError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "byte_io.h"

namespace pravonix {

struct Section {
  std::string name;
  std::uint32_t virtualSize = 0;
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawPointer = 0;
  std::uint32_t characteristics = 0;

  std::uint64_t virtualEnd() const;  // address after the section's memory image
};

struct DataDirectory {
  std::uint32_t rva = 0;  // for the security directory this is a file offset
  std::uint32_t size = 0;
};

enum DirectoryIndex : unsigned {
  kResourceDirectory = 2,
  kSecurityDirectory = 4,
  kRelocationDirectory = 5,
  kBoundImportDirectory = 11,  // its address is a file offset, normally in the header slack
};

class PeImage {
 public:
  // Parses the headers of `file`; `label` (usually the path) names the file in messages.
  PeImage(Bytes file, std::string label);

  const Bytes& file() const { return file_; }
  const std::string& label() const { return label_; }
  const std::vector<Section>& sections() const { return sections_; }
  DataDirectory directory(unsigned index) const;
  std::uint32_t storedChecksum() const;
  std::uint32_t computeChecksum() const;  // of the file as it is
  bool hasSignature() const { return directory(kSecurityDirectory).size != 0; }
  bool isDll() const;
  std::uint16_t subsystem() const;  // 2: a Windows GUI program, 3: a console program
  std::uint16_t machine() const;    // the COFF header's machine: kMachineI386, kMachineAmd64, ...
  bool isPe32Plus() const { return pe32Plus_; }  // the 64-bit optional header
  std::uint32_t optionalHeaderOffset() const { return optionalOffset_; }

  // `size` bytes at `rva`, which must lie inside one section's data in the file.
  ByteView atRva(std::uint32_t rva, std::uint32_t size) const;
  // The file data of the section holding `rva`, from `rva` to the end of that data.
  ByteView fromRva(std::uint32_t rva) const;

  // A copy of the image whose resource directory is the section that `build` returns for a
  // given section address. The old resource section is replaced where it is the last one
  // (base relocations behind it move along), otherwise the new one is appended. Data after
  // the last section is kept, a code signature is dropped; each such change adds a note.
  Bytes withResourceSection(const std::function<Bytes(std::uint32_t rva)>& build,
                            std::vector<std::string>& notes) const;

 private:
  int sectionOfRva(std::uint32_t rva) const;
  // Throws when `count` section headers would reach past the header slack: into the headers'
  // end, the first section's data, or data a linker keeps there (a bound import directory).
  void checkSectionTableRoom(std::size_t count) const;
  bool canReplaceInPlace(int section) const;

  Bytes file_;
  std::string label_;
  std::uint32_t coffOffset_ = 0;      // the COFF file header, after "PE\0\0"
  std::uint32_t optionalOffset_ = 0;  // the optional header
  std::uint32_t sectionTableOffset_ = 0;
  bool pe32Plus_ = false;
  std::uint32_t directoriesOffset_ = 0;  // the data directories, inside the optional header
  std::uint32_t directoryCount_ = 0;
  std::uint32_t sectionAlignment_ = 0;
  std::uint32_t fileAlignment_ = 0;
  std::uint32_t sizeOfHeaders_ = 0;
  std::vector<Section> sections_;
};

// The PE checksum of `file` with the four bytes at `checksumOffset` counted as zero.
std::uint32_t peChecksum(const Bytes& file, std::size_t checksumOffset);

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
// "x86" and "x64", the names executable.architecture takes, or the machine in hex.
std::string architectureName(std::uint16_t machine);

constexpr std::uint16_t kSubsystemWindowsGui = 2;
constexpr std::uint16_t kSubsystemWindowsConsole = 3;
// Sets the Subsystem field of `image`, whose headers are those of `layout` (a copy made by
// withResourceSection keeps them in place), and brings its checksum up to date.
void setSubsystem(Bytes& image, const PeImage& layout, std::uint16_t subsystem);

}  // namespace pravonix
