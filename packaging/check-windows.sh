#!/usr/bin/env bash
# Compiles a target's sources in syntax-only mode with the mingw-w64 cross compiler,
# against the Qt headers of this machine, to keep the tools' Windows branches buildable.
# The sources are compiled together, as one translation unit that includes each of them:
# Qt's headers, most of the work, are then read once for the target instead of once a
# file. A POSIX header or call still fails it as it would fail alone, and the compiler
# names the source it is in.
# Qt's headers are read from a header precompiled once for all the targets (it holds no
# project code, only the Qt and standard headers the sources include anyway).
# Arguments: [--headers HEADER HEADER_ARGUMENTS | --make-headers HEADER] the compiler, a file
# of "define=NAME" and "include=FOLDER" lines (the target's own, written by CMake), the
# project's source and build folders, the sources.
#   --headers HEADER HEADER_ARGUMENTS
#                          compile the sources after HEADER, precompiled (HEADER.gch) when
#                          the windows_portability.headers test has made it, read otherwise;
#                          the header's definitions (in HEADER_ARGUMENTS, the file it was
#                          made with) are added to the target's, as the precompiled header
#                          is only valid with them
#   --make-headers HEADER  precompile HEADER into HEADER.gch with these flags (no sources)
set -uo pipefail
mode=check
headers=""
header_arguments=""
case ${1:-} in
  --headers) headers=$2; header_arguments=$3; shift 3 ;;
  --make-headers) mode=make; headers=$2; shift 2 ;;
esac
compiler=$1
arguments=$2
source_root=$3
build_root=$4
shift 4

if ! command -v "$compiler" >/dev/null; then
  echo "The Windows cross compiler $compiler is missing: install g++-mingw-w64-x86-64-posix (scripts/setup.sh does)." >&2
  exit 1
fi
if [ $mode = check ] && [ $# -eq 0 ]; then
  echo "No sources to check: the target's source list is empty." >&2
  exit 1
fi

flags=(-std=c++20 -Wall -Wextra -Werror)
if [ -n "$header_arguments" ]; then
  while IFS= read -r line; do
    case $line in
      define=?*) flags+=("-D${line#define=}") ;;
    esac
  done <"$header_arguments"
fi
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

if [ $mode = make ]; then
  rm -f "$headers.gch"
  if "$compiler" "${flags[@]}" -x c++-header "$headers" -o "$headers.gch"; then
    echo "Precompiled for Windows: $headers.gch"
  else
    rm -f "$headers.gch"
    echo "Qt's headers do not compile for Windows with these flags: $headers" >&2
    exit 1
  fi
  exit 0
fi
# An invalid precompiled header is an error, not a silent read of every header.
flags+=(-fsyntax-only -Winvalid-pch)
if [ -n "$headers" ]; then
  flags+=(-include "$headers")
fi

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
