# The three screen pictures. Their text sources under src/shell/art/ are compiled at build time by
# the picture tool, first into the stored picture records (title, menu, exit) and then into a C++
# source that becomes part of the shell library.
add_executable(picture_tool ${CMAKE_SOURCE_DIR}/tools/picture_tool.cpp)
target_link_libraries(picture_tool PRIVATE quindle_display)

set(picture_sources ${CMAKE_SOURCE_DIR}/src/shell/art/title.txt
                    ${CMAKE_SOURCE_DIR}/src/shell/art/menu.txt
                    ${CMAKE_SOURCE_DIR}/src/shell/art/exit.txt)
set(picture_records ${CMAKE_BINARY_DIR}/pictures/pictures.rec)
set(picture_cpp ${CMAKE_BINARY_DIR}/pictures/pictures.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/pictures)

add_custom_command(
  OUTPUT ${picture_records}
  COMMAND picture_tool records ${picture_sources} ${picture_records}
  DEPENDS picture_tool ${picture_sources}
  COMMENT "Compiling the screen pictures into their records"
  VERBATIM)
add_custom_command(
  OUTPUT ${picture_cpp}
  COMMAND picture_tool cpp ${picture_records} ${picture_cpp}
  DEPENDS picture_tool ${picture_records}
  COMMENT "Writing the screen pictures as C++"
  VERBATIM)
target_sources(quindle_shell PRIVATE ${picture_cpp})
