// The system's descriptions of error codes, as an English Windows formats them, for the
// simulated machine's message boxes and debug log.
#include "simulator/fake.h"
#include "simulator/loaders.h"

namespace simulator {

// Registers a fixed table of Windows error codes and their English descriptions with the fake
// system, one call for each entry.
void setWindowsSystemTexts() {
    static const std::pair<unsigned, const char*> texts[] = {
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough memory resources are available to process this command."},
        {32, "The process cannot access the file because it is being used by another process."},
        {87, "The parameter is incorrect."},
        {122, "The data area passed to a system call is too small."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {183, "Cannot create a file when that file already exists."},
        {193, "%1 is not a valid Win32 application."},
        {203, "The system could not find the environment option that was entered."},
        {206, "The filename or extension is too long."},
        {1813, "The specified resource type cannot be found in the image file."},
        {1814, "The specified resource name cannot be found in the image file."},
    };
    // The line break is added here because Windows ends its own formatted system messages with
    // one: code 5 is registered as "Access is denied." followed by a carriage return and a line
    // feed. The "%1" in the text of code 193 is passed on as written, since nothing here fills it
    // in.
    for (const auto& item : texts) fake::setSystemMessage(item.first, std::string(item.second) + "\r\n");
}

}  // namespace simulator
