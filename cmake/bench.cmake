# `make bench`: the terminal output benchmark (bytes per present against the ideal, and the CPU
# time of a scripted run of the program). Not part of the default build.
add_executable(terminal_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/terminal_bench.cpp)
target_link_libraries(terminal_bench PRIVATE quindle_platform util)

# The memory benchmark's helper: a program's peak resident set size (bench/release_memory.sh).
add_executable(max_rss EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/max_rss.cpp)

# `make bench`: what palette mode saves, the program's own frames rendered both ways and the real
# program in a pseudo-terminal answering like xterm or like tmux.
add_executable(palette_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/palette_bench.cpp)
target_link_libraries(palette_bench PRIVATE quindle_shell quindle_platform quindle_testsupport util)

# `make bench`: the selection animation's CPU in a pseudo-terminal beside the floor, a bare loop
# writing the same bytes with the same waits.
add_executable(animation_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/animation_bench.cpp)
target_link_libraries(animation_bench PRIVATE util)
