// Small valid inputs for the tool's fuzz targets, written field by field.
#include "builder_support.h"

namespace fuzz {

using pravonix::Bytes;
using pravonix::put16;
using pravonix::put32;

Bytes minimalImage() {
    Bytes file(0x400, 0);
    put16(file, 0, 0x5A4D);  // "MZ"
    put32(file, 0x3C, 0x40);
    put32(file, 0x40, 0x00004550);  // "PE\0\0"
    const size_t coff = 0x44, optional = coff + 20;
    put16(file, coff, 0x14C);        // i386
    put16(file, coff + 2, 1);        // one section
    put16(file, coff + 16, 0xE0);    // optional header size
    put16(file, coff + 18, 0x0102);  // executable, 32-bit
    put16(file, optional, 0x10B);    // PE32
    put32(file, optional + 16, 0x1000);  // entry point
    put32(file, optional + 28, 0x400000);  // image base
    put32(file, optional + 32, 0x1000);  // section alignment
    put32(file, optional + 36, 0x200);   // file alignment
    put16(file, optional + 40, 4);       // operating system version
    put16(file, optional + 48, 4);       // subsystem version
    put32(file, optional + 56, 0x2000);  // size of image
    put32(file, optional + 60, 0x200);   // size of headers
    put16(file, optional + 68, 2);       // GUI subsystem
    put32(file, optional + 92, 16);      // data directories
    const size_t section = optional + 0xE0;
    const char name[8] = {'.', 't', 'e', 'x', 't', 0, 0, 0};
    for (size_t i = 0; i < 8; i++) file[section + i] = (uint8_t)name[i];
    put32(file, section + 8, 0x10);      // virtual size
    put32(file, section + 12, 0x1000);   // virtual address
    put32(file, section + 16, 0x200);    // raw size
    put32(file, section + 20, 0x200);    // raw pointer
    put32(file, section + 36, 0x60000020);  // code, executable, readable
    file[0x200] = 0xC3;                  // ret
    return file;
}

Bytes tinyBitmapFile() {
    Bytes file(58, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, 58);
    put32(file, 10, 54);
    put32(file, 14, 40);
    put32(file, 18, 1);
    put32(file, 22, 1);
    put16(file, 26, 1);
    put16(file, 28, 24);
    put32(file, 34, 4);
    file[54] = 0x20;
    file[55] = 0x40;
    file[56] = 0x80;
    return file;
}

Bytes tinyIconFile() {
    const uint32_t imageSize = 40 + 4 + 4;  // header, one 32-bit pixel, one mask row
    Bytes file(6 + 16 + imageSize, 0);
    put16(file, 2, 1);  // icon
    put16(file, 4, 1);  // one image
    file[6] = 1;
    file[7] = 1;
    put16(file, 10, 1);
    put16(file, 12, 32);
    put32(file, 14, imageSize);
    put32(file, 18, 22);
    put32(file, 22, 40);
    put32(file, 26, 1);
    put32(file, 30, 2);  // the XOR and the AND mask, one row each
    put16(file, 34, 1);
    put16(file, 36, 32);
    put32(file, 42, 8);
    put32(file, 62, 0xFF204080);
    return file;
}

std::string tinyManifest() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
           "  <assemblyIdentity type=\"win32\" name=\"Fuzz.App\" version=\"1.0.0.0\"/>\n"
           "</assembly>\n";
}

bool sameTree(const pravonix::ResourceTree& a, const pravonix::ResourceTree& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (!(x->first == y->first) || x->second.size() != y->second.size()) return false;
        for (auto n = x->second.begin(), m = y->second.begin(); n != x->second.end(); ++n, ++m) {
            if (!(n->first == m->first) || n->second.size() != m->second.size()) return false;
            for (auto l = n->second.begin(), k = m->second.begin(); l != n->second.end(); ++l, ++k)
                if (l->first != k->first || l->second.bytes != k->second.bytes ||
                    l->second.codePage != k->second.codePage)
                    return false;
        }
    }
    return true;
}

}  // namespace fuzz
