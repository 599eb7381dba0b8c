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
