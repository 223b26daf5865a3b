# The Windows-only branches (native COM port names, System Info's registry read) cannot
# be built or run here. Every source of the tools' libraries and programs is compiled in
# syntax-only mode by the mingw-w64 cross compiler against Qt's headers, as one test per
# part (a library, or a program with its own libraries), its sources together as one
# translation unit: a Win32 call that does not compile, or a POSIX header or call that
# leaked into the tools' code, fails it. modsim and the test harness are POSIX by design
# and stay out.
set(windows_parts link records windowhelpers tessel ostrel holvar)
set(windows_part_link link)
set(windows_part_records records)
set(windows_part_windowhelpers windowhelpers)
set(windows_part_tessel tessel_core tessel_gui tessel)
set(windows_part_ostrel ostrel_core ostrel_gui ostrel)
set(windows_part_holvar holvar_text holvar_records holvar_workers holvar)
set(windows_portable_targets "")
foreach(part IN LISTS windows_parts)
  list(APPEND windows_portable_targets ${windows_part_${part}})
endforeach()

find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT MINGW_CXX)
  # The tests still run and fail, naming the compiler to install.
  set(MINGW_CXX x86_64-w64-mingw32-g++-posix)
endif()

# The check only computes and measures no time: scripts/test.sh runs it (label untimed)
# beside the tests that only wait, one compiler at a time, so that those keep most of the
# processor.
set(windows_scheduling LABELS untimed RESOURCE_LOCK windows_compiler)

# Definitions and include folders as the TARGETS compile with them, their libraries'
# included; one item a line.
function(windows_arguments file)
  set(content "")
  foreach(target IN LISTS ARGN)
    string(APPEND content
"define=$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,\ndefine=>
include=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\ninclude=>
")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()

# Every Qt header and standard C++ header that the checked sources include, precompiled
# once by the first test (fixture windows_headers) and read by every target's check: Qt's
# headers are most of the work, and one header for all the targets parses them once. It is
# made with the definitions of every Qt module the targets link; each check adds those
# to its target's own (GCC passes over a precompiled header made with a definition the
# unit lacks and reads the headers themselves, slowly; -Winvalid-pch makes that an error).
# Only headers without a ".h" are taken (Qt's and the C++ library's): a POSIX or Windows
# header stays in the source that includes it, where the check is to find it.
set(windows_folder ${CMAKE_CURRENT_BINARY_DIR}/windows-portability)
set(windows_headers "")
# The Qt modules the checked targets link, all of them (the command line's web server's
# Qt Network too).
find_package(Qt6 REQUIRED COMPONENTS Widgets SerialPort Sql Network)
set(windows_qt_modules Qt6::Widgets Qt6::SerialPort Qt6::Sql Qt6::Network)
foreach(target IN LISTS windows_portable_targets)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    if(path MATCHES "\\.(cpp|h)$" AND EXISTS ${path})
      file(STRINGS ${path} includes REGEX "^#include <[A-Za-z_]+>")
      list(APPEND windows_headers ${includes})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES windows_headers)
list(SORT windows_headers)
list(JOIN windows_headers "\n" includes)
set(windows_header_file ${windows_folder}/qtall.h)
file(CONFIGURE OUTPUT ${windows_header_file}
     CONTENT "// Precompiled for the Windows portability check.\n${includes}\n")
set(empty_source ${windows_folder}/empty.cpp)
file(CONFIGURE OUTPUT ${empty_source} CONTENT "// Only its flags are used.\n")
add_library(windows_headers OBJECT EXCLUDE_FROM_ALL ${empty_source})
target_link_libraries(windows_headers PRIVATE ${windows_qt_modules})
set_target_properties(windows_headers PROPERTIES AUTOMOC OFF HOLVAR_NO_PCH ON)
set(windows_header_arguments ${windows_folder}/headers.args)
windows_arguments(${windows_header_arguments} windows_headers)
add_test(NAME windows_portability.headers
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh
                 --make-headers ${windows_header_file} ${MINGW_CXX}
                 ${windows_header_arguments} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(windows_portability.headers PROPERTIES
  TIMEOUT 600 FIXTURES_SETUP windows_headers ${windows_scheduling})

foreach(part IN LISTS windows_parts)
  # The part's own sources as CMake knows them; generated ones (moc, resources) are left
  # to the real Windows build.
  set(cpp_files "")
  foreach(target IN LISTS windows_part_${part})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$")
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        list(APPEND cpp_files ${path})
      endif()
    endforeach()
  endforeach()
  set(arguments ${windows_folder}/${part}.args)
  windows_arguments(${arguments} ${windows_part_${part}})
  add_test(NAME windows_portability.${part}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh
                   --headers ${windows_header_file} ${windows_header_arguments}
                   ${MINGW_CXX} ${arguments} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${cpp_files})
  set_tests_properties(windows_portability.${part} PROPERTIES
    TIMEOUT 600 FIXTURES_REQUIRED windows_headers ${windows_scheduling})
endforeach()

# The check itself: a POSIX header, and a POSIX call behind a header Windows has too, each
# placed after a portable source of the same unit, must fail it and be named.
foreach(leak posix-header posix-call)
  add_test(NAME windows_portability.catches_${leak}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh
                   --headers ${windows_header_file} ${windows_header_arguments}
                   ${MINGW_CXX} ${windows_folder}/link.args ${PROJECT_SOURCE_DIR}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/link/frames.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/windows-leaks/${leak}.cpp)
  set_tests_properties(windows_portability.catches_${leak} PROPERTIES
    TIMEOUT 600 FIXTURES_REQUIRED windows_headers ${windows_scheduling}
    PASS_REGULAR_EXPRESSION "windows-leaks/${leak}\\.cpp:[0-9]+:[0-9]+: (fatal )?error")
endforeach()
