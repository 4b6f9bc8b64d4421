# Sourced by the build scripts with the clone's folder as its argument: a compiler cache
# makes rebuilds after a fresh clone cheap where one is installed.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  # Paths below the clone become relative, so clones in other places share entries. Builds
  # with debug information still key on the build folder, which their debug information names.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$1}
fi
