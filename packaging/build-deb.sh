#!/usr/bin/env bash
# Builds the Debian package (and its -dbgsym) with dpkg-buildpackage from a clean copy of
# this tree in build-deb/source, and prints the packages' paths. dpkg-buildpackage writes
# its results into the folder above the source, here build-deb/.
#   DEB_BUILD_OPTIONS=nocheck   leaves out the test suite (and its build)
#   DEBFULLNAME, DEBEMAIL       the maintainer of the package built (default: debian/control's)
# Needs what scripts/setup.sh installs (debhelper and the build dependencies of
# debian/control; dpkg-checkbuilddeps names what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-deb
rm -rf "$out"
mkdir -p "$out/source"
# The files git knows of and new ones it does not ignore, as a clone would have them
# with the working tree's changes: no build folder, no local leftovers.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  xargs -0 cp --parents -t "$out/source"
cd "$out/source"
dpkg-buildpackage -b -us -uc -j"$(nproc)" >"$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log" >&2
  echo "dpkg-buildpackage failed; the whole log: $out/build.log" >&2
  exit 1
}
ls "$out"/*.deb
