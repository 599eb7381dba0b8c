# Checks of the launcher as the Windows build leaves it, run from the host build's CTest.
# They fail (never skip) when the launcher has not been built.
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
  set_tests_properties(platform-smoke-${arch} PROPERTIES TIMEOUT 300)
endforeach()
