// Windows command lines: quoting an argument the way Windows programs split their command
// line, the line a shell builds from a program and its arguments, and the split back.
#include "command_line.h"

namespace pravonix {
namespace {

// The item as it is when it is not empty and holds none of `specials`; otherwise quoted.
std::string quotedWhenHolding(const std::string& item, const char* specials) {
  if (!item.empty() && item.find_first_of(specials) == std::string::npos) return item;
  std::string quoted = "\"";
  std::size_t backslashes = 0;  // the run of backslashes just copied
  for (char c : item) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes count only before a quote: there 2n of them give n.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, '\\');  // before the closing quote
  return quoted + "\"";
}

}  // namespace

std::string quoteArgument(const std::string& item) { return quotedWhenHolding(item, " \t\"%"); }

std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) line += " " + quotedWhenHolding(argument, " \t\"");
  return line;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  const std::size_t size = commandLine.size();
  // The program name: up to the closing quote, or up to a blank; backslashes are plain.
  std::string program;
  if (at < size && commandLine[at] == '"') {
    for (++at; at < size && commandLine[at] != '"'; ++at) program += commandLine[at];
    if (at < size) ++at;
  } else {
    for (; at < size && commandLine[at] != ' ' && commandLine[at] != '\t'; ++at) program += commandLine[at];
  }
  arguments.push_back(program);
  for (;;) {
    while (at < size && (commandLine[at] == ' ' || commandLine[at] == '\t')) ++at;
    if (at >= size) break;
    std::string argument;
    bool quoted = false;
    while (at < size && (quoted || (commandLine[at] != ' ' && commandLine[at] != '\t'))) {
      std::size_t backslashes = 0;
      while (at < size && commandLine[at] == '\\') {
        ++backslashes;
        ++at;
      }
      if (at < size && commandLine[at] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          argument += '"';
          ++at;
        } else if (quoted && at + 1 < size && commandLine[at + 1] == '"') {
          argument += '"';  // "" inside quotes: a quote, and the quoted part goes on
          at += 2;
        } else {
          quoted = !quoted;
          ++at;
        }
        continue;
      }
      argument.append(backslashes, '\\');
      if (at < size && (quoted || (commandLine[at] != ' ' && commandLine[at] != '\t'))) argument += commandLine[at++];
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace pravonix
