# Checks of the launcher as the Windows build leaves it, run from the host build's CTest
# after that build (the fixture windows-build, cmake/host.cmake). They fail (never skip)
# when the launcher has not been built.
get_filename_component(default_launcher ${CMAKE_BINARY_DIR}/../windows/pravonix-launcher.exe ABSOLUTE)
set(PRAVONIX_LAUNCHER_EXE ${default_launcher}
  CACHE FILEPATH "The built launcher that the build checks examine")
set(PRAVONIX_LAUNCHER_SIZE_LIMIT 49152 CACHE STRING "Largest accepted launcher size in bytes")
# Debian's own interpreter: python3-pefile installs there, whatever else is on PATH.
find_program(PRAVONIX_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(check_launcher ${CMAKE_CURRENT_LIST_DIR}/check_launcher.py)
add_test(NAME launcher-imports
  COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${check_launcher} imports ${PRAVONIX_LAUNCHER_EXE})
add_test(NAME launcher-size
  COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${check_launcher} size ${PRAVONIX_LAUNCHER_EXE}
  ${PRAVONIX_LAUNCHER_SIZE_LIMIT})
set_tests_properties(launcher-imports launcher-size PROPERTIES FIXTURES_REQUIRED windows-build)

# The launcher's link refuses a reference that needs the pseudo-relocator: a bad object
# must fail with the linker script's message, a plain one must link.
find_program(PRAVONIX_MINGW_CXX i686-w64-mingw32-g++)
if(NOT PRAVONIX_MINGW_CXX)
  set(PRAVONIX_MINGW_CXX i686-w64-mingw32-g++)  # the test then fails, never skips
endif()
add_test(NAME launcher-pseudo-relocations
  COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${check_launcher} pseudo-relocations ${PRAVONIX_MINGW_CXX}
  ${CMAKE_SOURCE_DIR}/launcher/platform/no_pseudo_relocations.ld)

# The platform layer against the real system: the smoke test under Wine, in a 32-bit and
# a 64-bit prefix of its own (kept between runs below this build folder, its DLLs shared
# with the build's other prefixes).
get_filename_component(build_root ${CMAKE_BINARY_DIR}/.. ABSOLUTE)
add_test(NAME wine-prefixes
  COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/platform/prefix_test.py ${build_root})
set_tests_properties(wine-prefixes PROPERTIES TIMEOUT 300)
foreach(arch win32 win64)
  add_test(NAME platform-smoke-${arch}
    COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/platform/run_smoke.py
    ${arch} ${build_root} ${CMAKE_BINARY_DIR}/platform-smoke)
  set_tests_properties(platform-smoke-${arch} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED windows-build)
endforeach()

# Everything one launch writes lives in the launch state: checked on the objects of the
# launcher's logic as the host builds them, the logic folders named by cmake/logic.cmake.
string(REPLACE ";" "," logic_folders "${LAUNCHER_LOGIC_FOLDERS}")
add_test(NAME launch-state
  COMMAND ${PRAVONIX_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_state.py --folders=${logic_folders}
          $<TARGET_OBJECTS:launcher_logic>)
