#!/bin/sh
# The layer check against copies of the tree with one fault planted in each: it passes the copy
# as it is and fails each planted copy, naming the fault.
#
#   include_order_planted_test.sh SOURCE_DIR
set -u
root=$1
check=$root/tests/layers/include_order_test.sh
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
bad=0

# A fresh copy of src/ and docs/architecture.md in $work/tree.
fresh_copy() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/docs"
    cp -R "$root/src" "$work/tree/src"
    cp "$root/docs/architecture.md" "$work/tree/docs/"
}

# expect NAME WORDS: the check fails on the current copy and its output contains WORDS.
expect() {
    if sh "$check" "$work/tree" >"$work/out" 2>&1; then
        echo "FAIL: $1: the check passed"; bad=1
    elif ! grep -qF "$2" "$work/out"; then
        echo "FAIL: $1: no \"$2\" in:"; cat "$work/out"; bad=1
    fi
}

fresh_copy
sh "$check" "$work/tree" || { echo "FAIL: the unchanged copy does not pass"; bad=1; }

# The include that made the old cycle: content packages reaching into the installer.
fresh_copy
printf '#include "install/install_tasks.hpp"\n' >>"$work/tree/src/content_package/content_package.cpp"
expect "include of a folder not declared" "content_package may not use install"

# A lower folder reaching up.
fresh_copy
printf '#include "records/enums.hpp"\n' >>"$work/tree/src/base/log.hpp"
expect "include upwards" "base may not use records"

# The table itself closing a cycle.
fresh_copy
sed -i 's/^| package_checks | base, records, http, platform |$/| package_checks | base, records, http, platform, install |/' \
    "$work/tree/docs/architecture.md"
expect "cycle in the table" "the may-use table has a cycle"

# Libraries linked both ways.
fresh_copy
printf 'target_link_libraries(hub_content_package PUBLIC hub_install)\n' >>"$work/tree/src/CMakeLists.txt"
expect "library linked upwards" "hub_content_package (content_package) links hub_install (install)"

# A folder without a row.
fresh_copy
mkdir "$work/tree/src/extras"
printf '#pragma once\n' >"$work/tree/src/extras/extra.hpp"
expect "folder without a row" "extras is not a row of the may-use table"

# A row naming a folder that has none.
fresh_copy
sed -i 's/^| runtime | base |$/| runtime | base, nowhere |/' "$work/tree/docs/architecture.md"
expect "unknown folder in a row" "runtime may use nowhere, which is not a row of the table"

exit $bad
