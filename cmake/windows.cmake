# The Windows build (`make windows`, cross-built with cmake/toolchain/mingw-w64.cmake): the
# program's extra system libraries, and its tests, which run here under wine. Not part of any
# other build.
if(NOT WIN32)
  return()
endif()

# timeBeginPeriod, for waits to the millisecond; CommandLineToArgvW, for the arguments in UTF-16.
target_link_libraries(quindle_platform PUBLIC winmm shell32)

enable_testing()
# Every test program runs under wine, in one wine prefix of this build directory.
set(wine_run ${CMAKE_SOURCE_DIR}/tests/windows/wine_run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_run} ${CMAKE_BINARY_DIR}/wine)

# The program needs no DLL beside it: it imports only from DLLs that every Windows has.
add_test(NAME windows.system_dlls_only
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/system_dlls_only_test.sh
                 $<TARGET_FILE:quindle-apply>)

# The unit tests, with GoogleTest built from Debian's sources for Windows. Left out are those
# about the POSIX world, each for its reason:
set(linux_only_unit_tests
    # mounts a small tmpfs and uses POSIX permissions; the same file layouts are compared byte
    # for byte under wine by the end-to-end forms test, and the names by apps_file_name_test
    apps_file_test
    # checks the code page table against glibc's iconv
    display_cp437_test
    # fork, signals, links, FIFOs and file modes; tests/windows/display_text_file_windows_test is
    # its Windows counterpart
    display_text_file_test
    # the POSIX terminal backend's input loop, on a scripted terminal
    platform_terminal_input_test
    # reads the key sequences of terminal types from the terminfo database
    platform_terminfo_keys_test
    # runs the picture tool, which is a program of the build machine
    shell_pictures_test)
set(googletest_sources /usr/src/googletest)
if(EXISTS ${googletest_sources}/CMakeLists.txt)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${googletest_sources} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock)
    target_compile_options(${library} PRIVATE -w)  # its code, not ours: no warnings as errors
  endforeach()
  # tests/windows/AREA_*_test.cpp: unit tests of the Windows build alone.
  file(GLOB unit_tests ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp
       ${CMAKE_SOURCE_DIR}/tests/windows/*_test.cpp)
  foreach(test_source ${unit_tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    # inbox_*: quindle-inbox is a tool of the POSIX machine the inbox is on, not built here.
    if(test_name IN_LIST linux_only_unit_tests OR test_name MATCHES "^inbox_")
      continue()
    endif()
    string(REGEX MATCH "^[a-z]+" area ${test_name})
    add_executable(${test_name} ${test_source})
    target_link_libraries(${test_name} PRIVATE quindle_${area} quindle_testsupport gtest_main
                                               gmock)
    target_compile_definitions(${test_name} PRIVATE QUINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${test_name} COMMAND ${test_name})
    set_tests_properties(${test_name} PROPERTIES LABELS unit TIMEOUT 300)
  endforeach()
else()
  message(STATUS "GoogleTest's sources not found: the unit tests are not built for Windows")
endif()

# The end-to-end tests, on the program under wine in tmux through the pipe harness
# (tests/windows/pipe_harness.sh), given to them as the program to start. Left out: those of the
# POSIX terminal (its modes and colours from TERM, signals, a stdin that is not a terminal,
# resizing, of which wine's console sends no events, and keys typed ahead, which reach wine's
# console through the terminal's line settings, where a Windows console keeps the keys
# themselves); the paste test (a paste comes to a Windows console as typed keys); the inbox test,
# which is about POSIX permissions and signals (tests/windows/ holds a Windows one); and those of
# the Linux release, its manual page, the screenshots and the SSH deployment.
set(wine_program ${CMAKE_BINARY_DIR}/quindle-apply-wine)
file(
  GENERATE
  OUTPUT ${wine_program}
  CONTENT "#!/bin/sh\nexec bash ${CMAKE_SOURCE_DIR}/tests/windows/pipe_harness.sh \
${CMAKE_BINARY_DIR}/wine $<TARGET_FILE:quindle-apply> \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
set(wine_e2e_tests
    menu_exit_test
    application_forms_test
    animation_round_trip_test
    application_save_failure_test
    terminal_break_test
    terminal_exit_line_test
    terminal_typed_ahead_escape_test)
foreach(test_name ${wine_e2e_tests})
  add_test(NAME e2e.${test_name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/${test_name}.sh
                                         ${wine_program})
  # A test may leave out what only a POSIX program has (a file size limit).
  set_tests_properties(e2e.${test_name} PROPERTIES LABELS e2e TIMEOUT 300 ENVIRONMENT
                                                   QUINDLE_PROGRAM_SYSTEM=windows)
endforeach()
# The same, started as a double-click in Explorer leaves it: alone on its console
# (tests/windows/start_alone.cpp); the tests named *own_window_e2e_test.sh get this one.
add_executable(start_alone ${CMAKE_SOURCE_DIR}/tests/windows/start_alone.cpp)
set(wine_alone_program ${CMAKE_BINARY_DIR}/quindle-apply-alone-wine)
file(
  GENERATE
  OUTPUT ${wine_alone_program}
  CONTENT "#!/bin/sh\nexec bash ${CMAKE_SOURCE_DIR}/tests/windows/pipe_harness.sh \
${CMAKE_BINARY_DIR}/wine $<TARGET_FILE:start_alone> $<TARGET_FILE:quindle-apply> \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
file(GLOB windows_e2e_tests ${CMAKE_SOURCE_DIR}/tests/windows/*_e2e_test.sh)
foreach(script ${windows_e2e_tests})
  get_filename_component(test_name ${script} NAME_WE)
  set(program ${wine_program})
  if(test_name MATCHES "own_window_e2e_test$")
    set(program ${wine_alone_program})
  endif()
  add_test(NAME windows.${test_name} COMMAND bash ${script} ${program})
  set_tests_properties(windows.${test_name} PROPERTIES LABELS e2e TIMEOUT 300)
endforeach()
