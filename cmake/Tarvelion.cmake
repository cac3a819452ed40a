# Helpers shared by every folder library.
include(TestRuns)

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

# tarvelion_tests(<folder> [AUDIO_GUARD] [SHARDS n] SOURCES ... [DISPLAY_SOURCES ... [SHARDS n] [COST s]]
#                  [OWN_PROCESS <file> [SHARDS n] [COST s]]... [LINK ...]) -> one GoogleTest binary
# <folder>_tests, and its runs under ctest (cmake/TestRuns.cmake):
# - SHARDS after SOURCES: the gtest shards its plain suites run in (1), for the binaries whose whole
#   run would otherwise set the pace.
# - DISPLAY_SOURCES: the files whose fixtures take a display of their own (usePrivateDisplay); their
#   suites run together in one process (or SHARDS of them) with a home, network, JACK server and two
#   cores of its own.
# - OWN_PROCESS: a file whose suites need a process of their own (a private display of another size,
#   or suites that leave their process unfit for others, or unfit to follow others), run as a
#   display-owning run (or SHARDS of them).
# - COST: the run's seconds under the sanitizers on a quiet machine (one value for the whole group,
#   spread over its shards, or one a shard), so that a fresh clone starts the longest first; ctest's
#   own cost history orders them after that. 60 s for a display-owning group without one.
# The files named after DISPLAY_SOURCES and OWN_PROCESS are sources of the binary too. The suites of
# a file are those its lines begin with (TEST, TEST_F, TEST_P), read at configure time.
# A test file that needs a path of this clone (source folder, a built program) gets it as a
# definition of its own (set_source_files_properties), so the other files cache across clones; a
# binary most of whose files need one (app_tests) takes them as its own definitions instead, so its
# files still share unity batches.
# AUDIO_GUARD links the allocation guard (tests/AllocationGuard.h), which replaces the global
# operator new and delete of the binary to catch allocations on a test's audio thread.
function(tarvelion_tests folder)
  set(target ${folder}_tests)
  set(_audio_guard FALSE)
  set(_sources "")
  set(_link "")
  set(_shards 1)
  set(_cost "")
  set(_display_files "")
  set(_display_shards 1)
  set(_display_cost 60)
  set(_own_files "")
  # What the values that follow a keyword are, and which run group SHARDS and COST set.
  set(_into "")
  set(_group "")
  set(_own_count 0)
  foreach(_arg IN LISTS ARGN)
    if(_arg STREQUAL "AUDIO_GUARD")
      set(_audio_guard TRUE)
      set(_into "")
    elseif(_arg STREQUAL "SOURCES" OR _arg STREQUAL "LINK")
      set(_into ${_arg})
      set(_group "")
    elseif(_arg STREQUAL "DISPLAY_SOURCES")
      set(_into DISPLAY_SOURCES)
      set(_group _display)
    elseif(_arg STREQUAL "OWN_PROCESS")
      set(_into OWN_PROCESS)
      set(_group _own)
    elseif(_arg STREQUAL "SHARDS" OR _arg STREQUAL "COST")
      set(_into ${_arg})
    elseif(_into STREQUAL "SOURCES")
      list(APPEND _sources ${_arg})
    elseif(_into STREQUAL "LINK")
      list(APPEND _link ${_arg})
    elseif(_into STREQUAL "DISPLAY_SOURCES")
      get_filename_component(_file ${_arg} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND _display_files ${_file})
    elseif(_into STREQUAL "OWN_PROCESS")
      get_filename_component(_file ${_arg} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      set(_own_shards_${_own_count} 1)
      set(_own_cost_${_own_count} 60)
      list(APPEND _own_files ${_file})
      set(_group _own)
      math(EXPR _own_count "${_own_count} + 1")
      set(_into "")
    elseif(_into STREQUAL "SHARDS" OR _into STREQUAL "COST")
      string(TOLOWER ${_into} _what)
      if(_group STREQUAL "_own")
        math(EXPR _n "${_own_count} - 1")
        set(_name _own_${_what}_${_n})
      else()
        set(_name ${_group}_${_what})
      endif()
      if(_into STREQUAL "SHARDS")
        set(${_name} ${_arg})
        set(_into "")
      elseif(_replace_cost_${_name})
        list(APPEND ${_name} ${_arg})
      else()
        set(${_name} ${_arg})
        set(_replace_cost_${_name} TRUE)
      endif()
    else()
      message(FATAL_ERROR "tarvelion_tests(${folder}): ${_arg} follows no keyword")
    endif()
  endforeach()
  set(_guard "")
  if(_audio_guard)
    set(_guard ${CMAKE_SOURCE_DIR}/tests/AllocationGuard.cpp)
  endif()
  set(_all_sources "")
  foreach(_file IN LISTS _sources _display_files _own_files)
    get_filename_component(_file ${_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _all_sources ${_file})
  endforeach()
  list(REMOVE_DUPLICATES _all_sources)
  add_executable(${target} ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp ${_guard} ${_all_sources})
  target_compile_options(${target} PRIVATE ${TARVELION_WARNINGS} ${TARVELION_TEST_OPTIONS})
  target_link_libraries(${target} PRIVATE tarvelion_${folder} ${_link} GTest::gtest GTest::gmock)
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
  _tarvelion_test_runs(${folder} ${target})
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
