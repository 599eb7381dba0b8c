# What `make demo` shows users: its record printer, its pictures and the README's opening.
add_test(NAME demo-helpers
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/demo/demo_test.py ${CMAKE_SOURCE_DIR})
