# Checks of the launcher as the Windows builds leave it, run from the host build's CTest
# after that build (the fixtures windows-build and windows64-build, cmake/host.cmake). They
# fail (never skip) when the launcher has not been built.
# Both launchers: the 32-bit one (at most 48 KiB, with the in-process call and the
# start-up cache) and the 64-bit one (at most 64 KiB).
get_filename_component(default_launcher ${CMAKE_BINARY_DIR}/../windows/pravonix-launcher.exe ABSOLUTE)
get_filename_component(default_launcher_x64 ${CMAKE_BINARY_DIR}/../windows64/pravonix-launcher-x64.exe ABSOLUTE)
set(PRAVONIX_LAUNCHER_EXE ${default_launcher}
  CACHE FILEPATH "The built 32-bit launcher that the build checks examine")
set(PRAVONIX_LAUNCHER_X64_EXE ${default_launcher_x64}
  CACHE FILEPATH "The built 64-bit launcher that the build checks examine")
# Plain variables, not cache entries: a build tree keeps no stale limit when the bar moves.
set(PRAVONIX_LAUNCHER_SIZE_LIMIT 49152)  # largest accepted 32-bit launcher, in bytes
set(PRAVONIX_LAUNCHER_X64_SIZE_LIMIT 65536)  # largest accepted 64-bit launcher, in bytes
# Debian's own interpreter: python3-pefile installs there, whatever else is on PATH.
find_program(PRAVONIX_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# The launcher's link refuses a reference that needs the pseudo-relocator: a bad object
# must fail with the linker script's message, a plain one must link, with either compiler.
set(check_launcher ${CMAKE_CURRENT_LIST_DIR}/check_launcher.py)
foreach(arch x86 x64)
  if(arch STREQUAL "x86")
    set(suffix "")
    set(exe ${PRAVONIX_LAUNCHER_EXE})
    set(limit ${PRAVONIX_LAUNCHER_SIZE_LIMIT})
    set(compiler i686-w64-mingw32-g++)
    set(fixture windows-build)
  else()
    set(suffix "-x64")
    set(exe ${PRAVONIX_LAUNCHER_X64_EXE})
    set(limit ${PRAVONIX_LAUNCHER_X64_SIZE_LIMIT})
    set(compiler x86_64-w64-mingw32-g++)
    set(fixture windows64-build)
  endif()
  add_test(NAME launcher-imports${suffix}
    COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${check_launcher} imports ${exe} ${arch})
  add_test(NAME launcher-size${suffix}
    COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${check_launcher} size ${exe} ${limit})
  set_tests_properties(launcher-imports${suffix} launcher-size${suffix} PROPERTIES FIXTURES_REQUIRED ${fixture})
  find_program(PRAVONIX_MINGW_CXX_${arch} ${compiler})
  if(NOT PRAVONIX_MINGW_CXX_${arch})
    set(PRAVONIX_MINGW_CXX_${arch} ${compiler})  # the test then fails, never skips
  endif()
  add_test(NAME launcher-pseudo-relocations${suffix}
    COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${check_launcher} pseudo-relocations ${PRAVONIX_MINGW_CXX_${arch}}
    ${CMAKE_SOURCE_DIR}/launcher/platform/no_pseudo_relocations.ld)
endforeach()

# The platform layer against the real system: the smoke test under Wine, in a 32-bit and
# a 64-bit prefix of its own (kept between runs below this build folder, its DLLs shared
# with the build's other prefixes).
get_filename_component(build_root ${CMAKE_BINARY_DIR}/.. ABSOLUTE)
add_test(NAME wine-prefixes
  COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/platform/prefix_test.py ${build_root})
set_tests_properties(wine-prefixes PROPERTIES TIMEOUT 300)
# The 64-bit build's smoke test runs in the 64-bit prefix.
foreach(run win32 win64 win64-x64)
  string(REGEX REPLACE "-.*" "" arch ${run})
  set(program windows)
  set(suffix "")
  if(run MATCHES "x64")
    set(program windows64)
    set(suffix "-x64")  # a prefix of its own: the two smoke tests of win64 run side by side
  endif()
  add_test(NAME platform-smoke-${run}
    COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/platform/run_smoke.py
    ${arch} ${build_root} ${CMAKE_BINARY_DIR}/platform-smoke${suffix} ${program})
  set_tests_properties(platform-smoke-${run} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED ${program}-build)
endforeach()

# Everything one launch writes lives in the launch state: checked on the objects of the
# launcher's logic as the host builds them, the logic folders named by cmake/logic.cmake.
string(REPLACE ";" "," logic_folders "${LAUNCHER_LOGIC_FOLDERS}")
add_test(NAME launch-state
  COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_state.py --folders=${logic_folders}
          $<TARGET_OBJECTS:launcher_logic>)
