#!/bin/bash
# The batch tool's manual page and bash completion say what its --help says.
# Usage: batch_docs_test.sh man|completion TOOL FILE
set -u
mode=$1 tool=$2 file=$3
fail=0
bad() {
    echo "FAIL: $*" >&2
    fail=1
}
[ -s "$file" ] || { echo "FAIL: $file is missing or empty" >&2; exit 1; }
options=$(LC_ALL=C.UTF-8 "$tool" --help | grep -oE '^  -[^ ]+(, --[^ ]+)?' | tr -d ',' | tr ' ' '\n' | grep -- '^-')
[ "$(echo "$options" | wc -l)" -gt 40 ] || bad "too few options in --help"

case $mode in
man)
    # help2man writes each option in bold with its dashes escaped.
    for o in $options; do
        grep -qF "\\fB${o//-/\\-}\\fR" "$file" || bad "the manual page lacks $o"
    done
    grep -q '^\.SH NAME' "$file" || bad "no NAME section"
    grep -qF 'シフトJIS→JIS' "$file" || bad "the menu captions did not arrive in UTF-8"
    grep -q '^\.SH "LINE ENDS"' "$file" || bad "no LINE ENDS section"
    grep -q '^\.SH FILES' "$file" && ! grep -q 'Quillory.conf' "$file" && bad "FILES without the settings file"
    ;;
completion)
    source "$file"
    # Completes the command line "$@" (the last word being typed); the offers in $reply.
    complete_words() {
        COMP_WORDS=(quillory-batch "$@")
        COMP_CWORD=$#
        COMPREPLY=()
        _quillory_batch
        reply=" ${COMPREPLY[*]} "
    }
    expect() {  # expect "what" WORD... :: OFFER...
        local what=$1 words=()
        shift
        while [ "$1" != :: ]; do words+=("$1"); shift; done
        shift
        complete_words "${words[@]}"
        for offer in "$@"; do
            [[ $reply == *" $offer "* ]] || bad "$what: '$offer' not offered (got:$reply)"
        done
    }
    expect "option prefix" --sjis-to :: --sjis-to-jis --sjis-to-euc
    expect "--eol choices" --eol "" :: crlf cr lf settings
    expect "--eol=" --eol = "" :: crlf cr lf settings
    expect "modes" --upper --to-narrow "" :: all alpha digits kana
    expect "JIS kana" --jis-kana "" :: 0 1 2
    expect "after an option's arguments" --replace a b --up :: --upper
    complete_words --replace a ""
    [ "$reply" = "  " ] || bad "the second text of --replace got offers:$reply"
    complete_words --lines 1 --wr
    [ "$reply" = "  " ] || bad "the END of --lines got offers:$reply"
    complete_words -
    for o in $options; do
        [[ $reply == *" $o "* ]] || bad "option $o is not offered"
    done
    dir=$(mktemp -d)
    touch "$dir/notes.txt"
    expect "a file" -o "$dir/no" :: "$dir/notes.txt"
    expect "a file after --" -- "$dir/no" :: "$dir/notes.txt"
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 man|completion TOOL FILE" >&2
    exit 2
    ;;
esac
exit $fail
