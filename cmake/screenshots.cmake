# `make screenshots`: the README's pictures, from the program run on the in-memory machine
# (tools/screenshot_tool.cpp, rendered by tools/screenshots.sh). A tool of the build machine: not
# in a cross build.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
add_executable(screenshot_tool ${CMAKE_SOURCE_DIR}/tools/screenshot_tool.cpp)
target_link_libraries(screenshot_tool PRIVATE quindle_shell quindle_testsupport)
