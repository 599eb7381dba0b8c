// The fake's console: what the launcher writes to its standard error, and whether it has
// taken Ctrl+C and Ctrl+Break.
#include "simulator/fake.h"
#include "simulator/fake_world.h"

namespace fake {

std::string standardErrorText() {
    std::string all;
    for (const world::Happening& happening : world::w().happenings)
        if (happening.what == world::What::StandardError) all += happening.text;
    return all;
}

bool consoleInterruptsIgnored() { return world::countOf(world::What::InterruptsIgnored) > 0; }

}  // namespace fake

using namespace fake;
using namespace fake::world;

void writeStandardError(const char* text) {
    if (injected(Call::WriteStandardError)) return;
    // As the system's side writes it: each LF not after a CR as CR LF, and a line end
    // behind a text that lacks one.
    std::string out;
    char previous = 0;
    for (const char* at = text ? text : ""; *at; at++) {
        if (*at == '\n' && previous != '\r') out += '\r';
        out += *at;
        previous = *at;
    }
    if (previous != '\n') out += "\r\n";
    happen(What::StandardError, out);
}

void ignoreConsoleInterrupts() {
    if (injected(Call::IgnoreConsoleInterrupts)) return;
    happen(What::InterruptsIgnored);
}
