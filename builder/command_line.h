// Windows command lines: how a list item of application.jvm_options or
// application.arguments is written so that the runtime's argument parser gives it back
// whole, and the command lines `pravonix preview` builds and splits.
#pragma once

#include <string>
#include <vector>

namespace pravonix {

// The item as written when it holds no blank, tab, double quote or "%" and is not empty;
// otherwise between double quotes, by the rules of CommandLineToArgvW and the Microsoft C
// run-time: a quote inside becomes \", and backslashes directly before a quote (the closing
// one included) are doubled. A "%" may start a placeholder whose expansion holds blanks.
std::string quoteArgument(const std::string& item);

// The command line a Windows shell builds from the path and arguments: each argument
// quoted when it holds a blank, a tab or a quote or is empty, so that the C run-time
// splits it back into the same arguments.
std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);
// The arguments msvcrt's start-up code makes of a command line (the program first).
std::vector<std::string> splitCommandLine(const std::string& commandLine);

}  // namespace pravonix
