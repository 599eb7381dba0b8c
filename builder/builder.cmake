# The pravonix tool (build/host/pravonix), its tests, and the small Windows program the
# tests wrap. Included by cmake/host.cmake.
find_package(tomlplusplus REQUIRED)
find_package(ZLIB REQUIRED)   # the embedded jar's manifest may be deflated
find_program(MINGW_CC i686-w64-mingw32-gcc REQUIRED)
find_program(MINGW_WINDRES i686-w64-mingw32-windres REQUIRED)
find_program(MINGW64_CC x86_64-w64-mingw32-gcc REQUIRED)
find_program(MINGW64_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_program(PEFILE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)  # Debian's, which has pefile

set(BUILDER_DIR ${CMAKE_SOURCE_DIR}/builder)
set(BUILDER_SOURCES
  ${BUILDER_DIR}/byte_io.cpp
  ${BUILDER_DIR}/codepage.cpp
  ${BUILDER_DIR}/command_line.cpp
  ${BUILDER_DIR}/config_file.cpp
  ${BUILDER_DIR}/config_schema.cpp
  ${BUILDER_DIR}/diagnostics.cpp
  ${BUILDER_DIR}/embedded_jar.cpp
  ${BUILDER_DIR}/file_io.cpp
  ${BUILDER_DIR}/image_files.cpp
  ${BUILDER_DIR}/overrides.cpp
  ${BUILDER_DIR}/toml_text.cpp
  ${BUILDER_DIR}/pe_image.cpp
  ${BUILDER_DIR}/resource_tree.cpp
  ${BUILDER_DIR}/show.cpp
  ${BUILDER_DIR}/starter.cpp
  ${BUILDER_DIR}/value_codecs.cpp
  ${BUILDER_DIR}/version_record.cpp
  ${BUILDER_DIR}/wrap.cpp)

function(add_builder_library name)
  add_library(${name} STATIC ${BUILDER_SOURCES})
  # The launcher's table of accepted lengths (launcher/config/limits.h).
  target_include_directories(${name} PUBLIC ${BUILDER_DIR} ${CMAKE_SOURCE_DIR}/launcher)
  target_compile_options(${name} PUBLIC -Wall -Wextra -Werror=return-type ${ARGN})
  target_link_options(${name} PUBLIC ${ARGN})
  target_link_libraries(${name} PUBLIC tomlplusplus::tomlplusplus ZLIB::ZLIB)
endfunction()

add_builder_library(pravonix_core)
# `pravonix preview` runs the launcher's logic over the simulated Windows: the libraries
# the unit tests link (cmake/host.cmake).
add_library(pravonix_preview STATIC ${BUILDER_DIR}/preview.cpp ${BUILDER_DIR}/preview/machine.cpp)
target_link_libraries(pravonix_preview PUBLIC pravonix_core launcher_logic)
add_executable(pravonix ${BUILDER_DIR}/main.cpp)
target_link_libraries(pravonix PRIVATE pravonix_preview)
target_compile_definitions(pravonix PRIVATE PRAVONIX_VERSION="${PROJECT_VERSION}")
set_target_properties(pravonix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The fixture: a small Windows program with an icon, a manifest, a version record and other
# resources of its own. It stands in for the launcher, and under Wine it reports the
# resources it finds in itself. stub-x64.exe is the same program for 64-bit Windows (PE32+).
set(FIXTURE_SRC ${CMAKE_SOURCE_DIR}/tests/builder/fixture)
set(FIXTURE_OUT ${CMAKE_BINARY_DIR}/builder-fixture)
add_custom_command(
  OUTPUT ${FIXTURE_OUT}/stub.exe ${FIXTURE_OUT}/stub-symbols.exe ${FIXTURE_OUT}/stub-x64.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FIXTURE_OUT}
  COMMAND ${MINGW_WINDRES} -I ${FIXTURE_SRC} ${FIXTURE_SRC}/stub.rc -O coff -o ${FIXTURE_OUT}/stub.res.o
  COMMAND ${MINGW_CC} -Os -s -mwindows -o ${FIXTURE_OUT}/stub.exe ${FIXTURE_SRC}/stub.c ${FIXTURE_OUT}/stub.res.o -lversion
  COMMAND ${MINGW_CC} -Os -mwindows -o ${FIXTURE_OUT}/stub-symbols.exe ${FIXTURE_SRC}/stub.c ${FIXTURE_OUT}/stub.res.o -lversion
  COMMAND ${MINGW64_WINDRES} -I ${FIXTURE_SRC} ${FIXTURE_SRC}/stub.rc -O coff -o ${FIXTURE_OUT}/stub-x64.res.o
  COMMAND ${MINGW64_CC} -Os -s -mwindows -o ${FIXTURE_OUT}/stub-x64.exe ${FIXTURE_SRC}/stub.c ${FIXTURE_OUT}/stub-x64.res.o -lversion
  DEPENDS ${FIXTURE_SRC}/stub.c ${FIXTURE_SRC}/stub.rc ${FIXTURE_SRC}/stub.manifest ${FIXTURE_SRC}/default.ico
  COMMENT "Building the wrap test fixture")
add_custom_target(builder_fixture ALL DEPENDS ${FIXTURE_OUT}/stub.exe ${FIXTURE_OUT}/stub-symbols.exe
  ${FIXTURE_OUT}/stub-x64.exe)

# Unit tests, once plain and once with AddressSanitizer and UndefinedBehaviorSanitizer,
# which turn any out-of-bounds read of corrupt input into a failure.
file(GLOB BUILDER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/builder/*.cpp)
set(BUILDER_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_builder_library(pravonix_core_sanitized ${BUILDER_SANITIZE})
foreach(variant builder_tests builder_tests_sanitized)
  add_executable(${variant} ${BUILDER_TEST_SOURCES})
  target_link_libraries(${variant} PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(${variant} PRIVATE
    FIXTURE_DIR="${FIXTURE_OUT}" EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${variant} builder_fixture)
endforeach()
target_link_libraries(builder_tests PRIVATE pravonix_core)
target_link_libraries(builder_tests_sanitized PRIVATE pravonix_core_sanitized)
add_test(NAME builder-unit COMMAND builder_tests)
add_test(NAME builder-unit-sanitized COMMAND builder_tests_sanitized)

# Faults the file system or the user make while the tool writes, preloaded into the tool.
add_library(io_faults MODULE ${CMAKE_SOURCE_DIR}/tests/builder/io_faults.c)
target_link_libraries(io_faults PRIVATE dl)

# The command line end to end, checked with Debian's pefile as an independent PE reader.
add_test(NAME builder-cli
  COMMAND ${PEFILE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/builder/cli_test.py
          $<TARGET_FILE:pravonix> ${FIXTURE_OUT} ${CMAKE_SOURCE_DIR} $<TARGET_FILE:io_faults>)
# wrap --set: values from the command line.
add_test(NAME builder-set
  COMMAND ${PEFILE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/builder/set_test.py
          $<TARGET_FILE:pravonix> ${FIXTURE_OUT} ${CMAKE_SOURCE_DIR} $<TARGET_FILE:io_faults>)
# application.embed_jar, judged by Python's zipfile, unzip, osslsigncode and pefile.
add_test(NAME builder-embedded-jar
  COMMAND ${PEFILE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/builder/embedded_jar_test.py
          $<TARGET_FILE:pravonix> ${FIXTURE_OUT} ${CMAKE_SOURCE_DIR})
# pravonix preview from the command line (its fidelity is tested under Wine, in tests/e2e).
add_test(NAME builder-preview
  COMMAND ${PEFILE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/builder/preview_cli_test.py
          $<TARGET_FILE:pravonix> ${FIXTURE_OUT})
# The fixture under Wine reads back what wrap wrote through the Windows resource functions.
add_test(NAME builder-wine
  COMMAND ${PEFILE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/builder/wine_test.py
          $<TARGET_FILE:pravonix> ${FIXTURE_OUT} ${CMAKE_SOURCE_DIR})
set_tests_properties(builder-wine PROPERTIES TIMEOUT 300)
