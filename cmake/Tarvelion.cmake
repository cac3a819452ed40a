# Helpers shared by every folder library.
include(GoogleTest)

set(TARVELION_WARNINGS -Wall -Wextra)

# tarvelion_library(<folder> SOURCES ... [LINK ...]) -> target tarvelion_<folder>
function(tarvelion_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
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
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# tarvelion_tests(<folder> [AUDIO_GUARD] SOURCES ... [LINK ...]) -> one GoogleTest binary <folder>_tests
# AUDIO_GUARD links the allocation guard (tests/AllocationGuard.h), which replaces the global
# operator new and delete of the binary to catch allocations on a test's audio thread.
function(tarvelion_tests folder)
  cmake_parse_arguments(ARG "AUDIO_GUARD" "" "SOURCES;LINK" ${ARGN})
  set(target ${folder}_tests)
  set(_guard "")
  if(ARG_AUDIO_GUARD)
    set(_guard ${CMAKE_SOURCE_DIR}/tests/AllocationGuard.cpp)
  endif()
  add_executable(${target} ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp ${_guard} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TARVELION_WARNINGS})
  target_link_libraries(${target} PRIVATE tarvelion_${folder} ${ARG_LINK} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    TARVELION_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVELION_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_PREFIX "${folder}." PROPERTIES LABELS ${folder})
endfunction()

# tarvelion_benchmark(<folder> SOURCES ... [LINK ...]) -> one Google Benchmark binary <folder>_bench (not a test)
function(tarvelion_benchmark folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  set(target ${folder}_bench)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TARVELION_WARNINGS})
  target_link_libraries(${target} PRIVATE tarvelion_${folder} ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
endfunction()
