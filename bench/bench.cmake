# The benchmarks' programs (make bench), built only when asked for: on the Windows side
# the runtime stand-ins (the program and the launcher library), the minimal spawner and
# the two drivers; on the host the preparation pass over the fake platform, for callgrind.
# Of the 64-bit build only the stand-ins and the waiting spawner are asked for
# (bench-stand-ins): the 64-bit launcher's in-process figures use them.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(bench_helpers ${CMAKE_CURRENT_LIST_DIR}/helpers)
  # C symbols carry a leading underscore on 32-bit x86 only.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(bench_symbol_prefix "")
    set(bench_library_entry jliEntry)
  else()
    set(bench_symbol_prefix "_")
    set(bench_library_entry _jliEntry@12)
  endif()
  # The stand-ins and the spawner have no C run-time: each starts in its own entry and
  # imports kernel32 only, so that they cost what a process start costs and no more.
  foreach(program stamp spawner)
    add_executable(bench-${program} WIN32 EXCLUDE_FROM_ALL ${bench_helpers}/${program}.c)
    set_target_properties(bench-${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(bench-${program} PRIVATE -Os -Wall -Wextra)
    target_link_options(bench-${program} PRIVATE -s -nostartfiles -Wl,-e,${bench_symbol_prefix}${program}Entry)
  endforeach()
  # The launcher library's stand-in, bench-jli.dll, installed as bin\jli.dll; on 32-bit x86
  # it exports its functions under their stdcall-decorated names as well, as a runtime's does.
  add_library(bench-jli SHARED EXCLUDE_FROM_ALL ${bench_helpers}/jli.c)
  set_target_properties(bench-jli PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_options(bench-jli PRIVATE -Os -Wall -Wextra)
  target_link_options(bench-jli PRIVATE -s -static-libgcc -nostartfiles -Wl,-e,${bench_library_entry} -Wl,--add-stdcall-alias)
  set_source_files_properties(${bench_helpers}/stamp.c ${bench_helpers}/jli.c PROPERTIES
    OBJECT_DEPENDS ${bench_helpers}/stamp.h)
  # The spawner that waits for its child, the floor of a launcher that stays alive.
  add_executable(bench-waiter WIN32 EXCLUDE_FROM_ALL ${bench_helpers}/spawner.c)
  set_target_properties(bench-waiter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(bench-waiter PRIVATE SPAWNER_WAITS)
  target_compile_options(bench-waiter PRIVATE -Os -Wall -Wextra)
  target_link_options(bench-waiter PRIVATE -s -nostartfiles -Wl,-e,${bench_symbol_prefix}spawnerEntry)
  add_custom_target(bench-stand-ins DEPENDS bench-stamp bench-jli bench-waiter)
  foreach(program launchtime memprobe)
    add_executable(bench-${program} WIN32 EXCLUDE_FROM_ALL ${bench_helpers}/${program}.c)
    set_target_properties(bench-${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(bench-${program} PRIVATE -Os -Wall -Wextra)
    target_compile_definitions(bench-${program} PRIVATE _WIN32_WINNT=0x0601)
    target_link_options(bench-${program} PRIVATE -s)
  endforeach()
  add_custom_target(bench-programs DEPENDS bench-stand-ins bench-spawner bench-launchtime bench-memprobe)
else()
  # The launcher's logic and the simulator as the unit tests link them (cmake/host.cmake),
  # optimised as the host build is, and with line tables for callgrind's annotations.
  add_launcher_host_libraries(_bench -g)
  set_target_properties(launcher_logic_bench simulator_bench PROPERTIES EXCLUDE_FROM_ALL ON)
  add_executable(prepare-bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/prepare_bench.cpp)
  target_link_libraries(prepare-bench PRIVATE launcher_logic_bench)
  set_target_properties(prepare-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_custom_target(bench-programs DEPENDS prepare-bench)
endif()
