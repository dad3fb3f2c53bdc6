# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the build scripts: every compiler call goes through ccache when
# it is there (CMake reads these variables when it first configures a build
# folder). Paths are taken relative to the tree, so a fresh clone elsewhere
# finds what an earlier build compiled.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  CCACHE_BASEDIR=$(pwd -P)
  export CCACHE_BASEDIR
fi
