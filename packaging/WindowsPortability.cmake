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

# Qt's headers and the standard ones, precompiled once by the first test (the fixture
# windows_headers) and read by every target's check: the ones the builds here precompile
# (cmake/PrecompiledHeaders.cmake), made with the flags of a target that links Qt Widgets.
set(windows_headers ${CMAKE_CURRENT_BINARY_DIR}/windows-portability/qtheaders.h)
list(TRANSFORM holvar_pch_core_headers PREPEND "#include " OUTPUT_VARIABLE core_includes)
list(TRANSFORM holvar_pch_widgets_headers PREPEND "#include " OUTPUT_VARIABLE widgets_includes)
list(JOIN core_includes "\n" core_includes)
list(JOIN widgets_includes "\n" widgets_includes)
file(CONFIGURE OUTPUT ${windows_headers}
     CONTENT "// Precompiled for the Windows portability check.\n${core_includes}\n${widgets_includes}\n")
add_test(NAME windows_portability.headers
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh --make-headers ${windows_headers}
                 ${MINGW_CXX} ${CMAKE_CURRENT_BINARY_DIR}/windows-portability/tessel_gui.args
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(windows_portability.headers PROPERTIES
  TIMEOUT 600 FIXTURES_SETUP windows_headers)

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
  # Definitions and include folders as the target compiles with them, its libraries'
  # included; one item a line.
  set(arguments ${CMAKE_CURRENT_BINARY_DIR}/windows-portability/${target}.args)
  file(GENERATE OUTPUT ${arguments} CONTENT
"define=$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,\ndefine=>
include=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\ninclude=>
")
  add_test(NAME windows_portability.${target}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh --headers ${windows_headers}
                   ${MINGW_CXX} ${arguments} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${cpp_files})
  set_tests_properties(windows_portability.${target} PROPERTIES
    TIMEOUT 600 FIXTURES_REQUIRED windows_headers)
endforeach()

# The check itself: a POSIX header, and a POSIX call behind a header Windows has too, each
# placed after a portable source of the same unit, must fail it and be named.
foreach(leak posix-header posix-call)
  add_test(NAME windows_portability.catches_${leak}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-windows.sh --headers ${windows_headers}
                   ${MINGW_CXX} ${CMAKE_CURRENT_BINARY_DIR}/windows-portability/link.args ${PROJECT_SOURCE_DIR}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/link/frames.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/windows-leaks/${leak}.cpp)
  set_tests_properties(windows_portability.catches_${leak} PROPERTIES
    TIMEOUT 600 FIXTURES_REQUIRED windows_headers
    PASS_REGULAR_EXPRESSION "windows-leaks/${leak}\\.cpp:[0-9]+:[0-9]+: (fatal )?error")
endforeach()
