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

# tessaline_test(<target> [LIBS <dep>...]): every *.cpp of the current folder, run under
# CTest headless (offscreen Qt platform).
function(tessaline_test target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  tessaline_rescan_moc_on_new_files(${target} "${sources}")
  target_link_libraries(${target} PRIVATE tess_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Failure messages print Qt strings as text in every test program.
  target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QStringPrinter.h)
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
