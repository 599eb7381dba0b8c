# The Windows programs of the end-to-end tests: the recording runtime (installed by the
# harness as a test runtime's bin\javaw.exe), the message-box watcher, the starter that
# reports full 32-bit exit codes and the splash window probe. Plain C, small, imports
# only system DLLs.
foreach(helper recorder boxwatch starter splashprobe)
  add_executable(${helper} WIN32 ${CMAKE_CURRENT_LIST_DIR}/${helper}.c)
  set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_options(${helper} PRIVATE -Os -Wall -Wextra)
  target_link_options(${helper} PRIVATE -s)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/${helper}.c PROPERTIES
    OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/record.h)
endforeach()
# The same recording runtime as a console program: a test runtime's bin\java.exe, which
# the console form of the launcher starts.
add_executable(recorder-console ${CMAKE_CURRENT_LIST_DIR}/recorder.c)
set_target_properties(recorder-console PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(recorder-console PRIVATE -Os -Wall -Wextra)
target_link_options(recorder-console PRIVATE -s)
