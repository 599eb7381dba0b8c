# The launcher's logic: every folder of launcher/ but platform/. The one list of those
# folders, read by every build of the logic (the launcher, the host libraries, the fuzz
# project) and handed to the launch-state check (tests/build/build.cmake).
set(LAUNCHER_LOGIC_FOLDERS common launch config runtime cmdline diag)

get_filename_component(launcher_logic_root ${CMAKE_CURRENT_LIST_DIR}/../launcher ABSOLUTE)
set(launcher_logic_globs)
foreach(folder ${LAUNCHER_LOGIC_FOLDERS})
  list(APPEND launcher_logic_globs ${launcher_logic_root}/${folder}/*.cpp)
endforeach()
file(GLOB LAUNCHER_LOGIC_SOURCES CONFIGURE_DEPENDS ${launcher_logic_globs})
