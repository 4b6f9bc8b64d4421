# Sourced by the build scripts with the clone's folder as its argument: a compiler cache
# makes rebuilds after a fresh clone cheap where one is installed.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  # Paths below the clone become relative, so clones in other places share entries. Builds
  # with debug information still key on the build folder, which their debug information names.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$1}
  # A miss then costs the compile alone: the dependencies come from the compiler's own
  # dependency file rather than from running the preprocessor once more, which on a fresh
  # clone (every compile a miss) cost a quarter of the build.
  export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
  # Each file's hash is kept by its inode, so that a precompiled header (100 to 270 MB) is
  # hashed once per build rather than once for every file compiled with it.
  export CCACHE_INODECACHE=${CCACHE_INODECACHE:-1}
fi
