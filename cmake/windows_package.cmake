# The Windows store as users get it: quenvo.exe with every DLL it loads beside it, and an
# MSI made of that folder with wixl. Included by the top-level file in a Windows build.
#
#   bin/      quenvo.exe, the test programs and every DLL they load (Wine runs them there)
#   package/  what the MSI installs into Program Files\Quenvo: quenvo.exe, quenvo-cli.exe (the
#             console program for unattended runs, on the same DLLs) and the DLLs
#   quenvo-<version>.msi

# The mingw runtime that the compiler's own DLLs come from.
function(quenvo_mingw_runtime_dll name out)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The mingw runtime ${name} was not found")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
quenvo_mingw_runtime_dll(libstdc++-6.dll libstdcxx_dll)
quenvo_mingw_runtime_dll(libgcc_s_seh-1.dll libgcc_dll)
quenvo_mingw_runtime_dll(libwinpthread-1.dll winpthread_dll)

# zlib comes with the dependencies' prefix, beside libzip and libcurl.
get_target_property(libzip_dll libzip::zip IMPORTED_LOCATION_RELEASE)
if(NOT libzip_dll)
  get_target_property(libzip_dll libzip::zip IMPORTED_LOCATION)
endif()
get_filename_component(deps_bin "${libzip_dll}" DIRECTORY)
find_file(zlib_dll zlib1.dll PATHS "${deps_bin}" NO_DEFAULT_PATH REQUIRED)

set(quenvo_runtime_dlls
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    $<TARGET_FILE:CURL::libcurl> $<TARGET_FILE:libzip::zip> ${zlib_dll}
    ${libstdcxx_dll} ${libgcc_dll} ${winpthread_dll})
set(quenvo_runtime_plugins platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
    styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)

# Copies the DLLs and plug-ins into `folder`; plug-ins go into their kind's sub-folder.
function(quenvo_copy_runtime target folder)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/platforms ${folder}/styles
               COMMAND ${CMAKE_COMMAND} -E copy_if_different ${quenvo_runtime_dlls} ${folder})
  # Each list names plug-ins after their kind; what comes before a kind goes to the top.
  foreach(list_name quenvo_runtime_plugins ARGN)
    set(kind "")
    foreach(item ${${list_name}})
      if(item STREQUAL "platforms" OR item STREQUAL "styles")
        set(kind ${item})
      else()
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${item} ${folder}/${kind})
      endif()
    endforeach()
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)
endfunction()

# The store in bin/, ready to run where it was built; the console program beside it uses the
# same DLLs.
quenvo_copy_runtime(quenvo ${CMAKE_BINARY_DIR}/bin)

# The package: a stripped copy, then the MSI. wixl-heat lists the folder's files as
# components, so a DLL added later needs no change to the package description.
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(msi ${CMAKE_BINARY_DIR}/quenvo-${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.msi)
find_program(WIXL wixl)
find_program(WIXL_HEAT wixl-heat)
find_program(MINGW_STRIP x86_64-w64-mingw32-strip)
if(WIXL AND WIXL_HEAT AND MINGW_STRIP)
  set(wxs ${CMAKE_SOURCE_DIR}/resources/windows/quenvo.wxs)
  add_custom_command(
    OUTPUT ${msi}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/platforms ${package_dir}/styles
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quenvo> $<TARGET_FILE:quenvo-cli> ${package_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${quenvo_runtime_dlls} ${package_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
            ${package_dir}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
            ${package_dir}/styles
    COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/make-msi.sh ${MINGW_STRIP} ${package_dir} ${wxs}
            ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR} ${msi}
    DEPENDS quenvo quenvo-cli ${wxs} ${CMAKE_SOURCE_DIR}/scripts/make-msi.sh
    COMMENT "Packaging the store as an MSI"
    VERBATIM)
  add_custom_target(quenvo_msi ALL DEPENDS ${msi})
else()
  message(STATUS "wixl, wixl-heat or the mingw strip is missing: no MSI")
endif()
