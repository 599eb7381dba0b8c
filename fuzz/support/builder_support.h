// Shared by the tool's fuzz targets: small valid inputs built in memory, and comparisons.
#pragma once

#include <string>

#include "byte_io.h"
#include "resource_tree.h"

namespace fuzz {

// The smallest 32-bit executable the tool accepts as a launcher: headers and one empty
// code section, no resources.
pravonix::Bytes minimalImage();
// A 1 x 1 pixel 24-bit .bmp file, a one-image .ico file and a manifest.
pravonix::Bytes tinyBitmapFile();
pravonix::Bytes tinyIconFile();
std::string tinyManifest();

bool sameTree(const pravonix::ResourceTree& a, const pravonix::ResourceTree& b);

}  // namespace fuzz
