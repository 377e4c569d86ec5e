#!/usr/bin/env bash
# Checks a man page against its program's --help: the options each defines (the tags of the
# page's .TP entries, the first column of the help's option lines) must be the same, and the page
# must format without groff warnings.
# Usage: man/check-man-page.sh PAGE PROGRAM   (exit 0 when they agree, 1 with the differences)
set -euo pipefail
page=$1
program=$2

option_tokens() { grep -oE '(^|[ ,"])-{1,2}[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,"]//' | sort -u; }

# Help: lines that start with an option, then more options after ", " ("-h, --help").
help_options=$("$program" --help | grep -E '^ +-' |
               grep -oE '^ +-{1,2}[A-Za-z][A-Za-z0-9-]*(, -{1,2}[A-Za-z][A-Za-z0-9-]*)*' |
               option_tokens)
# Page: the line after each .TP, with roff's escaped minus and font changes taken out.
page_options=$(awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' "$page" |
               sed -E -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/^\.[A-Z]+ //' |
               option_tokens)

status=0
only_help=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
only_page=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
[ -n "$only_help" ] && { echo "$page: missing what --help of $program lists:" $only_help; status=1; }
[ -n "$only_page" ] && { echo "$page: describes what --help of $program does not list:" $only_page; status=1; }
[ -z "$help_options" ] && { echo "$program --help lists no options"; status=1; }

if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 || true)
  [ -n "$warnings" ] && { echo "$page: groff warns:"; echo "$warnings"; status=1; }
fi
[ $status -eq 0 ] && echo "$page: $(echo "$help_options" | wc -l) options, the same as $program --help"
exit $status
