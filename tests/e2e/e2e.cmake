# The end-to-end tests: the real launcher (from the Windows build) configured by the real
# tool, run under Wine in a 32-bit and a 64-bit prefix; one test per prefix and launcher
# build, so that they run side by side under ctest -j. Missing Wine, launcher or tool fails them.
find_program(PVX_E2E_PYTHON NAMES python3 HINTS /usr/bin)
if(NOT PVX_E2E_PYTHON)
  set(PVX_E2E_PYTHON python3)   # the test then fails to start and counts as failed
endif()
get_filename_component(PVX_E2E_BUILD ${CMAKE_BINARY_DIR} DIRECTORY)
# The 32-bit launcher runs in both prefixes, the 64-bit one in the 64-bit prefix (a prefix
# of its own, so that it runs beside e2e-win64).
foreach(run win32 win64 win64-x64)
  string(REGEX REPLACE "-.*" "" arch ${run})
  set(launcher x86)
  if(run MATCHES "-x64$")
    set(launcher x64)
  endif()
  add_test(NAME e2e-${run}
    COMMAND ${PVX_E2E_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/run.py --arch ${arch} --launcher ${launcher}
            --build ${PVX_E2E_BUILD})
  # Every run starts the 32-bit helpers of build/windows; the 64-bit one also needs its
  # launcher and libraries from build/windows64.
  set(fixtures windows-build)
  if(launcher STREQUAL "x64")
    list(APPEND fixtures windows64-build)
  endif()
  # The longest tests start first, so that the short ones fill the other cores around them.
  set_tests_properties(e2e-${run} PROPERTIES TIMEOUT 900 COST 1000 FIXTURES_REQUIRED "${fixtures}")
endforeach()
