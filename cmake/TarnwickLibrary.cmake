# Layers, lowest first; each may use only those below it that it links:
#   platform < log < session < valueparse, jsonsource, connection < dbschema
#   < dbwrite < convert < app < ui_framework < batch < ui_main < ui
#   sqlcore (the SQL window's logic) uses session and connection only;
#   sqlconsole (the SQL window) < ui uses sqlcore and ui_framework.
# One static library per subsystem folder. Sources are globbed so that adding a
# file to a folder needs no edit here; CONFIGURE_DEPENDS re-globs on build.
#
# Each library's include root holds only its own folder (a link in the build
# tree), so "layer/File.h" resolves only in targets that link that layer,
# directly or through another library: an include of a layer not linked, such
# as one upward, fails the build. The link is named after the folder's path
# below src/, so a window library in src/ui/main is included as "ui/main/File.h".
#
# QT marks a window library: its .ui forms are compiled and its Q_OBJECT classes
# run through moc. Only these libraries link Qt.
function(tarnwick_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  set(_root ${PROJECT_BINARY_DIR}/layers/${name})
  file(RELATIVE_PATH _include_as ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(_link_parent ${_root}/${_include_as} DIRECTORY)
  file(MAKE_DIRECTORY ${_link_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_include_as} SYMBOLIC)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_QT)
    file(GLOB _forms CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    file(GLOB _resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(APPEND _sources ${_forms} ${_resources})
  endif()
  if(_sources)
    add_library(tarnwick_${name} STATIC ${_sources})
    target_include_directories(tarnwick_${name} PUBLIC ${_root})
    target_link_libraries(tarnwick_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(ARG_QT)
      set_target_properties(tarnwick_${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    endif()
  else()
    add_library(tarnwick_${name} INTERFACE)
    target_include_directories(tarnwick_${name} INTERFACE ${_root})
    target_link_libraries(tarnwick_${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(tarnwick::${name} ALIAS tarnwick_${name})
endfunction()

# One test program per folder under tests/: every *.cpp there, linked to the
# given libraries and the shared test support. Tests that need the PostgreSQL
# server carry "Db" in their suite name. Each program's tests get one label,
# the program's name: a list of labels does not survive test discovery (its
# items pair up with the property names after it, and the environment and time
# limit are lost). A folder adds a label with its LABELS directory property
# ("threads": tests that run work on several threads); ctest -L takes a pattern.
#
# GUI marks a program that drives widgets: its main makes the toolkit's
# application (guisupport/), its name starts with "gui" (so -L gui selects
# every such program), each test gets a time limit,
# and under the sanitizers LeakSanitizer skips the system libraries' own leaks.
# Run them with a display (scripts/test.sh uses xvfb-run); without one they fall
# back to the offscreen platform.
#
# LOCK names a resource that the program's tests hold one at a time: tests
# whose fixture makes and drops the same database objects must not run side
# by side under ctest -j.
function(tarnwick_test name)
  cmake_parse_arguments(ARG "GUI" "LOCK" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_sources})
  set(_main GTest::gtest_main)
  set(_lsan "")
  set(_timeout 300)
  if(ARG_GUI)
    set(_main tarnwick_guitestsupport)
    set_target_properties(test_${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
    if(NOT name MATCHES "^gui")
      message(FATAL_ERROR "widget test program ${name}: its name must start with \"gui\"")
    endif()
    set(_timeout 60)
    if(TARNWICK_SANITIZE)
      # A property of its own: a list in ENVIRONMENT would not survive discovery.
      # Full stacks (Qt has no frame pointers), so that a suppression can name
      # the Qt function that leaked.
      set(_lsan ENVIRONMENT_MODIFICATION
        "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/guisupport/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0")
    endif()
  endif()
  set(_lock "")
  if(ARG_LOCK)
    set(_lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} tarnwick_testsupport GTest::gtest GTest::gmock ${_main})
  target_compile_definitions(test_${name} PRIVATE
    TARNWICK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TARNWICK_BINARY="$<TARGET_FILE:tarnwick>")
  gtest_discover_tests(test_${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    # The program reads the user's locale from the environment: tests run
    # under C whatever the caller's, and name a locale where they need one.
    PROPERTIES LABELS ${name} ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT ${_timeout} ${_lsan} ${_lock})
endfunction()
