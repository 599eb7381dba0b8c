// The removal of "--pvx-" options as the rule reads, step by step: the reference that the
// unit tests and the fuzz targets compare the launcher's one-pass removal with.
#pragma once

#include <string>

// Find the first occurrence, find the first blank after it; cut there when there is none
// or it is the last character, else remove through the blank; again from the start until
// no occurrence is left.
inline std::string strippedByTheRule(std::string text) {
    for (;;) {
        size_t at = text.find("--pvx-");
        if (at == std::string::npos) return text;
        size_t blank = text.find(' ', at);
        if (blank == std::string::npos || blank + 1 == text.size())
            text.erase(at);
        else
            text.erase(at, blank + 1 - at);
    }
}
