// How a Windows program's C run-time splits its command line into arguments: the reference
// against which the unit tests read the child's command line, as the runtime would.
#pragma once

#include <string>
#include <vector>

// The program name runs to the closing quote when it starts with one, else to the first
// blank or tab; no backslash rule applies to it. In every later argument, 2n backslashes
// before a quote give n backslashes and the quote opens or closes a quoted part; 2n + 1
// give n and a literal quote; backslashes before anything else stay as they are. Blanks and
// tabs outside a quoted part separate arguments.
inline std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> argv;
    size_t at = 0;
    std::string program;
    if (at < line.size() && line[at] == '"') {
        for (at++; at < line.size() && line[at] != '"'; at++) program += line[at];
        if (at < line.size()) at++;
    } else {
        for (; at < line.size() && line[at] != ' ' && line[at] != '\t'; at++) program += line[at];
    }
    argv.push_back(program);
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) at++;
        if (at >= line.size()) return argv;
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                backslashes++;
                at++;
            }
            if (at < line.size() && line[at] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2) argument += '"';
                else quoted = !quoted;
                at++;
            } else {
                argument.append(backslashes, '\\');
                if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t')))
                    argument += line[at++];
            }
        }
        argv.push_back(argument);
    }
}
