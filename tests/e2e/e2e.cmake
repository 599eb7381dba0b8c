# The end-to-end tests: the real launcher (from the Windows build) configured by the real
# tool, run under Wine in a 32-bit and a 64-bit prefix; one test per prefix, so that both
# run side by side under ctest -j. Missing Wine, launcher or tool fails them.
find_program(PVX_E2E_PYTHON NAMES python3 HINTS /usr/bin)
if(NOT PVX_E2E_PYTHON)
  set(PVX_E2E_PYTHON python3)   # the test then fails to start and counts as failed
endif()
get_filename_component(PVX_E2E_BUILD ${CMAKE_BINARY_DIR} DIRECTORY)
foreach(arch win32 win64)
  add_test(NAME e2e-${arch}
    COMMAND ${PVX_E2E_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/run.py --arch ${arch} --build ${PVX_E2E_BUILD})
  # The longest tests start first, so that the short ones fill the other cores around them.
  set_tests_properties(e2e-${arch} PROPERTIES TIMEOUT 900 COST 1000 FIXTURES_REQUIRED windows-build)
endforeach()
