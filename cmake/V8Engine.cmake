# V8 10.2 from Debian's libnode 18, unpacked into .deps by scripts/install-deps. NO_DEFAULT_PATH matters:
# /usr/include/node may hold a newer nodejs's V8 headers. The inspector's header lives beside node's copy.
set(NODE_ROOT "${CMAKE_SOURCE_DIR}/.deps/libnode/usr" CACHE PATH "extracted libnode108 + libnode-dev")
find_path(V8_INCLUDE_DIR v8.h PATHS ${NODE_ROOT}/include/node NO_DEFAULT_PATH REQUIRED)
find_path(V8_INSPECTOR_INCLUDE_DIR v8-inspector.h PATHS ${NODE_ROOT}/include/nodejs/deps/v8/include NO_DEFAULT_PATH
          REQUIRED)
find_library(NODE_LIBRARY node PATHS ${NODE_ROOT}/lib/x86_64-linux-gnu NO_DEFAULT_PATH REQUIRED)
add_library(v8_engine INTERFACE)
target_include_directories(v8_engine SYSTEM INTERFACE ${V8_INCLUDE_DIR} ${V8_INSPECTOR_INCLUDE_DIR})
target_link_libraries(v8_engine INTERFACE ${NODE_LIBRARY})

# libnode is built without RTTI: a file that derives from V8's interfaces (the inspector's client and
# channel, an allocator) needs V8's typeinfo, which the library does not have. Such files keep to V8's
# and the standard library's headers and compile alone, without RTTI.
function(v8_layer_sources)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
                              COMPILE_OPTIONS "-fno-rtti")
endfunction()
