# Layers, lowest first; each may use only those below it that it links:
#   platform < log < session < valueparse, jsonsource, connection < dbschema
#   < dbwrite < convert < app < ui
# One static library per subsystem folder. Sources are globbed so that adding a
# file to a folder needs no edit here; CONFIGURE_DEPENDS re-globs on build.
#
# Each library's include root holds only its own folder (a link in the build
# tree), so "layer/File.h" resolves only in targets that link that layer,
# directly or through another library: an include of a layer not linked, such
# as one upward, fails the build.
function(tarnwick_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  set(_root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${_root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${name} SYMBOLIC)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(tarnwick_${name} STATIC ${_sources})
    target_include_directories(tarnwick_${name} PUBLIC ${_root})
    target_link_libraries(tarnwick_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(tarnwick_${name} INTERFACE)
    target_include_directories(tarnwick_${name} INTERFACE ${_root})
    target_link_libraries(tarnwick_${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(tarnwick::${name} ALIAS tarnwick_${name})
endfunction()

# One test program per folder under tests/: every *.cpp there, linked to the
# given libraries and the shared test support. Tests that need the PostgreSQL
# server carry "Db" in their suite name and get the label "db". LABELS adds
# labels ("threads": tests that run work on several threads).
function(tarnwick_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} tarnwick_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    TARNWICK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TARNWICK_BINARY="$<TARGET_FILE:tarnwick>")
  set(_labels ${name} ${ARG_LABELS})
  gtest_discover_tests(test_${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    # The program reads the user's locale from the environment: tests run
    # under C whatever the caller's, and name a locale where they need one.
    PROPERTIES LABELS "${_labels}" ENVIRONMENT "LC_ALL=C.UTF-8")
endfunction()
