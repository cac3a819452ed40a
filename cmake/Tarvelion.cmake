# Helpers shared by every folder library.
include(GoogleTest)

# The warnings of our own targets (JUCE's module sources keep -w); TARVELION_WERROR makes them errors.
set(TARVELION_WARNINGS -Wall -Wextra)
if(TARVELION_WERROR)
  list(APPEND TARVELION_WARNINGS -Werror)
endif()

# One precompiled header for the whole tree: the JUCE modules the code uses and the standard
# headers nearly every file includes. Targets reuse it through tarvelion_reuse_pch(); a target
# whose language options differ (dsp's -fno-math-errno) precompiles the same list for itself.
set(TARVELION_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <string> <thread> <utility> <vector>
  <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>
  <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h> <juce_gui_extra/juce_gui_extra.h>
  <juce_audio_basics/juce_audio_basics.h> <juce_audio_formats/juce_audio_formats.h>
  <juce_audio_devices/juce_audio_devices.h> <juce_audio_processors/juce_audio_processors.h>)
# tarvelion_pch_target(<name> HEADERS ... LINK ...): a library of one empty file whose precompiled
# header other targets reuse; compiled with the same options as they are.
# Drops from the list the sources inside folders of those names below the calling folder (at any
# depth). Matched on the path below the folder, so a clone whose own path holds such a name keeps
# its sources.
function(tarvelion_exclude_folders list_var)
  set(_kept)
  foreach(_file ${${list_var}})
    file(RELATIVE_PATH _relative ${CMAKE_CURRENT_SOURCE_DIR} ${_file})
    set(_skip FALSE)
    foreach(_folder ${ARGN})
      if(_relative MATCHES "(^|/)${_folder}/")
        set(_skip TRUE)
      endif()
    endforeach()
    if(NOT _skip)
      list(APPEND _kept ${_file})
    endif()
  endforeach()
  set(${list_var} ${_kept} PARENT_SCOPE)
endfunction()

function(tarvelion_pch_target name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINK" ${ARGN})
  set(_source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(WRITE ${_source} "namespace { [[maybe_unused]] int ${name}_unit; }\n")
  add_library(${name} STATIC ${_source})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TARVELION_WARNINGS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(TARVELION_PCH)
  tarvelion_pch_target(tarvelion_pch HEADERS ${TARVELION_PCH_HEADERS} LINK juce_all)
endif()

# tarvelion_reuse_pch(<target>): the target's sources start from the shared precompiled header.
function(tarvelion_reuse_pch target)
  if(TARVELION_PCH)
    target_precompile_headers(${target} REUSE_FROM tarvelion_pch)
  endif()
endfunction()

# tarvelion_library(<folder> [OWN_PCH] SOURCES ... [LINK ...]) -> target tarvelion_<folder>
# OWN_PCH: the library's compile options differ from the shared header's (language options such
# as -fno-math-errno must match), so it precompiles the same headers for itself.
function(tarvelion_library folder)
  cmake_parse_arguments(ARG "OWN_PCH" "" "SOURCES;LINK" ${ARGN})
  set(target tarvelion_${folder})
  if(NOT ARG_SOURCES)
    # A folder whose code has not been written yet still gives a library to link.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_empty} "namespace { [[maybe_unused]] int ${target}_empty; }\n")
    set(ARG_SOURCES ${_empty})
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TARVELION_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC juce_all ${ARG_LINK})
  if(ARG_OWN_PCH AND TARVELION_PCH)
    target_precompile_headers(${target} PRIVATE ${TARVELION_PCH_HEADERS})
  else()
    tarvelion_reuse_pch(${target})
  endif()
endfunction()

# tarvelion_fuzzer(<folder> <name> SOURCES ...) -> libFuzzer executable <name> linking tarvelion_<folder>
function(tarvelion_fuzzer folder name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TARVELION_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE tarvelion_${folder})
  tarvelion_reuse_pch(${name})
endfunction()

# Extra compile options for the test binaries' own sources and their precompiled header (the test
# preset leaves them unoptimised: optimising the assertion-heavy test files costs more build time
# than it saves in the runs, which spend their time in the libraries).
set(TARVELION_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the test binaries' own sources")
separate_arguments(TARVELION_TEST_OPTIONS UNIX_COMMAND "${TARVELION_TEST_COMPILE_OPTIONS}")

# tarvelion_tests(<folder> [AUDIO_GUARD] [RESOURCE_LOCK <name>] SOURCES ... [LINK ...]) -> one GoogleTest binary
# <folder>_tests. RESOURCE_LOCK keeps its tests from running at the same time as each other.
# A test file that needs a path of this clone (source folder, a built program) gets it as a
# definition of its own (set_source_files_properties), so the other files cache across clones; a
# binary most of whose files need one (app_tests) takes them as its own definitions instead, so its
# files still share unity batches.
# AUDIO_GUARD links the allocation guard (tests/AllocationGuard.h), which replaces the global
# operator new and delete of the binary to catch allocations on a test's audio thread.
function(tarvelion_tests folder)
  cmake_parse_arguments(ARG "AUDIO_GUARD" "RESOURCE_LOCK" "SOURCES;LINK" ${ARGN})
  set(target ${folder}_tests)
  set(_guard "")
  if(ARG_AUDIO_GUARD)
    set(_guard ${CMAKE_SOURCE_DIR}/tests/AllocationGuard.cpp)
  endif()
  add_executable(${target} ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp ${_guard} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TARVELION_WARNINGS} ${TARVELION_TEST_OPTIONS})
  target_link_libraries(${target} PRIVATE tarvelion_${folder} ${ARG_LINK} GTest::gtest GTest::gmock)
  if(TARVELION_PCH)
    # The test binaries share a second precompiled header: the same list plus GoogleTest and
    # GoogleMock, which every test file includes.
    if(NOT TARGET tarvelion_test_pch)
      tarvelion_pch_target(tarvelion_test_pch
        HEADERS ${TARVELION_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>
        LINK juce_all GTest::gtest GTest::gmock)
      target_compile_options(tarvelion_test_pch PRIVATE ${TARVELION_TEST_OPTIONS})
    endif()
    target_precompile_headers(${target} REUSE_FROM tarvelion_test_pch)
  endif()
  set(_lock "")
  if(ARG_RESOURCE_LOCK)
    set(_lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_PREFIX "${folder}." PROPERTIES LABELS ${folder} ${_lock})
endfunction()

# tarvelion_benchmark(<folder> [OWN_MAIN] SOURCES ... [LINK ...]) -> one Google Benchmark binary <folder>_bench
# (not a test). OWN_MAIN: one of the sources has main(), instead of Google Benchmark's.
function(tarvelion_benchmark folder)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LINK" ${ARGN})
  set(target ${folder}_bench)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TARVELION_WARNINGS})
  target_link_libraries(${target} PRIVATE tarvelion_${folder} ${ARG_LINK} benchmark::benchmark)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE benchmark::benchmark_main)
  endif()
  tarvelion_reuse_pch(${target})
endfunction()
