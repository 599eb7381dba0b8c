# A real Java runtime of the host, started through the launcher's own in-process code: the
# wrapped example's arguments, as `pravonix preview` shows them, mapped to host paths.
add_executable(jli_call ${CMAKE_CURRENT_LIST_DIR}/jli_call.cpp)
target_link_libraries(jli_call PRIVATE launcher_logic)
add_test(NAME host-runtime-in-process
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/host_runtime_test.py
  $<TARGET_FILE:pravonix> ${PRAVONIX_LAUNCHER_EXE} $<TARGET_FILE:jli_call> ${CMAKE_SOURCE_DIR})
set_tests_properties(host-runtime-in-process PROPERTIES TIMEOUT 300)
