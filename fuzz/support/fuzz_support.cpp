// Input layout and failure reporting for the fuzz targets.
#include "fuzz_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Cuts a fuzz input into text fields and gives the targets their text helpers and the abort behind
// FUZZ_CHECK. The constructor splits the raw bytes once; at() and byte() then read the stored
// fields and answer an index past the end with empty text or 0, so a target can use a field
// without first asking whether it is there.
Fields::Fields(const uint8_t* data, size_t size) {
    // One field exists before the first byte, so back() is valid and an empty input still counts
    // as one empty field.
    fields_.emplace_back();
    for (size_t i = 0; i < size; i++) {
        if (static_cast<char>(data[i]) == FieldSeparator)
            fields_.emplace_back();
        else
            fields_.back().push_back(static_cast<char>(data[i]));
    }
}

const std::string& Fields::at(size_t index) const {
    // Static, because the caller gets a reference that must outlive the call.
    static const std::string none;
    return index < fields_.size() ? fields_[index] : none;
}

unsigned Fields::byte(size_t field, size_t index) const {
    const std::string& text = at(field);
    return index < text.size() ? static_cast<unsigned char>(text[index]) : 0u;
}

void fail(const char* file, int line, const char* condition, const char* format, ...) {
    std::fprintf(stderr, "\n==== fuzz check failed at %s:%d: %s\n     ", file, line, condition);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    std::abort();
}

std::string cText(const std::string& bytes) {
    size_t nul = bytes.find('\0');
    return nul == std::string::npos ? bytes : bytes.substr(0, nul);
}

std::string repeated(const std::string& text, unsigned times) {
    // Starting from one copy makes 0 times the same as 1. The size is tested before each append,
    // so 40000 bytes repeated 3 times stop at 80000.
    std::string result = text;
    // Past twice the largest text the launcher holds, more length only slows the run.
    for (unsigned i = 1; i < times && result.size() < 65536; i++) result += text;
    return result;
}

std::string shown(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size() && i < 200; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            result += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            result += escape;
        }
    }
    if (text.size() > 200) result += "... (" + std::to_string(text.size()) + " bytes)";
    return result;
}

bool terminatedWithin(const char* buffer, size_t capacity) {
    return std::memchr(buffer, 0, capacity) != nullptr;
}

}  // namespace fuzz
