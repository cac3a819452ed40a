# Sourced by the build scripts: ccache outside the clone, shared by every clone of the project.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=1
# time_macros: juce_core uses __DATE__/__TIME__; the pch_defines and include_file_* entries let the
# precompiled header, which is made just before its users compile, be hashed and reused.
export CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime
# A precompiled header is hashed through the checksum scripts/compile-launcher writes beside it.
export CCACHE_PCH_EXTSUM=1
# A miss is hashed from the dependency file the compiler writes anyway, rather than from a second,
# preprocessing run of the compiler: a cold build takes about a twentieth less.
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
JOBS="${JOBS:-$(nproc)}"
