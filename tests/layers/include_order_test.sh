#!/bin/sh
# Every #include "folder/…" under src/ points to the file's own layer or a lower one, as the
# table in docs/architecture.md orders them; headers outside src/platform include no operating
# system or GUI header; nothing outside src/http includes curl.
#
#   include_order_test.sh SOURCE_DIR
set -u
root=$1
table=$(sed -n 's/^| *\([0-9][0-9]*\) *| *\([a-z_, ]*[a-z_]\) *|$/\1 \2/p' "$root/docs/architecture.md" | tr -d ',')
[ -n "$table" ] || { echo "FAIL: no layer table in docs/architecture.md"; exit 1; }

cd "$root/src" || exit 1
awk -v table="$table" '
BEGIN {
    n = split(table, rows, "\n")
    for (i = 1; i <= n; i++) {
        m = split(rows[i], words, " ")
        for (j = 2; j <= m; j++) rank[words[j]] = words[1] + 0
    }
    rank["hub"] = -1  # generated build settings
    bad = 0
}
FNR == 1 {
    file = FILENAME
    folder = file
    sub(/\/.*/, "", folder)
    if (file !~ /\//) mine = 1000          # main.cpp
    else if (folder in rank) mine = rank[folder]
    else { print "FAIL: " file ": folder " folder " is not in the layer table"; bad = 1; mine = -2 }
    header = file ~ /\.(hpp|h)$/
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    if (target !~ /\//) next
    top = target; sub(/\/.*/, "", top)
    if (!(top in rank)) { print "FAIL: " file ": includes " target " from a folder outside the layer table"; bad = 1; next }
    if (rank[top] > mine) { print "FAIL: " file " (layer " mine ") includes " target " (layer " rank[top] ")"; bad = 1 }
}
/^[ \t]*#[ \t]*include[ \t]*</ {
    target = $0
    sub(/^[^<]*</, "", target); sub(/>.*/, "", target)
    if (target ~ /^curl\// && folder != "http") { print "FAIL: " file ": includes <" target "> outside src/http"; bad = 1 }
    if (header && folder != "platform" && target ~ /^(unistd\.h|fcntl\.h|sys\/|pthread\.h|pwd\.h|dirent\.h|dlfcn\.h|iconv\.h|signal\.h|termios\.h|poll\.h|spawn\.h|gtk\/|gdk\/|gdk-pixbuf\/|webkit2\/|jsc\/|glib|gio\/|gobject\/|libsecret\/|curl\/|X11\/)/) {
        print "FAIL: " file ": a header outside src/platform includes <" target ">"; bad = 1
    }
}
END { exit bad }
' $(find . -name '*.hpp' -o -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
