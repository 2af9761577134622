# Build conventions shared by every folder: one static library per folder, made of the
# folder's own sources, and one GoogleTest program per test folder.

# The file lists come from globs: when a file is added, Qt's moc step must scan the target
# again, which it does not notice by itself. The list is written only when it changes.
function(tessaline_rescan_moc_on_new_files target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# Precompiled headers: cmake/pch/TessalineTestPch.h for the test programs. The libraries and
# programs compile without one: each compiler maps its precompiled header (some 200 MB with
# debugging information), and eight at once on cores that share the memory ran at about a third
# of their speed: the workstation and its tray program (what its first start builds) took 897 s
# with them and 443 s without, on a fresh clone with an empty cache. The compiler takes a
# precompiled header only when the Qt module definitions (QT_GUI_LIB, QT_SQL_LIB...) it was made
# with are the user's, so one is made for each set of Qt modules that targets link, by a small
# target of its own, and every target with that set reuses it. A header the compiler finds unusable anyway is
# reported (-Winvalid-pch) and read as plain text, so a mismatch costs time, never correctness.
# The headers are named relative to the include path, not by absolute path: the generated file
# that includes them is then the same in every clone, so the compiler cache that serves a fresh
# clone also has its precompiled headers, and with them every file that uses one.
# TESSALINE_PCH=OFF builds the tests without them too.
option(TESSALINE_PCH "Build the test programs with precompiled headers" ON)

# Qt's test module defines the folder of each test target (QT_TESTCASE_BUILDDIR,
# QT_TESTCASE_SOURCEDIR) for QFINDTESTDATA and QTEST_MAIN, which the tests do not use (GoogleTest
# runs them; they find the project's files through TESSALINE_SOURCE_DIR). Those definitions
# would make every test folder's precompiled header differ, so they are left out.
if(TESSALINE_PCH AND TARGET Qt6::Test)
  get_target_property(test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${test_definitions}")
endif()

# The Qt modules (Core, Sql, Widgets...) that reach a target linking <libs>, through the
# project's own libraries; sorted, without duplicates.
function(tessaline_qt_modules out)
  set(queue ${ARGN})
  set(seen "")
  set(modules Core)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::(.+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_1 STREQUAL "Widgets")
        list(APPEND modules Gui)
      endif()
    elseif(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
      if(NOT imported AND interface)
        list(APPEND queue ${interface})
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES modules)
  list(SORT modules)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# Makes test program <target> reuse the tests' precompiled header made for the Qt modules that
# <libs> bring; the first target of a set creates its maker.
function(tessaline_use_precompiled_header target)
  if(NOT TESSALINE_PCH)
    return()
  endif()
  tessaline_qt_modules(modules ${ARGN})
  list(JOIN modules "_" suffix)
  string(TOLOWER "tess_pch_test_${suffix}" maker)
  if(NOT TARGET ${maker})
    set(anchor ${CMAKE_BINARY_DIR}/pch/${maker}.cpp)
    if(NOT EXISTS ${anchor})
      file(WRITE ${anchor} "// Compiles a shared precompiled header; holds no code.\n")
    endif()
    add_library(${maker} STATIC ${anchor})
    set_target_properties(${maker} PROPERTIES AUTOMOC OFF)
    target_include_directories(${maker} PRIVATE ${PROJECT_SOURCE_DIR})
    list(TRANSFORM modules PREPEND "Qt6::" OUTPUT_VARIABLE qt_targets)
    target_link_libraries(${maker} PRIVATE ${qt_targets})
    target_link_libraries(${maker} PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(${maker} PRIVATE ${TESSALINE_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${maker} PRIVATE [["cmake/pch/TessalineTestPch.h"]])
  endif()
  target_precompile_headers(${target} REUSE_FROM ${maker})
  # When the compiler cache falls back to preprocessing (a definition naming a folder of this
  # clone, for instance), this keeps the precompiled header in the preprocessed text as a
  # reference the cache hashes, instead of a failure to use it; without -E it does nothing.
  target_compile_options(${target} PRIVATE -fpch-preprocess)
endfunction()

# A definition whose value names a folder of this checkout (TESSALINE_SOURCE_DIR="/path/...")
# differs from clone to clone, and a compiler cache that hashes the command line of files using
# a precompiled header then misses all of the target's files. Run at the end of the target's
# folder (after its own target_compile_definitions), this gives such a definition only to the
# source files that name it; it stays on the whole target when one of its headers names it.
function(tessaline_localise_path_definitions target)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(sources ${target} SOURCES)
  if(NOT definitions OR NOT sources)
    return()
  endif()
  set(kept "")
  foreach(definition IN LISTS definitions)
    string(FIND "${definition}" "${PROJECT_SOURCE_DIR}" in_source)
    string(FIND "${definition}" "${PROJECT_BINARY_DIR}" in_build)
    if(NOT definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=" OR (in_source EQUAL -1 AND in_build EQUAL -1))
      list(APPEND kept "${definition}")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(users "")
    set(in_header FALSE)
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(EXISTS ${path})
        file(STRINGS ${path} mentions REGEX "${name}")
        if(mentions AND path MATCHES "\\.(h|hpp)$")
          set(in_header TRUE)
        elseif(mentions)
          list(APPEND users ${path})
        endif()
      endif()
    endforeach()
    if(in_header)
      list(APPEND kept "${definition}")
    elseif(users)
      set_property(SOURCE ${users} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
endfunction()

# tessaline_library(<target> [LIBS <dep>...])
function(tessaline_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder whose code has not landed yet still gives its target, so dependants link.
    set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${target}_anchor.cpp)
    file(WRITE ${anchor} "// ${target} has no sources yet.\n")
    set(sources ${anchor})
  endif()
  add_library(${target} STATIC ${sources})
  tessaline_rescan_moc_on_new_files(${target} "${sources}")
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# tessaline_program(<target> [LIBS <dep>...]): a thin main.cpp over the libraries.
function(tessaline_program target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()

# Test programs are compiled without optimisation (debugging information kept): their own code
# runs for microseconds, while optimising GoogleTest's expansions was most of their compile
# time. The libraries they test keep the build type's flags, so the tests check the code the
# programs run.
set(TESSALINE_TEST_COMPILE_OPTIONS -O0)

# tessaline_test(<target> [LIBS <dep>...]): every *.cpp of the current folder, run under
# CTest headless (offscreen Qt platform).
function(tessaline_test target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  tessaline_rescan_moc_on_new_files(${target} "${sources}")
  target_link_libraries(${target} PRIVATE tess_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE ${TESSALINE_TEST_COMPILE_OPTIONS})
  if(TESSALINE_PCH)
    cmake_language(EVAL CODE
                   "cmake_language(DEFER CALL tessaline_localise_path_definitions [[${target}]])")
  endif()
  # Failure messages print Qt strings as text in every test program: the printer comes with the
  # tests' precompiled header, or is included by itself when those are off.
  if(TESSALINE_PCH)
    tessaline_use_precompiled_header(${target} tess_testsupport ${ARG_LIBS})
  else()
    target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QStringPrinter.h)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSALINE_FIREBIRD_ROOT=${TESSALINE_FIREBIRD_ROOT}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Firebird's embedded engine opens a database file exclusively unless it runs in SuperClassic
# mode, so the programs carry their own configuration root: our firebird.conf, the system's
# plugins and messages, and a real copy of the character-set module (the engine refuses to
# load it through a link that leaves the root).
function(tessaline_prepare_firebird_root)
  set(system_root "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0")
  if(NOT EXISTS "${system_root}/plugins")
    message(FATAL_ERROR "Firebird 3.0 was not found in ${system_root}")
  endif()
  set(root "${CMAKE_BINARY_DIR}/bin/firebird")
  file(MAKE_DIRECTORY "${root}/intl")
  configure_file(${PROJECT_SOURCE_DIR}/resources/firebird/firebird.conf "${root}/firebird.conf" COPYONLY)
  foreach(item firebird.msg plugins plugins.conf lib UDF)
    if(EXISTS "${system_root}/${item}")
      file(CREATE_LINK "${system_root}/${item}" "${root}/${item}" SYMBOLIC)
    endif()
  endforeach()
  file(COPY "${system_root}/intl/libfbintl.so" DESTINATION "${root}/intl" FOLLOW_SYMLINK_CHAIN)
  file(READ "${system_root}/intl/fbintl.conf" intl_conf)
  file(WRITE "${root}/intl/fbintl.conf" "${intl_conf}")
  set(TESSALINE_FIREBIRD_ROOT "${root}" PARENT_SCOPE)
  set(TESSALINE_FIREBIRD_ROOT "${root}" CACHE INTERNAL "")
endfunction()
