// The pravonix command line: wrap, show and init, with exit codes 0 (success),
// 1 (invalid input) and 2 (usage).
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "show.h"
#include "starter.h"
#include "wrap.h"

#ifndef PRAVONIX_VERSION
#define PRAVONIX_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kUsage =
    "usage: pravonix wrap CONFIG.toml [-o OUT.exe] [--launcher STUB.exe] [--set KEY=VALUE]... [--unchecked]\n"
    "       pravonix show APP.exe [--format toml|json]\n"
    "       pravonix init [FILE]\n"
    "       pravonix --help | --version\n";

constexpr const char* kHelp =
    "pravonix writes the configuration of a Java application into a copy of the Pravonix\n"
    "launcher, a Windows executable that finds a Java runtime and starts the application.\n"
    "\n"
    "commands:\n"
    "  wrap CONFIG.toml   check CONFIG.toml and write a launcher that carries it\n"
    "    -o OUT.exe         the output (default: CONFIG with .exe in place of .toml)\n"
    "    --launcher STUB    the launcher to copy (default: pravonix-launcher.exe beside this\n"
    "                       tool, in its parent folder, or in ../share/pravonix/)\n"
    "    --set KEY=VALUE    override or add a key of CONFIG.toml, such as\n"
    "                       --set version.file_version=1.4.2.0 (checked as in the file; a path\n"
    "                       is relative to the current directory; the last --set of a key wins)\n"
    "    --unchecked        write values that break the launcher's limits, with warnings\n"
    "  show APP.exe       print the configuration APP.exe carries\n"
    "    --format FORMAT    toml (default, a file wrap accepts) or json\n"
    "  init [FILE]        write a commented starter configuration to FILE or standard output\n"
    "\n"
    "paths: runtime.bundled, application.jar and application.working_directory are relative to\n"
    "the executable's folder. Class-path entries (and the jar when it heads a class path) are\n"
    "passed as written, so they are relative to the working directory: write %EXEDIR%/lib/*.jar\n"
    "for the executable's folder. Each list item of application.jvm_options and\n"
    "application.arguments is one argument; a string is taken as the command-line text it is.\n"
    "\n"
    "exit codes: 0 success, 1 invalid input (nothing written), 2 usage\n";

struct UsageError {
  std::string message;
};

// Takes the value that follows option `name`.
std::string optionValue(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
  return args[++i];
}

int run(const std::vector<std::string>& args, const char* argv0) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "pravonix " << PRAVONIX_VERSION << "\n";
      return 0;
    }
  }
  if (args.empty()) throw UsageError{"no command given"};
  const std::string command = args[0];
  std::vector<std::string> positional;
  if (command == "wrap") {
    pravonix::WrapOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "-o") options.output = optionValue(args, i);
      else if (args[i] == "--launcher") options.launcher = optionValue(args, i);
      else if (args[i] == "--unchecked") options.unchecked = true;
      else if (args[i] == "--set") {
        const std::string text = optionValue(args, i);
        std::optional<pravonix::Override> override = pravonix::parseOverride(text);
        if (!override) throw UsageError{"--set takes KEY=VALUE, not " + text};
        options.overrides.push_back(*override);
      }
      else if (args[i].size() > 1 && args[i][0] == '-') throw UsageError{"unknown option " + args[i] + " for wrap"};
      else positional.push_back(args[i]);
    }
    if (positional.size() != 1) throw UsageError{"wrap takes one configuration file"};
    options.config = positional[0];
    return pravonix::runWrap(options, pravonix::toolPath(argv0), std::cout, std::cerr);
  }
  if (command == "show") {
    pravonix::ShowFormat format = pravonix::ShowFormat::Toml;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--format") {
        const std::string value = optionValue(args, i);
        if (value == "toml") format = pravonix::ShowFormat::Toml;
        else if (value == "json") format = pravonix::ShowFormat::Json;
        else throw UsageError{"--format takes toml or json, not " + value};
      } else if (args[i].size() > 1 && args[i][0] == '-') {
        throw UsageError{"unknown option " + args[i] + " for show"};
      } else {
        positional.push_back(args[i]);
      }
    }
    if (positional.size() != 1) throw UsageError{"show takes one executable"};
    return pravonix::runShow(positional[0], format, std::cout, std::cerr);
  }
  if (command == "init") {
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i].size() > 1 && args[i][0] == '-') throw UsageError{"unknown option " + args[i] + " for init"};
      positional.push_back(args[i]);
    }
    if (positional.size() > 1) throw UsageError{"init takes at most one file"};
    return pravonix::runInit(positional.empty() ? "" : positional[0], std::cout, std::cerr);
  }
  throw UsageError{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc), argc > 0 ? argv[0] : nullptr);
  } catch (const UsageError& error) {
    std::cerr << "pravonix: " << error.message << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "pravonix: " << error.what() << "\n";
    return 1;
  }
}
