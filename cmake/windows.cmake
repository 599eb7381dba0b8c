# Windows side: pravonix-launcher.exe, a small self-contained 32-bit GUI program that
# imports only kernel32 at load time (the platform layer loads user32, shell32 and
# advapi32 on first use). The end-to-end helpers add their Windows programs below.
# The same sources built with the 64-bit toolchain (cmake/mingw-x86_64.cmake) make
# pravonix-launcher-x64.exe and its platform smoke test (helpers.cmake says which
# helpers it needs).
enable_language(RC)

file(GLOB LAUNCHER_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/launcher/platform/win32*.cpp)

# The launcher's compiler and linker settings, shared with the platform smoke test.
function(launcher_build_settings target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/launcher)
  # printf-family calls go to msvcrt itself, not to MinGW's own larger implementation.
  target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=0)
  # -fdata-sections is left out on purpose: this compiler gives every zero-filled object
  # of its own section a place in .data, so each 32 KiB buffer of the launch would be
  # stored in the file (about 150 KB instead of under 50). Unused functions still go,
  # with -ffunction-sections.
  # -fno-tree-loop-distribute-patterns: the compiler would turn the text helpers' own
  # loops into calls of the run-time library's strlen and memset, which the launcher
  # does not import.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Os -fno-exceptions -fno-rtti ${PRAVONIX_UNWIND_TABLES} ${PRAVONIX_STACK_FLAGS}
    -ffunction-sections -fomit-frame-pointer -fno-ident -fno-tree-loop-distribute-patterns -Wall -Wextra -Werror=return-type>)
  # No C run-time start-up code: the process starts in win32_start.cpp; the launcher
  # calls kernel32 only.
  target_link_options(${target} PRIVATE
    -mwindows -nostartfiles -Wl,-e,${PRAVONIX_ENTRY_SYMBOL}
    -static-libgcc -static-libstdc++ -s -Wl,--gc-sections)
  # Without that start-up code nothing runs the pseudo-relocator either: a reference that
  # needs it fails the link (tests/build/check_launcher.py pseudo-relocations proves it).
  target_link_options(${target} PRIVATE ${PRAVONIX_NO_PSEUDO_RELOCATIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PRAVONIX_NO_PSEUDO_RELOCATIONS})
endfunction()
# The 32-bit symbol names carry the C prefix "_", the 64-bit ones none. On 64-bit
# Windows the unwind tables (.pdata, .xdata) are part of the calling convention: the
# system walks every frame through them when an exception is dispatched or a stack is
# traced, also through a runtime started later inside the launcher's own process, so the
# 64-bit build keeps them (about 2 KB). The 32-bit build has no such tables to keep.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PRAVONIX_ENTRY_SYMBOL launcherProcessEntry)
  set(PRAVONIX_UNWIND_TABLES -fasynchronous-unwind-tables)
  set(PRAVONIX_STACK_FLAGS)
  set(PRAVONIX_LAUNCHER_NAME pravonix-launcher-x64)
else()
  set(PRAVONIX_ENTRY_SYMBOL _launcherProcessEntry)
  set(PRAVONIX_UNWIND_TABLES -fno-asynchronous-unwind-tables)
  # The 32-bit build pushes each call's arguments rather than storing them into room laid
  # out ahead, about 4 KiB of code less; the compiler allows that only without stack
  # probes. A frame needs no probe when it is smaller than a page: Windows grows a thread's
  # stack through the guard page below it, which such a frame cannot step over. The
  # launcher's frames are held below 3 KiB, and a larger one fails the build. The 32-bit
  # calling convention keeps the stack aligned to 4 bytes only, and so does this build,
  # instead of re-aligning to 16 in its own functions (another 2.5 KiB).
  set(PRAVONIX_STACK_FLAGS -mno-stack-arg-probe -mpreferred-stack-boundary=2 -Werror=frame-larger-than=3072)
  set(PRAVONIX_LAUNCHER_NAME pravonix-launcher)
endif()
set(PRAVONIX_NO_PSEUDO_RELOCATIONS ${CMAKE_SOURCE_DIR}/launcher/platform/no_pseudo_relocations.ld)

add_executable(pravonix-launcher WIN32
  ${LAUNCHER_LOGIC_SOURCES}
  ${LAUNCHER_WIN32_SOURCES}
  ${CMAKE_SOURCE_DIR}/launcher/platform/launcher.rc)
launcher_build_settings(pravonix-launcher)
set_target_properties(pravonix-launcher PROPERTIES OUTPUT_NAME ${PRAVONIX_LAUNCHER_NAME})
# The manifest and the icon are read when the resource script is compiled.
set_source_files_properties(${CMAKE_SOURCE_DIR}/launcher/platform/launcher.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/launcher/platform/launcher.manifest;${CMAKE_SOURCE_DIR}/launcher/platform/launcher.ico")

# The platform layer against the real system, run under Wine by tests/platform/run_smoke.py.
add_executable(platform-smoke WIN32
  ${CMAKE_SOURCE_DIR}/tests/platform/win32_smoke.cpp
  ${CMAKE_SOURCE_DIR}/launcher/common/text.cpp
  ${CMAKE_SOURCE_DIR}/launcher/launch/state.cpp  # the text helpers' encoding switch lives in the state
  ${LAUNCHER_WIN32_SOURCES}
  ${CMAKE_SOURCE_DIR}/tests/platform/smoke.rc)
launcher_build_settings(platform-smoke)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/platform/smoke.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/smoke.bmp)

include(${CMAKE_SOURCE_DIR}/tests/e2e/helpers/helpers.cmake)
