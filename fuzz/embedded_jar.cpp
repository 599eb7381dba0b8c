// Fuzz target: the tool's zip reader behind application.embed_jar, its manifest reading, and
// the layout for a place in a file: placed anywhere, an archive it accepted reads back as it was,
// but for the comments that hold a zip record signature, which are left out.
//
// Input: the jar file's bytes.
#include <string>
#include <vector>

#include "embedded_jar.h"
#include "fuzz_support.h"

using namespace pravonix;

namespace {

bool sameEntries(const JarArchive& a, const JarArchive& b) {
    if (a.entries.size() != b.entries.size()) return false;
    for (size_t i = 0; i < a.entries.size(); i++) {
        const ZipEntry& x = a.entries[i];
        const ZipEntry& y = b.entries[i];
        const Bytes comment = holdsRecordSignature(x.comment) ? Bytes() : x.comment;
        if (x.name != y.name || x.extra != y.extra || comment != y.comment || x.localOffset != y.localOffset ||
            x.method != y.method || x.crc != y.crc || x.compressedSize != y.compressedSize || x.size != y.size)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes file(data, data + size);
    manifestAttribute(std::string(file.begin(), file.end()), "Main-Class");
    JarArchive archive;
    try {
        archive = readJarFile(file, "fuzz.jar");
    } catch (const FormatError&) {
        return 0;
    }
    try {
        if (auto manifest = readManifest(archive)) manifestAttribute(*manifest, "Class-Path");
    } catch (const FormatError&) {
    }
    const size_t at = size % 1024;
    std::vector<std::string> notes;
    Bytes placed(at, 0x4D);
    const Bytes tail = placeJar(archive, at, notes);
    placed.insert(placed.end(), tail.begin(), tail.end());
    JarArchive again;
    try {
        again = readJarFile(placed, "placed.jar");
    } catch (const FormatError& error) {
        FUZZ_CHECK(false, "the placed archive is refused: %s", error.what());
    }
    FUZZ_CHECK(again.body == archive.body, "the placed archive's local part differs");
    FUZZ_CHECK(sameEntries(again, archive), "the placed archive's records differ");
    FUZZ_CHECK(again.comment == (holdsRecordSignature(archive.comment) ? Bytes() : archive.comment),
               "the placed archive's comment differs");
    return 0;
}
