// A host program that runs a real Java runtime through the launcher's own in-process code:
// the argument vector built by buildInProcessArguments, the library loaded through the
// seam (the simulator maps the runtime's bin\jli.dll to the host's libjli.so and loads it
// with dlopen), JLI_Launch found and called by runRuntimeInProcess.
//
//   jli_call LIBJLI EXE ARGUMENTS_FILE VERSION gui|console VECTOR_FILE
//
// ARGUMENTS_FILE holds the argument text the child would get behind its program; EXE
// becomes argv[0]. The vector is written to VECTOR_FILE, one argument a line, before the
// call. The exit code is JLI_Launch's result, or System.exit's, which ends the process
// inside the call; 120 to 123 are this program's own failures.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "launch/in_process.h"
#include "simulator/fake.h"

static InProcessArguments arguments;

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: jli_call LIBJLI EXE ARGUMENTS_FILE VERSION gui|console VECTOR_FILE\n");
        return 120;
    }
    std::ifstream textFile(argv[3], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(textFile)), std::istreambuf_iterator<char>());
    if (!textFile) return 121;
    const char* library = "C:\\Runtime\\bin\\jli.dll";
    fake::reset();
    fake::setHostLibrary(library, argv[1]);
    if (!buildInProcessArguments(argv[2], text.c_str(), &arguments)) return 122;
    {
        std::ofstream vector(argv[6], std::ios::binary);
        for (int i = 0; i < arguments.argc; i++) vector << arguments.argv[i] << "\n";
    }
    int exitCode = 0;
    if (!runRuntimeInProcess(library, arguments, std::strcmp(argv[5], "gui") == 0, argv[4], &exitCode)) return 123;
    std::fflush(stdout);
    return exitCode;
}
