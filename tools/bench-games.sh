#!/usr/bin/env bash
# The three scripted games of the figures, written into FOLDER as games.in
# (the answers) and games.out (the transcript through a pipe): the first
# three games of the golden transcript rating_bands, then "N" to the offer of
# a fourth.
#
#   tools/bench-games.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1

# The golden transcript's answers up to the third offer of another game,
# answered "N", and its output up to that offer followed by the echoed answer
# and the farewell.
golden=tests/transcripts/rating_bands
offer="DO YOU WANT TO PLAY ANOTHER GAME? "
# An answer to the offer of another game is the "Y" followed by the answer
# "X" to the choice of pieces; the first such pair is the opening's.
third_offer_line=$(awk '{ line[NR] = $0 } END {
    for (i = 2; i < NR; i++) if (line[i] == "Y\r" && line[i + 1] == "X\r" && ++offers == 3) {
      print i; exit } }' "$golden.in")
[ -n "$third_offer_line" ] || { echo "no third game in $golden.in" >&2; exit 1; }
head -n "$((third_offer_line - 1))" "$golden.in" > "$folder/games.in"
printf 'N\r\n' >> "$folder/games.in"
offer_at=$(grep -abo "$offer" "$golden.out" | sed -n 3p | cut -d: -f1)
{ head -c "$((offer_at + ${#offer}))" "$golden.out"; printf 'N\r\nTHANKS FOR PLAYING\r\n'; } \
  > "$folder/games.out"
