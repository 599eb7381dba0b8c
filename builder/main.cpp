// The pravonix command line: wrap, show, init and preview, with exit codes 0 (success),
// 1 (invalid input) and 2 (usage); preview ends with the simulated launcher's exit code.
#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "codepage.h"
#include "file_io.h"
#include "preview.h"
#include "show.h"
#include "starter.h"
#include "wrap.h"

#ifndef PRAVONIX_VERSION
// Turns the command line into one options value per verb and hands it to the function that does
// the work. main passes the words to run, which answers --help and --version first and then picks
// the verb; the verb's parser checks the words completely before any work starts. Mistakes in the
// words are thrown as UsageError and end with the usage text and code 2, while other exceptions
// end with their message and code 1. Otherwise the called function's result becomes the exit code.
#define PRAVONIX_VERSION "0.0.0"
#endif

namespace {

// Goes to standard error after a usage error and to standard output for --help. The options listed
// here are matched by hand in the parse functions below, so a new option needs a change in both
// places.
constexpr const char* kUsage =
    "usage: pravonix wrap CONFIG.toml [-o OUT.exe] [--launcher STUB.exe] [--set KEY=VALUE]... [--default KEY=VALUE]...\n"
    "                [--unchecked]\n"
    "       pravonix show APP.exe [--format toml|json]\n"
    "       pravonix init [FILE]\n"
    "       pravonix preview APP.exe [--at WINDOWS-PATH] [--registry FILE.reg]... [--env NAME=VALUE]...\n"
    "                [--env-file FILE]... [--cwd WINDOWS-FOLDER] [--map WINDOWS-FOLDER=HOST-FOLDER]...\n"
    "                [--wow64 | --no-wow64] [--free-memory MB] [--system-code-page PAGE]\n"
    "                [--format text|json] [-- ARGUMENTS...]\n"
    "       pravonix --help | --version\n";

// Printed after kUsage for --help only. The defaults it names are not taken from the code, so a
// changed default has to be changed here as well.
constexpr const char* kHelp =
    "pravonix writes the configuration of a Java application into a copy of the Pravonix\n"
    "launcher, a Windows executable that finds a Java runtime and starts the application.\n"
    "\n"
    "commands:\n"
    "  wrap CONFIG.toml   check CONFIG.toml and write a launcher that carries it\n"
    "    -o OUT.exe         the output (default: CONFIG with .exe in place of .toml)\n"
    "    --launcher STUB    the launcher to copy, of either build (default: pravonix-launcher.exe,\n"
    "                       or pravonix-launcher-x64.exe for executable.architecture = \"x64\",\n"
    "                       beside this tool, in its parent folder, or in ../share/pravonix/)\n"
    "    --set KEY=VALUE    override or add a key of CONFIG.toml, such as\n"
    "                       --set version.file_version=1.4.2.0 (checked as in the file; a path\n"
    "                       is relative to the current directory; the last --set of a key wins)\n"
    "    --default KEY=VALUE\n"
    "                       a key only where CONFIG.toml and every --set leave it out, as a build\n"
    "                       tool gives its project's version and jar (a default embed_jar also\n"
    "                       yields to application.jar and application.main_class)\n"
    "    --unchecked        write values that break the launcher's limits, with warnings\n"
    "  show APP.exe       print the configuration APP.exe carries\n"
    "    --format FORMAT    toml (default, a file wrap accepts) or json\n"
    "  init [FILE]        write a commented starter configuration to FILE, or to standard\n"
    "                     output without FILE or with -\n"
    "  preview APP.exe    run APP.exe's launcher logic on a simulated Windows machine and show\n"
    "                     what it would start, with which command line, working directory,\n"
    "                     variables and run mode, its debug log, and on a failure its message\n"
    "    --at PATH          APP.exe's Windows path (default C:\\Program Files\\NAME\\NAME.exe);\n"
    "                       the host folder that holds APP.exe appears as that folder\n"
    "    --registry FILE    a registry export (REGEDIT4 or version 5.00, 8-bit or UTF-16)\n"
    "    --env NAME=VALUE   a variable beside the plain Windows ones (empty value: none)\n"
    "    --env-file FILE    NAME=VALUE lines\n"
    "    --cwd FOLDER       the current directory at the start (default APP.exe's folder)\n"
    "    --map WIN=HOST     a further Windows folder backed by a host folder (read only)\n"
    "    --wow64            a 64-bit Windows, both registry views (the default)\n"
    "    --no-wow64         a 32-bit Windows\n"
    "    --free-memory MB   free physical memory for the heap shares (default 8192)\n"
    "    --system-code-page PAGE\n"
    "                       the code page the launcher's 8-bit calls speak: 1252, 1251, ... or\n"
    "                       utf-8 (default: utf-8 where the executable's manifest asks for it,\n"
    "                       as Windows 10 1903 and later honour it, else the executable's own)\n"
    "    --format FORMAT    text (default) or json\n"
    "    -- ARGUMENTS       the arguments the user gives APP.exe\n"
    "\n"
    "paths: runtime.bundled, application.jar and application.working_directory are relative to\n"
    "the executable's folder. Class-path entries (and the jar when it heads a class path) are\n"
    "passed as written, so they are relative to the working directory: write %EXEDIR%/lib/*.jar\n"
    "for the executable's folder. Each list item of application.jvm_options and\n"
    "application.arguments is one argument; a string is taken as the command-line text it is.\n"
    "\n"
    "exit codes: 0 success, 1 invalid input (nothing written), 2 usage; preview: the\n"
    "launcher's own exit code (and 1 or 2 with a message on standard error for its own errors)\n";

// Deliberately plain and not derived from std::exception: main can tell it from invalid input by
// its type, and so choose exit code 2 over 1.
struct UsageError {
  std::string message;
};

// Takes the value that follows the option at args[i], and moves i onto it.
std::string optionValue(const std::vector<std::string>& args, std::size_t& i) {
  // Only a missing word is an error. A following word that looks like an option is taken as the
  // value: "-o --unchecked" names an output called "--unchecked".
  if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
  return args[++i];
}

// A word that begins with "-" and is more than "-" alone: an option.
bool isOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Each verb's words after the verb itself, args[1] onwards.

pravonix::WrapOptions parseWrap(const std::vector<std::string>& args) {
  pravonix::WrapOptions options;
  std::vector<std::string> positional;
  // Starts at 1 because args[0] is the verb. Options and the configuration file may come in any
  // order.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o") options.output = optionValue(args, i);
    else if (args[i] == "--launcher") options.launcher = optionValue(args, i);
    else if (args[i] == "--unchecked") options.unchecked = true;
    else if (args[i] == "--set" || args[i] == "--default") {
      // Copied before optionValue moves i onto the value; afterwards args[i] would no longer name
      // the option for the test and the message below.
      const std::string option = args[i];
      const std::string text = optionValue(args, i);
      std::optional<pravonix::Override> override = pravonix::parseOverride(text, option == "--default");
      if (!override) throw UsageError{option + " takes KEY=VALUE, not " + text};
      // Both kinds go into one list in the order given, so later code can let the last --set of a
      // key win.
      options.overrides.push_back(*override);
    }
    else if (isOption(args[i])) throw UsageError{"unknown option " + args[i] + " for wrap"};
    else positional.push_back(args[i]);
  }
  // Checked after all words are read, so an unknown option is reported before a missing or second
  // file.
  if (positional.size() != 1) throw UsageError{"wrap takes one configuration file"};
  options.config = positional[0];
  return options;
}

// What parseShow hands to run: the two arguments of runShow. Without --format the output is TOML.
struct ShowCall {
  std::string executable;
  pravonix::ShowFormat format = pravonix::ShowFormat::Toml;
};

// Repeated --format options are allowed and the last one counts, but each value is checked when it
// is read, so a wrong one fails even if a valid one follows.
ShowCall parseShow(const std::vector<std::string>& args) {
  ShowCall call;
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--format") {
      const std::string value = optionValue(args, i);
      if (value == "toml") call.format = pravonix::ShowFormat::Toml;
      else if (value == "json") call.format = pravonix::ShowFormat::Json;
      else throw UsageError{"--format takes toml or json, not " + value};
    } else if (isOption(args[i])) {
      throw UsageError{"unknown option " + args[i] + " for show"};
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 1) throw UsageError{"show takes one executable"};
  call.executable = positional[0];
  return call;
}

// The file init writes; empty: standard output, which "-" names too, as it does for most
// tools (a file named "-" is still written as ./-).
std::string parseInit(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (isOption(args[i])) throw UsageError{"unknown option " + args[i] + " for init"};
    positional.push_back(args[i]);
  }
  // Unlike the other verbs, init works without a file, so only a second one is an error.
  if (positional.size() > 1) throw UsageError{"init takes at most one file"};
  return positional.empty() || positional[0] == "-" ? "" : positional[0];
}

// Options that may be repeated are collected in lists in the order given; for the single ones the
// last wins, so "--wow64 --no-wow64" ends as a 32-bit Windows. Files and folders are only noted
// here, not opened.
pravonix::PreviewOptions parsePreview(const std::vector<std::string>& args) {
  pravonix::PreviewOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Stays bound to the option word even when optionValue moves i on to the value.
    const std::string& arg = args[i];
    if (arg == "--") {
      // Everything behind "--" is taken as it stands, including words that begin with "-" and a
      // second "--". When nothing follows, the list is empty.
      options.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg == "--at") options.at = optionValue(args, i);
    else if (arg == "--registry") options.registryFiles.push_back(optionValue(args, i));
    else if (arg == "--env") options.environment.push_back(optionValue(args, i));
    else if (arg == "--env-file") options.environmentFiles.push_back(optionValue(args, i));
    else if (arg == "--cwd") options.currentDirectory = optionValue(args, i);
    else if (arg == "--map") options.maps.push_back(optionValue(args, i));
    else if (arg == "--system-code-page") {
      const std::string value = optionValue(args, i);
      std::string lower = value;
      // Lower case is used for the comparison only; the message quotes the value as typed. The
      // cast to unsigned char is needed because std::tolower is undefined for negative char
      // values.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // At most five digits keep std::stoi within the range of int, so it cannot throw: the
      // largest value is 99999.
      const bool number = !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
      // "UTF-8" in any case gives kUtf8CodePage, "1252" gives 1252, and anything else, such as
      // "latin1", gives 0 and goes on to the check below.
      const int page = lower == "utf-8" ? pravonix::kUtf8CodePage : number ? std::stoi(value) : 0;
      // UTF-8 is accepted separately, whether or not the list of supported pages has it.
      if (page != pravonix::kUtf8CodePage && !pravonix::isSupportedCodePage(page))
        throw UsageError{"--system-code-page takes one of " + pravonix::supportedCodePageList() +
                         ", or utf-8 (65001), not " + value};
      options.systemCodePage = page;
    } else if (arg == "--wow64") options.wow64 = true;
    else if (arg == "--no-wow64") options.wow64 = false;
    else if (arg == "--free-memory") {
      const std::string value = optionValue(args, i);
      // Digits only, so signs, blanks and units are refused, and at most nine of them, so
      // std::stoull cannot overflow. "4096" passes; "4GB" and "-1" do not.
      if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError{"--free-memory takes a number of MB, not " + value};
      options.freeMemoryMb = std::stoull(value);
    } else if (arg == "--format") {
      const std::string value = optionValue(args, i);
      if (value == "text") options.json = false;
      else if (value == "json") options.json = true;
      else throw UsageError{"--format takes text or json, not " + value};
    } else if (isOption(arg)) {
      throw UsageError{"unknown option " + arg + " for preview"};
    } else {
      positional.push_back(arg);
    }
  }
  // Arguments for the application that are given without "--" end up here as extra positional
  // words, hence the hint in the message.
  if (positional.size() != 1) throw UsageError{"preview takes one executable (its arguments go after --)"};
  options.executable = positional[0];
  return options;
}

// Looks through all words before choosing a verb, so "wrap --help" prints the help and does not
// complain about a missing file.
int run(const std::vector<std::string>& args, const char* argv0) {
  for (const std::string& arg : args) {
    // Without this stop, "preview APP.exe -- --help" would print this tool's help and not pass
    // --help to the application.
    if (arg == "--") break;  // what follows belongs to the previewed application
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "pravonix " << PRAVONIX_VERSION << "\n";
      return 0;
    }
  }
  // Must come before args[0] is read. It follows the loop, which does nothing for an empty list.
  if (args.empty()) throw UsageError{"no command given"};
  const std::string& command = args[0];
  // The tool's own path goes along because the default launcher is looked for relative to it. The
  // parser throws before runWrap is entered, so wrong usage writes nothing.
  if (command == "wrap") return pravonix::runWrap(parseWrap(args), pravonix::toolPath(argv0), std::cout, std::cerr);
  if (command == "show") {
    const ShowCall call = parseShow(args);
    return pravonix::runShow(call.executable, call.format, std::cout, std::cerr);
  }
  if (command == "init") return pravonix::runInit(parseInit(args), std::cout, std::cerr);
  // The result is the simulated launcher's exit code, so a 1 or 2 from here need not be an error
  // of this tool.
  if (command == "preview") return pravonix::runPreview(parsePreview(args), std::cout);
  throw UsageError{"unknown command " + command};
}

}  // namespace

// The one place where exceptions become exit codes. Both handlers write to standard error, which
// keeps standard output clear for what show, init and preview print.
int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc), argc > 0 ? argv[0] : nullptr);
  } catch (const UsageError& error) {
    std::cerr << "pravonix: " << error.message << "\n" << kUsage;
    // Only this case repeats the usage text; for invalid input the message alone is printed, as
    // the words themselves were right.
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "pravonix: " << error.what() << "\n";
    return 1;
  }
}
