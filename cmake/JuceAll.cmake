# The JUCE modules compile once, into juce_all; every library, the app and the test binaries link it.
option(WITH_WEBVIEW "JUCE WebBrowserComponent (needs webkit2gtk-4.0)" ON)
# On in the builds with tests: their main turns JUCE's assertion reports, which then go through
# juce::Logger, into failures.
option(TARVELION_JUCE_LOG_ASSERTIONS "JUCE's assertion reports go through juce::Logger" ${TARVELION_TESTS})
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
set(_juce_pc flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg
             freetype2 fontconfig alsa jack libcurl x11)
if(WITH_WEBVIEW)
  list(APPEND _juce_pc webkit2gtk-4.0 gtk+-x11-3.0)
endif()
pkg_check_modules(JUCE_SYSLIBS REQUIRED IMPORTED_TARGET ${_juce_pc})

add_library(juce_all STATIC)
# The module sources are written to compile one by one (JUCE's own unity files already group them).
set_target_properties(juce_all PROPERTIES UNITY_BUILD OFF)
target_link_libraries(juce_all
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_osc juce::juce_cryptography
  PUBLIC PkgConfig::JUCE_SYSLIBS)
target_compile_definitions(juce_all
  PUBLIC
    JUCE_STANDALONE_APPLICATION=1 JUCE_MODAL_LOOPS_PERMITTED=1 JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=$<BOOL:${WITH_WEBVIEW}> JUCE_JACK=1 JUCE_ALSA=1
    JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0
  INTERFACE
    $<TARGET_PROPERTY:juce_all,COMPILE_DEFINITIONS>)
# JUCE's headers are system headers to us: their warnings are not ours to fix.
target_include_directories(juce_all SYSTEM INTERFACE $<TARGET_PROPERTY:juce_all,INCLUDE_DIRECTORIES>)
# The module sources are third-party code: build them without our warning flags.
target_compile_options(juce_all PRIVATE -w)
# Extra options for the module sources alone, after the build type's. The test preset builds them at
# -O1 like our own libraries: unoptimised, a sanitized program's start spent half its time in their
# strings, components and arrays, and took twice the CPU it takes now.
set(TARVELION_JUCE_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the JUCE module sources")
if(TARVELION_JUCE_COMPILE_OPTIONS)
  separate_arguments(_juce_options UNIX_COMMAND "${TARVELION_JUCE_COMPILE_OPTIONS}")
  target_compile_options(juce_all PRIVATE ${_juce_options})
endif()
# Options for the modules the runs spend little time in (plug-in hosting, the extra widgets, OSC,
# cryptography, and the dsp module that one test's FFT uses), after those above: the test preset
# leaves them unoptimised, which halves their compile time (86 s of CPU to 45 s) and costs the runs
# nothing that shows.
set(TARVELION_JUCE_LIGHT_OPTIONS "" CACHE STRING "Compile options added to the little-used JUCE module sources")
if(TARVELION_JUCE_LIGHT_OPTIONS)
  separate_arguments(_juce_light_options UNIX_COMMAND "${TARVELION_JUCE_LIGHT_OPTIONS}")
  foreach(_module juce_audio_processors juce_gui_extra juce_osc juce_cryptography juce_dsp)
    set_source_files_properties(${JUCE_MODULES_DIR}/${_module}/${_module}.cpp
      PROPERTIES COMPILE_OPTIONS "${_juce_light_options}")
  endforeach()
endif()
# JUCE_LOG_ASSERTIONS changes only juce_core's own logAssertion (Logger::writeToLog instead of DBG):
# a debug build's jassert already calls it. So the definition goes on that one module source, and
# every other object and the precompiled headers stay as they are (and in the cache).
if(TARVELION_JUCE_LOG_ASSERTIONS)
  set_source_files_properties(${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
    PROPERTIES COMPILE_DEFINITIONS JUCE_LOG_ASSERTIONS=1)
endif()
# The program's JACK client carries the edition's name (cmake/JackClientName.h); the definition goes
# on the devices module alone, so every other object stays as it is (and in the cache).
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
  PROPERTIES COMPILE_OPTIONS "-include;${CMAKE_SOURCE_DIR}/cmake/JackClientName.h")
