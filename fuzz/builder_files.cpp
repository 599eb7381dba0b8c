// Fuzz target: the tool's readers of the files and records it embeds or reads back: the
// bitmap, the icon file and icon group, the manifest, the version record and version
// numbers, and the code-page conversions.
//
// Input: a selector byte (which reader, modulo 8, in the order of the switch below), a
// byte that picks the code page for the conversions, then the bytes to read.
#include <string>
#include <vector>

#include "byte_io.h"
#include "codepage.h"
#include "fuzz_support.h"
#include "image_files.h"
#include "version_record.h"

using namespace pravonix;

namespace {

bool sameRecord(const VersionRecord& a, const VersionRecord& b) {
    return a.fileVersion == b.fileVersion && a.productVersion == b.productVersion && a.strings == b.strings;
}

// Well-formed UTF-8 as the TOML reader guarantees it; what decodeText must produce.
bool isUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!length || i + length > text.size()) return false;
        for (size_t k = 1; k < length; k++)
            if (((unsigned char)text[i + k] >> 6) != 2) return false;
        i += length;
    }
    return true;
}

void readBitmap(const Bytes& bytes) {
    Bytes dib;
    try {
        dib = readBitmapFile(bytes, "fuzz.bmp");
    } catch (const FormatError&) {
        return;
    }
    describeBitmap(ByteView(dib, "dib"));  // what the reader accepted describes without complaint
}

void readIcon(const Bytes& bytes) {
    std::vector<IconImage> images;
    try {
        images = readIconFile(bytes, "fuzz.ico");
    } catch (const FormatError&) {
        return;
    }
    Bytes group = buildIconGroup(images, 1);
    std::vector<IconGroupEntry> entries = parseIconGroup(ByteView(group, "group"));
    FUZZ_CHECK(entries.size() == images.size(), "%zu images, %zu group entries", images.size(), entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        const IconGroupEntry& entry = entries[i];
        FUZZ_CHECK(entry.id == i + 1 && entry.size == images[i].data.size() && entry.image.width == images[i].width &&
                       entry.image.height == images[i].height && entry.image.bitCount == images[i].bitCount,
                   "group entry %zu differs from its image", i);
    }
}

void readVersion(const Bytes& bytes) {
    VersionRecord record;
    try {
        record = parseVersionRecord(ByteView(bytes, "version"));
    } catch (const FormatError&) {
        return;
    }
    Bytes rebuilt;
    try {
        rebuilt = buildVersionRecord(record);
    } catch (const FormatError&) {
        return;  // a record read from elsewhere may hold what the tool would not write
    }
    VersionRecord again = parseVersionRecord(ByteView(rebuilt, "rebuilt"));
    FUZZ_CHECK(sameRecord(record, again), "a rebuilt version record reads back differently");
}

void convertText(unsigned pageIndex, const std::string& bytes) {
    std::vector<int> pages = supportedCodePages();
    int page = pages[pageIndex % pages.size()];
    int undefined = 0;
    std::string utf8 = decodeText(bytes, page, &undefined);
    FUZZ_CHECK(isUtf8(utf8), "code page %d decodes to malformed UTF-8", page);
    EncodedText encoded = encodeText(utf8, page);
    if (!undefined)
        FUZZ_CHECK(encoded.bytes == bytes && encoded.unmappable.empty(),
                   "code page %d: \"%s\" comes back as \"%s\"", page, fuzz::shown(bytes).c_str(),
                   fuzz::shown(encoded.bytes).c_str());
    FUZZ_CHECK(utf16ToUtf8(utf8ToUtf16(utf8)) == utf8, "UTF-16 round trip changes \"%s\"", fuzz::shown(utf8).c_str());
}

void readVersionNumbers(const std::string& text) {
    auto numbers = parseVersionNumbers(text);
    if (!numbers) return;
    std::string formatted = formatVersionNumbers(*numbers);
    auto again = parseVersionNumbers(formatted);
    FUZZ_CHECK(again && *again == *numbers, "\"%s\" formats as \"%s\", which reads differently",
               fuzz::shown(text).c_str(), formatted.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    unsigned selector = data[0], page = data[1];
    Bytes bytes(data + 2, data + size);
    std::string text(bytes.begin(), bytes.end());
    switch (selector % 8) {
        case 0:
            readBitmap(bytes);
            break;
        case 1:
            try {
                describeBitmap(ByteView(bytes, "dib"));
            } catch (const FormatError&) {
            }
            break;
        case 2:
            readIcon(bytes);
            break;
        case 3:
            try {
                parseIconGroup(ByteView(bytes, "group"));
            } catch (const FormatError&) {
            }
            break;
        case 4:
            try {
                checkManifest(bytes, "fuzz.manifest");
            } catch (const FormatError&) {
            }
            break;
        case 5:
            readVersion(bytes);
            break;
        case 6:
            convertText(page, text);
            break;
        case 7:
            readVersionNumbers(text);
            break;
    }
    return 0;
}
