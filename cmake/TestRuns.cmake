# The runs ctest makes of the test binaries. A binary runs whole, or in a few gtest shards, rather
# than a process per test: a process per test would pay the sanitizers' and JUCE's start-up a few
# hundred times; whole binaries pay it a few times. Every run goes through tests/launch-test, which
# keeps its output in <build>/test-logs/<run>.log. The suites whose fixtures take a display of their
# own (tests/PrivateDisplay.h: keyboard focus, pointer, xdotool) run apart from the shards, each run
# with its own display, loopback network, JACK dummy server and home, on two cores of a slot of
# ctest's `display` resource (tests/display-slots writes the machine's resources file).

# A shard still running after this is stopped (its stacks and the test it was in go into its log);
# a display-owning run waits on a loaded machine's X server, and gets twice as long.
set(TARVELION_TEST_TIMEOUT 900)
set(TARVELION_DISPLAY_TEST_TIMEOUT 1800)

# The folders whose binaries ctest runs (every folder when empty), and gtest patterns every run
# leaves out.
set(TARVELION_TEST_FOLDERS "")
set(TARVELION_TEST_EXCLUDE "")
if(TARVELION_TSAN)
  # ThreadSanitizer looks at the libraries whose code runs on several threads.
  set(TARVELION_TEST_FOLDERS foundation_realtime control dsp fx qorv media remote samples sharing midi engine
                             ormolay app_aliases)
  # The engine's offline renders run the audio graph and the message loop on one thread, and the
  # session model's tests build, command and tear down sessions on the message thread: nothing for
  # ThreadSanitizer to see, and the longest engine tests under it. What stays of the engine is its
  # two-thread suites (reader jobs, takes, hand-overs, the autopilot's queues, the live tempo's
  # buffers, Link, the driver's processor swap, the plug-in MIDI bridge, the library's jobs). The
  # JACK device's tests stay out too: the JACK client library ends its process thread by cancelling
  # it, and under ThreadSanitizer that now and then hangs in the runtime or leaves the device's
  # callback lock held, so the next open waits for ever (they run in the sanitizer test stage).
  set(_single_thread_suites
      PadRendering EngineBeatClock SessionGraph SessionGraphRun AudioIOTest SessionTest SessionPacksTest
      SessionStartUpTest SessionGridServices SessionAudioProcessorConversions PadMedia PadLaunch PadLaunchStates
      PadLaunchModel PadPlayModes PadPlayTime PadListeners PadControlTable PadSoundShaping PadAudioProcessor
      PadLineTest TransportTest TransportSession TempoTapper DeviceMapperTest MixerChannelTest MixerSolo
      MixerChannelStopPads MixerChannelMeter MixerChannelListeners MissingFilesAlert ColumnProcessor ADSREnvelope
      TarvelionMiniFxFactoryTest AudioBufferReader AsyncReaderFactoryNames FocusedPadTest DrumPatternOnAPad
      PadLibraryStateTest)
  foreach(_suite IN LISTS _single_thread_suites)
    list(APPEND TARVELION_TEST_EXCLUDE "${_suite}.*" "*/${_suite}.*")
  endforeach()
  # The web browser's window test runs in a process of its own beside WebKit's page process, neither
  # of which has code of ours on a second thread; under ThreadSanitizer the private displays of the
  # window suites after it in that binary were left unusable. It runs in the sanitizer test stage.
  list(APPEND TARVELION_TEST_EXCLUDE "WebBrowserWindowTest.*")
endif()

# The binaries ctest runs, for a build of those alone (the tsan build preset).
if(TARVELION_TESTS AND NOT TARGET tarvelion_test_binaries)
  add_custom_target(tarvelion_test_binaries)
  # The slots of display-owning runs of this machine, until a test script writes its own.
  if(NOT EXISTS ${CMAKE_BINARY_DIR}/test-resources.json)
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tests/display-slots ${CMAKE_BINARY_DIR}/test-resources.json
                    OUTPUT_QUIET)
  endif()
endif()

# Sets <out> to the gtest patterns ("A.*:*/A.*:B.*:*/B.*") of the suites the files declare
# (TEST, TEST_F and TEST_P at a line's start), read at configure time.
function(_tarvelion_suite_patterns out)
  set(_suites "")
  foreach(_file IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
    file(STRINGS ${_file} _lines REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]+")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+)")
        list(APPEND _suites ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  list(SORT _suites)
  set(_patterns "")
  foreach(_suite IN LISTS _suites)
    list(APPEND _patterns "${_suite}.*" "*/${_suite}.*")
  endforeach()
  string(JOIN ":" _joined ${_patterns})
  set(${out} "${_joined}" PARENT_SCOPE)
endfunction()

# Whether every suite pattern of the list is among the excluded ones (a run with nothing left).
function(_tarvelion_all_excluded out patterns)
  set(_all TRUE)
  string(REPLACE ":" ";" _list "${patterns}")
  foreach(_pattern IN LISTS _list)
    if(NOT _pattern IN_LIST TARVELION_TEST_EXCLUDE AND NOT _pattern MATCHES "^\\*/")
      set(_all FALSE)
    endif()
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# Registers <count> runs of the binary as ctest tests <name>.0, <name>.1 ... costs: one initial cost a run, or one for them all (its whole
# process's seconds under the sanitizers, spread over the runs); ctest's cost history orders them
# afterwards.
function(_tarvelion_add_runs target name count display filter exclude costs labels)
  list(LENGTH costs _cost_count)
  if(_cost_count EQUAL 1 AND count GREATER 1)
    math(EXPR _each "${costs} / ${count}")
    set(costs "")
    foreach(_i RANGE 1 ${count})
      list(APPEND costs ${_each})
    endforeach()
  endif()
  set(_options "")
  set(_timeout ${TARVELION_TEST_TIMEOUT})
  set(_properties PROCESSORS 1)
  if(display)
    set(_options --display)
    set(_timeout ${TARVELION_DISPLAY_TEST_TIMEOUT})
    set(_properties PROCESSORS 2 RESOURCE_GROUPS "display:1")
  endif()
  math(EXPR _last "${count} - 1")
  foreach(_i RANGE ${_last})
    set(_run ${name}.${_i})
    set(_shard_options "")
    if(count GREATER 1)
      set(_shard_options --shards ${count} --index ${_i})
    endif()
    add_test(NAME ${_run}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/launch-test --log ${CMAKE_BINARY_DIR}/test-logs/${_run}.log
                     --ctest-timeout ${_timeout} ${_options} ${_shard_options} --filter "${filter}"
                     --exclude "${exclude}" $<TARGET_FILE:${target}>)
    set_tests_properties(${_run} PROPERTIES TIMEOUT ${_timeout} LABELS "${labels}" ${_properties})
    if(costs)
      list(GET costs ${_i} _cost)
      set_tests_properties(${_run} PROPERTIES COST ${_cost})
    endif()
  endforeach()
endfunction()

# The runs of <folder>_tests, from the variables tarvelion_tests sets: the display-owning suites'
# run (_display_files, _display_shards, _display_cost), one run a file of its own (_own_files, and
# _own_shards_<n>, _own_cost_<n> by its place in the list) and the plain shards (_shards, _cost) of
# every other suite.
function(_tarvelion_test_runs folder target)
  if(TARVELION_TEST_FOLDERS AND NOT folder IN_LIST TARVELION_TEST_FOLDERS)
    return()
  endif()
  add_dependencies(tarvelion_test_binaries ${target})
  string(JOIN ":" _excluded ${TARVELION_TEST_EXCLUDE})
  set(_apart "")
  if(_display_files)
    _tarvelion_suite_patterns(_suites ${_display_files})
    list(APPEND _apart ${_suites})
    _tarvelion_all_excluded(_none "${_suites}")
    if(_suites AND NOT _none)
      _tarvelion_add_runs(${target} ${folder}.display ${_display_shards} TRUE "${_suites}" "${_excluded}"
                          "${_display_cost}" "${folder};display")
    endif()
  endif()
  set(_n 0)
  foreach(_file IN LISTS _own_files)
    _tarvelion_suite_patterns(_suites ${_file})
    list(APPEND _apart ${_suites})
    get_filename_component(_stem ${_file} NAME_WE)
    _tarvelion_all_excluded(_none "${_suites}")
    if(_suites AND NOT _none)
      _tarvelion_add_runs(${target} ${folder}.${_stem} ${_own_shards_${_n}} TRUE "${_suites}" "${_excluded}"
                          "${_own_cost_${_n}}" "${folder};display")
    endif()
    math(EXPR _n "${_n} + 1")
  endforeach()
  string(JOIN ":" _left_out ${_apart} ${TARVELION_TEST_EXCLUDE})
  _tarvelion_add_runs(${target} ${folder}.shard ${_shards} FALSE "*" "${_left_out}" "${_cost}" "${folder}")
endfunction()
