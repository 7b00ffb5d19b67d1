# The three screen pictures. Their text sources under src/shell/art/ are compiled at build time by
# the picture tool, first into the stored picture records (title, menu, exit) and then into a C++
# source that becomes part of the shell library.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(picture_tool ${CMAKE_SOURCE_DIR}/tools/picture_tool.cpp)
  target_link_libraries(picture_tool PRIVATE quindle_display)
  set(picture_tool $<TARGET_FILE:picture_tool>)
  set(picture_tool_target picture_tool)
else()
  # Cross-built, the tool must still run here: it comes from a native build of the project in
  # the build directory, of which only the tool is built.
  include(ExternalProject)
  set(host_build ${CMAKE_BINARY_DIR}/host-tools)
  set(picture_tool ${host_build}/picture_tool)
  set(picture_tool_target host_tools ${picture_tool})
  ExternalProject_Add(
    host_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${host_build}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_build} --target picture_tool
    BUILD_BYPRODUCTS ${picture_tool}
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE)
endif()

set(picture_sources ${CMAKE_SOURCE_DIR}/src/shell/art/title.txt
                    ${CMAKE_SOURCE_DIR}/src/shell/art/menu.txt
                    ${CMAKE_SOURCE_DIR}/src/shell/art/exit.txt)
set(picture_records ${CMAKE_BINARY_DIR}/pictures/pictures.rec)
set(picture_cpp ${CMAKE_BINARY_DIR}/pictures/pictures.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/pictures)

add_custom_command(
  OUTPUT ${picture_records}
  COMMAND ${picture_tool} records ${picture_sources} ${picture_records}
  DEPENDS ${picture_tool_target} ${picture_sources}
  COMMENT "Compiling the screen pictures into their records"
  VERBATIM)
add_custom_command(
  OUTPUT ${picture_cpp}
  COMMAND ${picture_tool} cpp ${picture_records} ${picture_cpp}
  DEPENDS ${picture_tool_target} ${picture_records}
  COMMENT "Writing the screen pictures as C++"
  VERBATIM)
target_sources(quindle_shell PRIVATE ${picture_cpp})
