#!/bin/sh
# Every function a header under src/ declares with a result type (Result, Status, a reader's
# ReadResult/ReadStatus, a platform call's FileResult, UpdaterResult or std::expected) is
# [[nodiscard]], so that a dropped result is a compiler warning.
#
#   nodiscard_results_test.sh SOURCE_DIR
set -u
cd "$1/src" || exit 1
found=$(find . -name '*.hpp' | sort | xargs awk '
/^[ \t]*\/\// { next }
/\[\[nodiscard\]\]/ { next }
/^[ \t]*using / { next }
{
    line = $0
    sub(/^[ \t]*((static|virtual|inline|constexpr)[ \t]+)*/, "", line)
    if (line !~ /^(Result<|Status[ \t]|ReadResult<|ReadStatus[ \t]|std::expected<|platform::FileResult<|FileResult<|UpdaterResult<)/) next
    # A declaration: a name and its opening parenthesis follow the type (not a pointer member,
    # not a variable initialised by a call).
    if (line ~ /\(\*/) next
    if (substr(line, 1, index(line, "(") - 1) ~ /=/) next
    if (line !~ /[A-Za-z0-9_>][ \t]*[A-Za-z_][A-Za-z0-9_:~]*[ \t]*\(/) next
    print FILENAME ":" FNR ": " $0
}')
if [ -n "$found" ]; then
    echo "FAIL: declarations that return a result without [[nodiscard]]:"
    echo "$found"
    exit 1
fi
echo "ok"
