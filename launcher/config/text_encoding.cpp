// The encoding of the configured texts: the system's ANSI code page unless the
// configuration says UTF-8, which the executable's manifest then asks the system to speak.
#include "config/config.h"
#include "common/text.h"
#include "diag/diag.h"
#include "platform/platform.h"

void chooseTextEncoding() {
    if ((unsigned)readConfigInt(TextCodePage) != Utf8CodePage) return;
    setTextsAreUtf8(1);
    // A system older than Windows 10 1903 ignores the manifest's request and goes on
    // speaking its own code page: the launch goes on, and whoever reads the log learns
    // why characters outside that code page do not arrive.
    unsigned systemPage = ansiCodePage();
    if (systemPage != Utf8CodePage)
        logLine("Code page:\t%u configured, but the system speaks %u\n", Utf8CodePage, systemPage);
}
