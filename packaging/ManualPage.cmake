# add_manual_page(TARGET SUMMARY): the program's manual page, section 1, written by
# help2man from what `TARGET --help` prints, so that the page never drifts from the
# program. Built with the program and installed, gzip-compressed, with the others.
# Without help2man or gzip the build says so and goes on without the page.
find_program(HELP2MAN_PROGRAM help2man)
find_program(GZIP_PROGRAM gzip)

function(add_manual_page target summary)
  if(NOT HELP2MAN_PROGRAM OR NOT GZIP_PROGRAM)
    message(STATUS "help2man or gzip not found: no manual page for ${target}")
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${target}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    # The version comes from the project: help2man then never runs `--version`.
    COMMAND ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr --section=1
            --version-string=${PROJECT_VERSION} --name=${summary} --output=${page}
            $<TARGET_FILE:${target}>
    COMMAND ${GZIP_PROGRAM} -9nf ${page}
    DEPENDS ${target}
    COMMENT "Manual page of ${target} from its --help"
    VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# add_compressed_file(SOURCE DESTINATION [RENAME NAME]): installs SOURCE compressed as
# Debian wants manual pages and changelogs (gzip -9n: no name, no time stamp).
function(add_compressed_file source destination)
  cmake_parse_arguments(ARG "" "RENAME" "" ${ARGN})
  get_filename_component(name ${source} NAME)
  if(ARG_RENAME)
    set(name ${ARG_RENAME})
  endif()
  string(MAKE_C_IDENTIFIER "${destination}/${name}" stem)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${stem}/${name}.gz)
  get_filename_component(folder ${compressed} DIRECTORY)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "${GZIP_PROGRAM} -9n -c \"$1\" > \"$2\"" gzip ${source} ${compressed}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${stem}_compressed ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()
