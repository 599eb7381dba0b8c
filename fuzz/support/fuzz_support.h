// Shared by the fuzz targets: the layout of an input (fields split at the record
// separator byte), and the check that turns a broken promise into a recorded finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Fields of an input are separated by this byte (ASCII RS). It means nothing to the
// launcher or the tool, so no field loses a byte it would care about, and the seeds stay
// readable.
const char FieldSeparator = '\x1e';

class Fields {
public:
    Fields(const uint8_t* data, size_t size);
    size_t count() const { return fields_.size(); }
    bool has(size_t index) const { return index < fields_.size(); }
    // The field, or "" past the last one.
    const std::string& at(size_t index) const;
    // Byte `index` of field `field` as a number, or 0 when the field is shorter.
    unsigned byte(size_t field, size_t index) const;

private:
    std::vector<std::string> fields_;
};

// Prints what broke and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* file, int line, const char* condition, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The text up to its first NUL byte, as a C string would carry it.
std::string cText(const std::string& bytes);
// text repeated `times` times (at least once, and no longer than needed to pass 64 KiB):
// long values from short inputs.
std::string repeated(const std::string& text, unsigned times);
// Printable form of a text for messages: control bytes as \xNN, cut after 200 characters.
std::string shown(const std::string& text);
// True when buffer holds a NUL byte within its first capacity bytes.
bool terminatedWithin(const char* buffer, size_t capacity);

}  // namespace fuzz

#define FUZZ_CHECK(condition, ...)                                               \
    do {                                                                         \
        if (!(condition)) fuzz::fail(__FILE__, __LINE__, #condition, __VA_ARGS__); \
    } while (0)
