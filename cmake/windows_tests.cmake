# The tests of the Windows build, run under Wine by scripts/test-windows.sh. Included from
# tests/CMakeLists.txt in a Windows build.

# Records the command line it was started with; the process tests start it.
add_executable(quenvo_win_child windows/child/record_command_line.cpp)
target_compile_options(quenvo_win_child PRIVATE ${warnings})
target_link_libraries(quenvo_win_child PRIVATE quenvo_core shell32)
target_link_options(quenvo_win_child PRIVATE -static)

# Ends with the exit code it is given; the exit-code tests start it.
add_executable(quenvo_win_exit_with windows/child/exit_with.cpp)
target_compile_options(quenvo_win_exit_with PRIVATE ${warnings})
target_compile_definitions(quenvo_win_exit_with PRIVATE UNICODE _UNICODE)
target_link_options(quenvo_win_exit_with PRIVATE -static -municode)

# The Win32 layer's own tests. The store's manifest and version block go into the test
# program too: the tests read them back, and every Win32 call then runs under the store's
# own manifest.
file(GLOB windows_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)
add_executable(quenvo_win_tests ${windows_tests} ${quenvo_rc})
target_include_directories(quenvo_win_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The tests may use calls newer than Vista (stack limits: Windows 8): they take the
# compiler's default Windows version.
target_compile_definitions(quenvo_win_tests PRIVATE UNICODE _UNICODE NOMINMAX)
target_link_libraries(quenvo_win_tests PRIVATE quenvo_test_support GTest::gtest_main version)
add_dependencies(quenvo_win_tests quenvo_win_child quenvo_win_exit_with)

# The whole road as a Windows program: the store's windows driven from the catalogue to the
# shortcuts, against packages and a server that the test script provides.
if(QUENVO_BUILD_GUI)
  add_executable(quenvo_win_end_to_end ${CMAKE_CURRENT_SOURCE_DIR}/windows/e2e/end_to_end_win.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/support/qt/dialogs.cpp
                                       ${quenvo_rc})
  set_target_properties(quenvo_win_end_to_end PROPERTIES AUTOUIC OFF)
  target_include_directories(quenvo_win_end_to_end PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(quenvo_win_end_to_end PRIVATE UNICODE _UNICODE NOMINMAX
                                                           WIN32_LEAN_AND_MEAN)
  target_link_libraries(quenvo_win_end_to_end PRIVATE quenvo_gui quenvo_test_support Qt6::Test)
  # A small setup program of the end-to-end catalogue: it installs a file and writes its
  # own uninstall key, as real setup programs do.
  add_executable(quenvo_win_demo_setup ${CMAKE_CURRENT_SOURCE_DIR}/windows/e2e/demo_setup.cpp)
  target_compile_options(quenvo_win_demo_setup PRIVATE ${warnings})
  target_compile_definitions(quenvo_win_demo_setup PRIVATE UNICODE _UNICODE)
  target_link_options(quenvo_win_demo_setup PRIVATE -static -municode)
  target_link_libraries(quenvo_win_demo_setup PRIVATE advapi32)
endif()
