# The Windows programs of the end-to-end tests: the recording runtime (installed by the
# harness as a test runtime's bin\javaw.exe, with its launcher library jli.dll beside it),
# the message-box watcher, the starter that reports full 32-bit exit codes, the splash
# window probe, a library to plant where none may be loaded from, and a native library with
# a dependency of its own (nativelib, nativedep) for the in-process form's library search. Plain C, small;
# apart from the recorder's jli.dll they import only system DLLs.
# The 64-bit build makes only the libraries: a 64-bit process cannot load a 32-bit
# one, so only a planted library of its own machine shows that the 64-bit launcher never
# loads it, and only a jli.dll of its own machine can run in its process. Every other
# helper stays 32-bit, since either launcher starts either kind of program.
foreach(library jli planted nativedep nativelib)
  add_library(${library} SHARED ${CMAKE_CURRENT_LIST_DIR}/${library}.c)
  set_target_properties(${library} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_options(${library} PRIVATE -Os -Wall -Wextra)
  target_link_options(${library} PRIVATE -s)
endforeach()
target_link_libraries(nativelib PRIVATE nativedep)
# JLI_Launch under its declared name as well as its stdcall-decorated one (32-bit; the
# 64-bit names carry no decoration).
target_link_options(jli PRIVATE -Wl,--add-stdcall-alias)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/jli.c PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/record.h)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  return()
endif()

# The same recording library with the decorated names alone (jli-decorated.def): the
# launcher must find JLI_Launch and JLI_CmdToArgs under them.
add_library(jli-decorated SHARED ${CMAKE_CURRENT_LIST_DIR}/jli.c ${CMAKE_CURRENT_LIST_DIR}/jli-decorated.def)
set_target_properties(jli-decorated PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(jli-decorated PRIVATE -Os -Wall -Wextra -DJLI_EXPORT=)
target_link_options(jli-decorated PRIVATE -s)

foreach(helper recorder boxwatch starter splashprobe)
  add_executable(${helper} WIN32 ${CMAKE_CURRENT_LIST_DIR}/${helper}.c)
  set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_options(${helper} PRIVATE -Os -Wall -Wextra)
  target_link_options(${helper} PRIVATE -s)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/${helper}.c PROPERTIES
    OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/record.h)
endforeach()
target_link_libraries(recorder PRIVATE jli)
# The same recording runtime as a console program: a test runtime's bin\java.exe, which
# the console form of the launcher starts.
add_executable(recorder-console ${CMAKE_CURRENT_LIST_DIR}/recorder.c)
set_target_properties(recorder-console PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(recorder-console PRIVATE -Os -Wall -Wextra)
target_link_options(recorder-console PRIVATE -s)
target_link_libraries(recorder-console PRIVATE jli)
