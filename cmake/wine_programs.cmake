# Small Windows programs that the POSIX build needs, compiled with the mingw-w64 cross
# compiler: the launcher that reports a Windows program's whole exit code under Wine, and
# the programs the Wine tests start.
find_program(QUENVO_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT QUENVO_MINGW_CXX)
  message(FATAL_ERROR "The mingw-w64 C++ compiler is needed to build quenvo-launch.exe "
                      "(Debian: g++-mingw-w64-x86-64-posix; scripts/install-deps.sh installs it)")
endif()

set(quenvo_wine_program_flags -std=c++20 -O2 -Wall -Wextra -municode -static -s
                              -I${CMAKE_SOURCE_DIR}/src)
if(QUENVO_WERROR)
  list(APPEND quenvo_wine_program_flags -Werror)
endif()

# quenvo_add_wine_program(<target> <output file> SOURCES <files...>)
function(quenvo_add_wine_program target output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${QUENVO_MINGW_CXX} ${quenvo_wine_program_flags} -o ${output} ${arg_SOURCES}
    DEPENDS ${arg_SOURCES}
    COMMENT "Building the Windows program ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# Beside the store, and beside the test programs that start Windows programs: the store
# looks for it beside its own program file.
quenvo_add_wine_program(
  quenvo_wine_launcher ${CMAKE_BINARY_DIR}/quenvo-launch.exe
  SOURCES ${CMAKE_SOURCE_DIR}/src/launcher/quenvo_launch.cpp
          ${CMAKE_SOURCE_DIR}/src/platform/formats/command_line.cpp
          ${CMAKE_SOURCE_DIR}/src/platform/win32/job_run.cpp)
