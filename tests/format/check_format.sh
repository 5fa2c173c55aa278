#!/bin/sh
# Every C++ file of the tree is as Debian's clang-format 14 lays it out under .clang-format.
#
#   check_format.sh SOURCE_DIR
set -u
cd "$1" || exit 1
tool=$(command -v clang-format-14 || true)
[ -n "$tool" ] || { echo "FAIL: clang-format-14 is not installed (scripts/bootstrap installs it)"; exit 1; }
files=$(git ls-files -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'tests/*.cpp' 'tests/*.hpp' 'tests/*.h' \
          'tools/*.cpp' 'tools/*.hpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.hpp' 2>/dev/null)
[ -n "$files" ] || files=$(find src tests tools bench -name '*.cpp' -o -name '*.hpp' -o -name '*.h')
# shellcheck disable=SC2086
unformatted=$("$tool" --style=file --dry-run --Werror $files 2>&1 | grep -E '^[^ ].*: error:' |
  sed 's/:[0-9]*:[0-9]*: error:.*//' | sort -u)
if [ -n "$unformatted" ]; then
  echo "FAIL: files not laid out by clang-format-14 (run scripts/format):"
  echo "$unformatted"
  exit 1
fi
