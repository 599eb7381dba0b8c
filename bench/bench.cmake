# The benchmarks' programs (make bench), built only when asked for: on the Windows side
# the runtime stand-in, the minimal spawner and the two drivers; on the host the
# preparation pass over the fake platform, for callgrind.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(bench_helpers ${CMAKE_CURRENT_LIST_DIR}/helpers)
  # The stand-in and the spawner have no C run-time: each starts in its own entry and
  # imports kernel32 only, so that they cost what a process start costs and no more.
  foreach(program stamp spawner)
    add_executable(bench-${program} WIN32 EXCLUDE_FROM_ALL ${bench_helpers}/${program}.c)
    set_target_properties(bench-${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(bench-${program} PRIVATE -Os -Wall -Wextra)
    target_link_options(bench-${program} PRIVATE -s -nostartfiles -Wl,-e,_${program}Entry)
  endforeach()
  # The spawner that waits for its child, the floor of a launcher that stays alive.
  add_executable(bench-waiter WIN32 EXCLUDE_FROM_ALL ${bench_helpers}/spawner.c)
  set_target_properties(bench-waiter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(bench-waiter PRIVATE SPAWNER_WAITS)
  target_compile_options(bench-waiter PRIVATE -Os -Wall -Wextra)
  target_link_options(bench-waiter PRIVATE -s -nostartfiles -Wl,-e,_spawnerEntry)
  foreach(program launchtime memprobe)
    add_executable(bench-${program} WIN32 EXCLUDE_FROM_ALL ${bench_helpers}/${program}.c)
    set_target_properties(bench-${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(bench-${program} PRIVATE -Os -Wall -Wextra)
    target_compile_definitions(bench-${program} PRIVATE _WIN32_WINNT=0x0601)
    target_link_options(bench-${program} PRIVATE -s)
  endforeach()
  add_custom_target(bench-programs DEPENDS bench-stamp bench-spawner bench-waiter bench-launchtime bench-memprobe)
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
