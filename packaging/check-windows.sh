#!/usr/bin/env bash
# Compiles a target's sources in syntax-only mode with the mingw-w64 cross compiler,
# against the Qt headers of this machine, to keep the tools' Windows branches buildable.
# The sources are compiled together, as one translation unit that includes each of them:
# Qt's headers, most of the work, are then read once for the target instead of once a
# file. A POSIX header or call still fails it as it would fail alone, and the compiler
# names the source it is in.
# Arguments: the compiler, a file of "define=NAME" and "include=FOLDER" lines (the
# target's own, written by CMake), the project's source and build folders, the sources.
set -uo pipefail
compiler=$1
arguments=$2
source_root=$3
build_root=$4
shift 4

if ! command -v "$compiler" >/dev/null; then
  echo "The Windows cross compiler $compiler is missing: install g++-mingw-w64-x86-64-posix (scripts/setup.sh does)." >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  echo "No sources to check: the target's source list is empty." >&2
  exit 1
fi

flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror)
while IFS= read -r line; do
  case $line in
    define=?*) flags+=("-D${line#define=}") ;;
    # The project's own folders warn like the project; Qt's headers are the system's.
    # Other folders that Qt's targets bring (/usr/include itself, for instance) hold this
    # Linux machine's C library, which the cross compiler has its own of.
    include=?*)
      folder=${line#include=}
      case $folder in
        "$source_root" | "$source_root"/* | "$build_root"/*) flags+=(-I "$folder") ;;
        */qt6 | */qt6/*) flags+=(-isystem "$folder") ;;
      esac
      ;;
  esac
done <"$arguments"

unity=$(mktemp --suffix=.cpp)
trap 'rm -f "$unity"' EXIT
for source in "$@"; do
  printf '#include "%s"\n' "$source" >>"$unity"
done
if "$compiler" "${flags[@]}" "$unity"; then
  echo "Compiled for Windows: $# files, as one unit."
else
  echo "does not compile for Windows: one of $* (the compiler names it above)" >&2
  exit 1
fi
