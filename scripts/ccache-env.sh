# The compiler cache of every build script (sourced; $root is the project's root). Paths inside the tree are
# hashed relative to it, so copies of the tree in other folders share the cache; the sloppiness lets ccache
# cache the objects compiled with a precompiled header.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
