# The Windows-only branches (native COM port names, System Info's registry read) cannot
# be built or run here. Every source of the tools' libraries and programs is compiled in
# syntax-only mode by the mingw-w64 cross compiler against Qt's headers, as one test per
# target, its sources together as one translation unit: a Win32 call that does not
# compile, or a POSIX header or call that leaked into the tools' code, fails it. modsim
# and the test harness are POSIX by design and stay out.
set(windows_portable_targets link tessel_core tessel_gui tessel ostrel_core ostrel_gui ostrel)
foreach(optional windowhelpers records holvar_text holvar_records holvar)
  if(TARGET ${optional})
    list(APPEND windows_portable_targets ${optional})
  endif()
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

# Definitions and include folders as TARGET compiles with them, its libraries' included;
# one item a line.
function(windows_arguments target file)
  file(GENERATE OUTPUT ${file} CONTENT
"define=$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,\ndefine=>
include=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\ninclude=>
")
endfunction()

# Qt's headers and the standard ones, the same the builds here precompile
# (cmake/PrecompiledHeaders.cmake), precompiled once for the targets that link Qt Core and
# once for those that link Qt Widgets by the first tests (fixtures windows_headers_core and
# windows_headers_widgets), then read by every target's check. Each is made with the
# definitions of its Qt modules alone (those of a target that only links them, never
# built), a subset of every target's: GCC refuses a precompiled header made with a
# definition the unit lacks, and then reads the header itself, slowly.
set(windows_folder ${CMAKE_CURRENT_BINARY_DIR}/windows-portability)
set(empty_source ${windows_folder}/empty.cpp)
file(CONFIGURE OUTPUT ${empty_source} CONTENT "// Only its flags are used.\n")
foreach(kind core widgets)
  set(headers ${holvar_pch_core_headers})
  set(qt Qt6::Core)
  if(kind STREQUAL "widgets")
    list(APPEND headers ${holvar_pch_widgets_headers})
    set(qt Qt6::Widgets)
  endif()
  add_library(windows_headers_${kind} OBJECT EXCLUDE_FROM_ALL ${empty_source})
  target_link_libraries(windows_headers_${kind} PRIVATE ${qt})
  set_target_properties(windows_headers_${kind} PROPERTIES AUTOMOC OFF HOLVAR_NO_PCH ON)
  windows_arguments(windows_headers_${kind} ${windows_folder}/headers_${kind}.args)
  list(TRANSFORM headers PREPEND "#include ")
  list(JOIN headers "\n" includes)
  file(CONFIGURE OUTPUT ${windows_folder}/qt${kind}.h
       CONTENT "// Precompiled for the Windows portability check.\n${includes}\n")
  add_test(NAME windows_portability.headers_${kind}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh
                   --make-headers ${windows_folder}/qt${kind}.h ${MINGW_CXX}
                   ${windows_folder}/headers_${kind}.args ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(windows_portability.headers_${kind} PROPERTIES
    TIMEOUT 600 FIXTURES_SETUP windows_headers_${kind} ${windows_scheduling})
endforeach()

foreach(target IN LISTS windows_portable_targets)
  # The target's own sources as CMake knows them; generated ones (moc, resources) are
  # left to the real Windows build.
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(cpp_files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND cpp_files ${path})
    endif()
  endforeach()
  set(arguments ${windows_folder}/${target}.args)
  windows_arguments(${target} ${arguments})
  holvar_linked_kinds(${target} linked)
  set(kind core)
  if(linked_widgets)
    set(kind widgets)
  endif()
  add_test(NAME windows_portability.${target}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh --headers ${windows_folder}/qt${kind}.h
                   ${MINGW_CXX} ${arguments} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${cpp_files})
  set_tests_properties(windows_portability.${target} PROPERTIES
    TIMEOUT 600 FIXTURES_REQUIRED windows_headers_${kind} ${windows_scheduling})
endforeach()

# The check itself: a POSIX header, and a POSIX call behind a header Windows has too, each
# placed after a portable source of the same unit, must fail it and be named.
foreach(leak posix-header posix-call)
  add_test(NAME windows_portability.catches_${leak}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh --headers ${windows_folder}/qtcore.h
                   ${MINGW_CXX} ${windows_folder}/link.args ${PROJECT_SOURCE_DIR}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/link/frames.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/windows-leaks/${leak}.cpp)
  set_tests_properties(windows_portability.catches_${leak} PROPERTIES
    TIMEOUT 600 FIXTURES_REQUIRED windows_headers_core ${windows_scheduling}
    PASS_REGULAR_EXPRESSION "windows-leaks/${leak}\\.cpp:[0-9]+:[0-9]+: (fatal )?error")
endforeach()
