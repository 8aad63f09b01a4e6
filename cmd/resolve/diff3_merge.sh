#!/bin/sh
# diff3_merge CHILD ANCESTOR PARENT: merges the changes from ANCESTOR to PARENT into CHILD.
# The merged text, conflicting changes in blocks that begin with "<<<<<<<", replaces CHILD.
# Exit 0 for a clean merge or one with blocks; on trouble CHILD stays and the status is not 0.
if [ $# -ne 3 ]; then
    echo "usage: diff3_merge child ancestor parent" >&2
    exit 2
fi
tmp=$(mktemp "./.d3m.XXXXXX") || exit 2
diff3 -m -L "$1" -L "$2" -L "$3" -- "$1" "$2" "$3" >"$tmp"
rc=$?
if [ $rc -gt 1 ]; then
    rm -f -- "$tmp"
    exit $rc
fi
chmod u+rw -- "$tmp" && mv -f -- "$tmp" "$1" || { rm -f -- "$tmp"; exit 2; }
exit 0
