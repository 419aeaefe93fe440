# Sourced by the build scripts. When ccache is there, it keys compiled files
# on paths relative to the checkout and the build folder, so a fresh clone in
# any other folder (CI's, a second work tree) reuses what this one compiled.
# The precompiled header needs the two sloppiness settings to be cached.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
