// Bounds-checked little-endian reads and the small writers the PE and resource code share.
#include "byte_io.h"

#include <cstdio>

namespace pravonix {

// Stores the pointer without copying, so the buffer must outlive this view and each view that sub
// cuts from it.
ByteView::ByteView(const std::uint8_t* data, std::size_t size, std::string label)
    : data_(data), size_(size), label_(std::move(label)) {}

// Takes data() and size() as they are now: a vector that grows later may move its bytes and leave
// the view dangling.
ByteView::ByteView(const Bytes& bytes, std::string label)
    : data_(bytes.data()), size_(bytes.size()), label_(std::move(label)) {}

// Subtracts after checking the offset, so no sum can wrap: with size 10, offset 8 and a length
// near 2^64, the length is compared with 2 and refused. Offset 10 with length 0 passes.
bool ByteView::has(std::uint64_t offset, std::uint64_t length) const {
  return offset <= size_ && length <= size_ - offset;
}

void ByteView::need(std::uint64_t offset, std::uint64_t length) const {
  if (!has(offset, length)) {
    throw FormatError(label_ + ": truncated: needs " + std::to_string(length) + " bytes at offset " +
                      hex(offset) + " but has only " + std::to_string(size_));
  }
}

std::uint8_t ByteView::u8(std::uint64_t offset) const {
  need(offset, 1);
  return data_[offset];
}

std::uint16_t ByteView::u16(std::uint64_t offset) const {
  need(offset, 2);
  return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
}

std::uint32_t ByteView::u32(std::uint64_t offset) const {
  need(offset, 4);
  return static_cast<std::uint32_t>(data_[offset]) | (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
}

ByteView ByteView::sub(std::uint64_t offset, std::uint64_t length) const {
  need(offset, length);
  // The new view counts from 0 again but keeps the label, so offsets in its error messages are
  // relative to its own start.
  return ByteView(data_ + offset, static_cast<std::size_t>(length), label_);
}

Bytes ByteView::copy(std::uint64_t offset, std::uint64_t length) const {
  need(offset, length);
  return Bytes(data_ + offset, data_ + offset + length);
}

void put16(Bytes& out, std::size_t offset, std::uint16_t value) {
  // Called only for its check of the last byte: it throws std::out_of_range, not FormatError,
  // before anything is written.
  out.at(offset + 1);
  out[offset] = static_cast<std::uint8_t>(value);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& out, std::size_t offset, std::uint32_t value) {
  out.at(offset + 3);
  // Low byte first: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendBytes(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
  if (alignment == 0) return value;
  // Division instead of a bit mask, so the alignment need not be a power of two: 13 to 4 gives 16
  // / 4 * 4 = 16, and 16 stays 16.
  return (value + alignment - 1) / alignment * alignment;
}

void padTo(Bytes& out, std::size_t alignment) { out.resize(alignUp(out.size(), alignment), 0); }

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace pravonix
