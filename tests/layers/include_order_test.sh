#!/bin/sh
# Every #include "folder/…" under src/ names the file's own folder or one that the "folder | may
# use" table in docs/architecture.md lets its folder use; that table has no cycle; each library of
# src/CMakeLists.txt links only libraries of folders its folder may use; headers outside
# src/platform include no operating system or GUI header; nothing outside src/http includes curl.
#
#   include_order_test.sh SOURCE_DIR
set -u
root=$1
# The rows after the "| folder | may use |" heading, up to the first line that is not a row.
table=$(awk '
    /^\| *folder *\| *may use *\|$/ { inside = 1; next }
    inside && /^\|[-| ]*\|$/ { next }
    inside && !/^\|/ { exit }
    inside {
        line = $0
        gsub(/`/, "", line)
        split(line, cells, "|")
        folder = cells[2]; uses = cells[3]
        gsub(/[ \t]/, "", folder); gsub(/,/, " ", uses)
        print folder, uses
    }
' "$root/docs/architecture.md")
[ -n "$table" ] || { echo "FAIL: no \"folder | may use\" table in docs/architecture.md"; exit 1; }

# One line per library: "{library} {folder} {linked library}…", from hub_library(…) and
# target_link_libraries(…) calls, each joined onto one line first.
links=$(awk '
    { text = text " " $0 }
    END {
        while (match(text, /hub_library\([^)]*\)/)) {
            call = substr(text, RSTART + 12, RLENGTH - 13); text = substr(text, RSTART + RLENGTH)
            n = split(call, words, /[ \t]+/)
            name = ""; dir = ""; mode = ""
            for (i = 1; i <= n; i++) {
                w = words[i]
                if (w == "") continue
                if (name == "") { name = w; continue }
                if (w == "DIRS" || w == "LIBS" || w == "PRIVATE_LIBS") { mode = w; continue }
                if (mode == "DIRS" && dir == "") dir = w
                if (mode != "DIRS") libs[name] = libs[name] " " w
            }
            folder[name] = dir
        }
        for (name in folder) print name, folder[name], libs[name]
    }
' "$root/src/CMakeLists.txt")
extra_links=$(awk '
    { text = text " " $0 }
    END {
        while (match(text, /target_link_libraries\([^)]*\)/)) {
            call = substr(text, RSTART + 22, RLENGTH - 23); text = substr(text, RSTART + RLENGTH)
            print call
        }
    }
' "$root/src/CMakeLists.txt")

cd "$root/src" || exit 1
awk -v table="$table" -v links="$links" -v extra_links="$extra_links" '
function fail(text) { print "FAIL: " text; bad = 1 }
function allowed(from, to) { return from == to || (from SUBSEP to) in may }
# Depth-first walk of the table; a folder met again while still on the path closes a cycle.
# `path` is the walk so far, each folder followed by " -> ".
function visit(f, path,    i, n, next_folders, g, p) {
    if (state[f] == 2) return
    if (state[f] == 1) {
        p = " -> " path
        fail("the may-use table has a cycle: " substr(p, index(p, " -> " f " -> ") + 4) f)
        return
    }
    state[f] = 1
    n = split(uses[f], next_folders, " ")
    for (i = 1; i <= n; i++) { g = next_folders[i]; if (g in known) visit(g, path f " -> ") }
    state[f] = 2
}
# The folder a library of src/CMakeLists.txt belongs to: hub_{folder}, or hub_platform_… and the
# other libraries of src/platform; none for a library from elsewhere.
function library_folder(lib) {
    if (lib ~ /^hub_platform_/ || lib == "hub_single_instance") return "platform"
    if (lib ~ /^hub_/ && (substr(lib, 5) in known)) return substr(lib, 5)
    return ""
}
BEGIN {
    bad = 0
    n = split(table, rows, "\n")
    for (i = 1; i <= n; i++) {
        m = split(rows[i], words, " ")
        known[words[1]] = 1
        uses[words[1]] = ""
        for (j = 2; j <= m; j++) { may[words[1], words[j]] = 1; uses[words[1]] = uses[words[1]] " " words[j] }
    }
    for (f in known) {
        m = split(uses[f], words, " ")
        for (j = 1; j <= m; j++) if (!(words[j] in known)) fail(f " may use " words[j] ", which is not a row of the table")
    }
    for (f in known) visit(f, "")

    n = split(links, rows, "\n")
    for (i = 1; i <= n; i++) {
        m = split(rows[i], words, " ")
        top = words[2]; sub(/\/.*/, "", top)
        library_of[words[1]] = top
        for (j = 3; j <= m; j++) {
            to = library_folder(words[j])
            if (to != "" && !allowed(top, to)) fail("src/CMakeLists.txt: " words[1] " (" top ") links " words[j] " (" to ")")
        }
    }
    n = split(extra_links, rows, "\n")
    for (i = 1; i <= n; i++) {
        m = split(rows[i], words, " ")
        from = (words[1] in library_of) ? library_of[words[1]] : library_folder(words[1])
        if (from == "") continue
        for (j = 2; j <= m; j++) {
            to = library_folder(words[j])
            if (to != "" && !allowed(from, to)) fail("src/CMakeLists.txt: " words[1] " (" from ") links " words[j] " (" to ")")
        }
    }
}
FNR == 1 {
    file = FILENAME
    folder = file
    sub(/\/.*/, "", folder)
    if (!(folder in known)) fail(file ": " folder " is not a row of the may-use table")
    header = file ~ /\.(hpp|h)$/
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    if (target !~ /\//) next
    top = target; sub(/\/.*/, "", top)
    if (top == "hub") next  # generated build settings, for every folder
    if (!(top in known)) fail(file ": includes " target " from a folder outside the may-use table")
    else if (!allowed(folder, top)) fail(file " (" folder ") includes " target ": " folder " may not use " top)
}
/^[ \t]*#[ \t]*include[ \t]*</ {
    target = $0
    sub(/^[^<]*</, "", target); sub(/>.*/, "", target)
    if (target ~ /^curl\// && folder != "http") fail(file ": includes <" target "> outside src/http")
    if (header && folder != "platform" && target ~ /^(unistd\.h|fcntl\.h|sys\/|pthread\.h|pwd\.h|dirent\.h|dlfcn\.h|iconv\.h|signal\.h|termios\.h|poll\.h|spawn\.h|gtk\/|gdk\/|gdk-pixbuf\/|webkit2\/|jsc\/|glib|gio\/|gobject\/|libsecret\/|curl\/|X11\/)/) {
        fail(file ": a header outside src/platform includes <" target ">")
    }
}
END { exit bad }
' $(find . -name '*.hpp' -o -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
