# The Windows test build: the Win32 platform layer and the core code that needs none of
# libcurl, simdjson and libzip (Debian has none of them for mingw-w64), with GoogleTest
# compiled from its Debian sources. Configured with -DQUENVO_WINDOWS_TESTS_ONLY=ON and the
# toolchain file cmake/mingw-w64-x86_64.cmake; scripts/test-windows.sh runs it under Wine.

enable_language(RC)

# The one list of core sources that build without the HTTP, JSON and ZIP libraries. What
# is left out: the catalogue download and loader (curl, simdjson), the download worker
# (curl), the archive extraction and the machine's install operations that use it
# (libzip), and the settings (their values come from the full configuration).
set(quenvo_portable_core_sources
    src/core/common/conversions.cpp
    src/core/catalogue/catalog_entry.cpp
    src/core/catalogue/catalog_tree.cpp
    src/core/catalogue/check_tracking.cpp
    src/core/catalogue/selection_summary.cpp
    src/core/catalogue/size_format.cpp
    src/core/jobs/install_job.cpp
    src/core/inventory/installed_marks.cpp
    src/core/inventory/uninstall_scan.cpp
    src/core/inventory/wine_registry.cpp
    src/core/install/command_line.cpp
    src/core/install/desktop_shortcut.cpp
    src/core/install/file_copy.cpp
    src/core/install/install_executor.cpp
    src/core/install/install_plan.cpp
    src/core/install/shell_link.cpp
    src/platform/desktop_folder.cpp)
# The core tests among them that need no HTTP server, archive or POSIX prefix.
set(quenvo_portable_core_tests
    tests/core/catalogue/check_tracking_test.cpp
    tests/core/catalogue/size_format_test.cpp
    tests/core/install/file_copy_test.cpp
    tests/core/install/install_plan_test.cpp
    tests/core/inventory/installed_marks_test.cpp
    tests/core/inventory/wine_registry_test.cpp
    tests/core/jobs/install_job_test.cpp)

file(GLOB_RECURSE win32_sources CONFIGURE_DEPENDS src/platform/win32/*.cpp)
add_library(quenvo_core STATIC ${quenvo_portable_core_sources} ${win32_sources})
target_include_directories(quenvo_core PUBLIC src)
# The optimiser of GCC 12 warns falsely about overlapping copies inside libstdc++'s string
# concatenation (GCC bug 105329). The native build checks the same code with it on.
set(warnings ${warnings} -Wno-restrict)
target_compile_options(quenvo_core PRIVATE ${warnings})
quenvo_win32_settings(quenvo_core)

# One self-contained .exe per program, so that Wine needs no mingw DLLs beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Records the command line it was started with; the process tests start it.
add_executable(quenvo_win_child tests/windows/child/record_command_line.cpp)
target_compile_options(quenvo_win_child PRIVATE ${warnings})
target_link_libraries(quenvo_win_child PRIVATE quenvo_core shell32)

file(GLOB windows_tests CONFIGURE_DEPENDS tests/windows/*.cpp)
# The store's manifest and version block go into the test program too: the tests read
# them back, and every Win32 call then runs under the store's own manifest.
add_executable(quenvo_win_tests ${windows_tests} ${quenvo_portable_core_tests}
                                tests/support/sandbox.cpp resources/quenvo.rc)
target_include_directories(quenvo_win_tests PRIVATE tests)
# The tests may use calls newer than Vista (stack limits: Windows 8): they take the
# compiler's default Windows version.
target_compile_definitions(quenvo_win_tests PRIVATE UNICODE _UNICODE NOMINMAX)
target_link_libraries(quenvo_win_tests PRIVATE quenvo_core gtest gtest_main version)
add_dependencies(quenvo_win_tests quenvo_win_child)
