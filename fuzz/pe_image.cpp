// Fuzz target: the tool's PE reader over arbitrary bytes: the headers, the resource tree,
// `show` in both forms, and a rebuild of the resource section read back unchanged.
//
// Input: the executable's bytes.
#include <optional>
#include <string>
#include <vector>

#include "builder_support.h"
#include "config_file.h"
#include "fuzz_support.h"
#include "pe_image.h"
#include "resource_tree.h"
#include "show.h"

using namespace pravonix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<PeImage> image;
    try {
        image.emplace(Bytes(data, data + size), "fuzz.exe");
    } catch (const FormatError&) {
        return 0;
    }
    // The accessors keep every view inside the file.
    for (unsigned index = 0; index < 16; index++) {
        DataDirectory directory = image->directory(index);
        try {
            ByteView view = image->atRva(directory.rva, directory.size);
            FUZZ_CHECK(view.size() == 0 || (view.data() >= image->file().data() &&
                                            view.data() + view.size() <= image->file().data() + image->file().size()),
                       "directory %u: a view outside the file", index);
        } catch (const FormatError&) {
        }
    }
    image->computeChecksum();

    ResourceTree tree;
    try {
        tree = readResources(*image);
    } catch (const FormatError&) {
        return 0;
    }
    for (ShowFormat format : {ShowFormat::Toml, ShowFormat::Json}) {
        std::string shown;
        try {
            shown = showConfiguration(*image, format);
        } catch (const FormatError&) {
            continue;
        }
        if (format != ShowFormat::Toml) continue;
        // What `show` prints is a file `wrap` takes; with --unchecked, whatever the values.
        ConfigResult again = readConfigurationText(shown, "shown.toml", "/nonexistent", true);
        for (const Diagnostic& diagnostic : again.diagnostics)
            FUZZ_CHECK(!diagnostic.error, "show's output is refused: %s\n%s", diagnostic.format().c_str(),
                       fuzz::shown(shown).c_str());
    }

    std::vector<std::string> notes;
    Bytes rebuilt;
    try {
        rebuilt = image->withResourceSection([&](std::uint32_t rva) { return buildResourceSection(tree, rva); }, notes);
    } catch (const FormatError&) {
        return 0;
    }
    // The tool's own output must read back, with the same resources.
    PeImage back(rebuilt, "rebuilt.exe");
    ResourceTree backTree = readResources(back);
    FUZZ_CHECK(fuzz::sameTree(tree, backTree), "the rebuilt resource section reads back differently");
    return 0;
}
