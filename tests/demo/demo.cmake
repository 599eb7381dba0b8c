# What `make demo` shows users: its record printer, its pictures and the README's opening.
add_test(NAME demo-helpers
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/demo/demo_test.py ${CMAKE_SOURCE_DIR})
# The README's commands as written, in a fresh clone of this build (the preview example's
# output compared with the README's; Wine, Maven and Gradle offline).
get_filename_component(PVX_README_BUILD ${CMAKE_BINARY_DIR} DIRECTORY)
add_test(NAME readme
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/demo/readme_test.py ${CMAKE_SOURCE_DIR} ${PVX_README_BUILD})
set_tests_properties(readme PROPERTIES TIMEOUT 900 COST 400)
