// One argument of a Windows command line: how a list item of application.jvm_options or
// application.arguments is written so that the runtime's argument parser gives it back whole.
#pragma once

#include <string>

namespace pravonix {

// The item as written when it holds no blank, tab, double quote or "%" and is not empty;
// otherwise between double quotes, by the rules of CommandLineToArgvW and the Microsoft C
// run-time: a quote inside becomes \", and backslashes directly before a quote (the closing
// one included) are doubled. A "%" may start a placeholder whose expansion holds blanks.
std::string quoteArgument(const std::string& item);

}  // namespace pravonix
