// Little-endian access to byte buffers. Every read is bounds-checked and throws FormatError
// instead of reading past the end, so corrupt or truncated input can never crash the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pravonix {

using Bytes = std::vector<std::uint8_t>;

// Input data that does not have the expected form; the message says what is wrong.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read-only window on bytes owned elsewhere; `label` names the data in error messages.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size, std::string label);
  ByteView(const Bytes& bytes, std::string label);

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }
  const std::string& label() const { return label_; }
  bool has(std::uint64_t offset, std::uint64_t length) const;

  std::uint8_t u8(std::uint64_t offset) const;
  std::uint16_t u16(std::uint64_t offset) const;
  std::uint32_t u32(std::uint64_t offset) const;
  ByteView sub(std::uint64_t offset, std::uint64_t length) const;
  Bytes copy(std::uint64_t offset, std::uint64_t length) const;

 private:
  void need(std::uint64_t offset, std::uint64_t length) const;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::string label_;
};

void put16(Bytes& out, std::size_t offset, std::uint16_t value);
void put32(Bytes& out, std::size_t offset, std::uint32_t value);
void append16(Bytes& out, std::uint16_t value);
void append32(Bytes& out, std::uint32_t value);
void appendBytes(Bytes& out, const Bytes& more);
void padTo(Bytes& out, std::size_t alignment);  // zero bytes up to the next multiple
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment);
std::string hex(std::uint64_t value);

}  // namespace pravonix
