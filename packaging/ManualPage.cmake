# add_manual_page(TARGET SUMMARY [INCLUDES FILE...] [DEPENDS FILE...]): the program's
# manual page, section 1, written by help2man from what `TARGET --help` prints, so that
# the page never drifts from the program; the INCLUDES (help2man's include files) add
# the sections a --help does not hold. Built with the program and installed,
# gzip-compressed, with the others. Without help2man or gzip the build says so and goes
# on without the page.
find_program(HELP2MAN_PROGRAM help2man)
find_program(GZIP_PROGRAM gzip)

function(add_manual_page target summary)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEPENDS" ${ARGN})
  if(NOT HELP2MAN_PROGRAM OR NOT GZIP_PROGRAM)
    message(STATUS "help2man or gzip not found: no manual page for ${target}")
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${target}.1)
  set(includes "")
  foreach(include IN LISTS ARG_INCLUDES)
    list(APPEND includes --include=${include})
  endforeach()
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    # The version comes from the project: help2man then never runs `--version`. The
    # windows answer --help without a display.
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr --section=1
            --version-string=${PROJECT_VERSION} --name=${summary} ${includes}
            --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${GZIP_PROGRAM} -9nf ${page}
    DEPENDS ${target} ${ARG_INCLUDES} ${ARG_DEPENDS}
    COMMENT "Manual page of ${target} from its --help"
    VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
