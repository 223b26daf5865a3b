# Precompiled headers: Qt's headers (and GoogleTest's in the tests) are most of what every
# translation unit of this project parses. One header of each kind is compiled once, by a
# target of its own, and every target of that kind reuses it (REUSE_FROM), so that the
# whole build parses Qt's headers four times instead of once a file.
#
# The kinds, from what a target links (directly or through the project's libraries):
#   core         Qt Core                       widgets       Qt Widgets
#   core_tests   Qt Core and GoogleTest        widget_tests  Qt Widgets and GoogleTest
# Targets that link no Qt (the module simulator) and targets with compile options
# of their own (the fuzz targets' -fsanitize=fuzzer) keep the plain build: a precompiled
# header is only valid with the flags it was made with. Each owner links exactly the Qt
# modules of its kind, so that its definitions are a subset of every user's (clang refuses
# a header made with a definition the unit lacks, GCC passes it over with a warning and
# reads the headers themselves; extra definitions are fine for both).
#
# Only headers every target of the kind can find go in (Qt Core's, Widgets', GoogleTest's):
# Qt Test and Qt Sql stay out, since not every test links them and Qt Test's header changes
# with the Qt modules a target links.
#
# HOLVAR_PCH=OFF builds without them (to check that every source includes what it uses).
# A target can keep out with set_target_properties(T PROPERTIES HOLVAR_NO_PCH ON).
option(HOLVAR_PCH "Precompile Qt's and GoogleTest's headers, shared by the targets" ON)

# ccache caches the units that use a precompiled header only with these sloppiness
# settings (README, "Building with ccache"): a build launched through ccache gets them
# here, for its own calls only, whatever the developer's ccache.conf says.
set(holvar_ccache_sloppiness pch_defines,time_macros,include_file_mtime,include_file_ctime)
if(HOLVAR_PCH)
  foreach(language C CXX)
    if(CMAKE_${language}_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
      set(CMAKE_${language}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
          CCACHE_SLOPPINESS=${holvar_ccache_sloppiness} ${CMAKE_${language}_COMPILER_LAUNCHER})
    endif()
  endforeach()
endif()

set(holvar_pch_core_headers
  <algorithm> <cstdint> <cstdio> <functional> <memory> <optional> <string> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QMap> <QObject> <QProcess>
  <QRegularExpression> <QSettings> <QString> <QStringList> <QStringView> <QTemporaryDir>
  <QTextStream> <QThread> <QTimer> <QUuid> <QVariant>)
set(holvar_pch_widgets_headers
  <QAction> <QApplication> <QComboBox> <QLabel> <QPainter> <QPixmap> <QPlainTextEdit>
  <QProgressBar> <QPushButton> <QWidget>)
set(holvar_pch_tests_headers <gtest/gtest.h>)

# Every target defined in DIRECTORY and below it.
function(holvar_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    holvar_collect_targets(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether TARGET links Qt Core, Qt Widgets, GoogleTest, through the project's own libraries
# too: sets <out>_core, <out>_widgets, <out>_gtest.
function(holvar_linked_kinds target out)
  set(core OFF)
  set(widgets OFF)
  set(gtest OFF)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6?::(Core)$")
      set(core ON)
    elseif(item MATCHES "^Qt6?::(Widgets)$")
      set(core ON)
      set(widgets ON)
    elseif(item MATCHES "^GTest::(gtest|gtest_main|GTest|Main)$")
      set(gtest ON)
    elseif(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(type ${item} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${item} LINK_LIBRARIES)
      endif()
      get_target_property(interface_links ${item} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface_links)
        # Plain names only: the project links no library under a generator expression.
        if(link AND NOT link MATCHES "NOTFOUND$" AND NOT link MATCHES "^\\$<")
          list(APPEND pending ${link})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out}_core ${core} PARENT_SCOPE)
  set(${out}_widgets ${widgets} PARENT_SCOPE)
  set(${out}_gtest ${gtest} PARENT_SCOPE)
endfunction()

# The owner of one kind's header: an object library of one empty source.
function(holvar_add_pch_owner kind)
  set(source ${PROJECT_BINARY_DIR}/pch/${kind}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own unit.\n")
  add_library(holvar_pch_${kind} OBJECT ${source})
  set_target_properties(holvar_pch_${kind} PROPERTIES AUTOMOC OFF HOLVAR_NO_PCH ON)
  target_link_libraries(holvar_pch_${kind} PRIVATE ${ARGN})
  set(headers ${holvar_pch_core_headers})
  if(kind MATCHES "^widget")
    list(APPEND headers ${holvar_pch_widgets_headers})
  endif()
  if(kind MATCHES "tests$")
    list(APPEND headers ${holvar_pch_tests_headers})
  endif()
  target_precompile_headers(holvar_pch_${kind} PRIVATE ${headers})
endfunction()

# Gives every target of the project the shared header of its kind. Called once, at the end
# of the top CMakeLists.txt, when every target is known.
function(holvar_share_precompiled_headers)
  if(NOT HOLVAR_PCH)
    return()
  endif()
  holvar_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(owners "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(keep_out ${target} HOLVAR_NO_PCH)
    # Options of its own: those beyond what its folder gives every target.
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(folder ${target} SOURCE_DIR)
    get_property(folder_options DIRECTORY ${folder} PROPERTY COMPILE_OPTIONS)
    set(own_options "")
    if(options AND NOT options STREQUAL "${folder_options}")
      set(own_options ON)
    endif()
    get_target_property(own_headers ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(keep_out OR own_options OR own_headers OR reused)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources MATCHES "\\.cpp(;|$)")
      continue()
    endif()
    holvar_linked_kinds(${target} linked)
    if(NOT linked_core)
      continue()
    endif()
    if(linked_widgets AND linked_gtest)
      set(kind widget_tests)
      set(libraries Qt6::Widgets GTest::gtest)
    elseif(linked_widgets)
      set(kind widgets)
      set(libraries Qt6::Widgets)
    elseif(linked_gtest)
      set(kind core_tests)
      set(libraries Qt6::Core GTest::gtest)
    else()
      set(kind core)
      set(libraries Qt6::Core)
    endif()
    if(NOT kind IN_LIST owners)
      holvar_add_pch_owner(${kind} ${libraries})
      list(APPEND owners ${kind})
    endif()
    target_precompile_headers(${target} REUSE_FROM holvar_pch_${kind})
  endforeach()
endfunction()
