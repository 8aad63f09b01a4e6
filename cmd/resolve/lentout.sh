#!/bin/sh
# lentout FILE COMMENT_FILE ONLY_ONE [TRUE]: the check-in comment dialog, answering without a
# window. LENTOUT_ANSWER chooses the answer: 2 (OK; LENTOUT_COMMENT is written to
# COMMENT_FILE, each ' as '\'' and with a final newline), 0 (Skip), 3 (Cancel) or 1 (failure).
# With LENTOUT_LOG set, the arguments are appended to that file, one line per run.
if [ $# -lt 3 ]; then
    echo "usage: lentout file comment_file only_one [TRUE]" >&2
    exit 1
fi
if [ -n "${LENTOUT_LOG-}" ]; then
    printf '%s\n' "$*" >>"$LENTOUT_LOG"
fi
case ${LENTOUT_ANSWER:-3} in
2)
    if [ -e "$2" ] || ! (umask 077 && printf '%s\n' "${LENTOUT_COMMENT-}" | sed "s/'/'\\\\''/g" >"$2"); then
        exit 0
    fi
    exit 2 ;;
0) exit 0 ;;
1) exit 1 ;;
*) exit 3 ;;
esac
