#!/usr/bin/env bash
# scripts/thin-archive on archives of a few bases: each base comes out as its
# single run makes it; a base that fails is named with its status, a damaged
# input base and a base thinned with warnings apart from it; the table holds
# each base's counts and status; the archive's status is the worst.
#   thin_archive_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/thin-archive-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }
# The row of a base in the table: its words.
row() { awk -v base="$1" '$1 == base { $1 = $1; print }' "$2"; }

mkdir sample archive maps
"$build/tools/make_sample" sample >/dev/null
for name in A B; do cp sample/COAST.NDX "archive/$name.NDX"; cp sample/COAST.LSF "archive/$name.LSF"; done
"$build/borven/borven" -i sample/COAST -o archive/C -t 0.5 --quiet
# The first line's FirstPoint made 0.3 (MBF single 9A 99 19 7F), which rounds
# to record 0: the run fails.
cp sample/COAST.NDX archive/DAMAGED.NDX; cp sample/COAST.LSF archive/DAMAGED.LSF
printf '\x9a\x99\x19\x7f' | dd of=archive/DAMAGED.NDX bs=1 seek=20 conv=notrunc status=none
# The point file cut inside line 1 (records 6 to 1000 left of 6 to 1030):
# line 1 (code 5) is cut, lines 3 and 5 (codes 450 and 5) are not read.
cp sample/COAST.NDX archive/CUT.NDX; head -c 8000 sample/COAST.LSF > archive/CUT.LSF
# Code-5 lines only, and the run selects 5 and 450: a code that selects no
# line, a warning.
"$build/borven/borven" -i sample/COAST -o archive/NO450 -t 0.5 -c 5 --quiet

set +e
"$source/scripts/thin-archive" --jobs 2 "$build/borven/borven" archive out -t 2 -c 5,450 --quiet \
  > table.txt 2> errors.txt
status=$?
set -e
[[ $status == 1 ]] || fail "status $status, wanted 1: $(cat errors.txt)"
grep -qx "Bad record number: $work/archive/DAMAGED.NDX" errors.txt || fail "the damaged base's failure: $(cat errors.txt)"
grep -qx "thin-archive: DAMAGED failed with status 1" errors.txt || fail "the failed base not named: $(cat errors.txt)"
grep -qx "thin-archive: 1 of 6 bases failed: DAMAGED" errors.txt || fail "no summary: $(cat errors.txt)"
grep -qx "LINE 1 CUT AFTER POINT RECORD 1000: ITS RANGE RUNS PAST THE END OF THE POINT FILE" errors.txt ||
  fail "the cut base's warnings: $(cat errors.txt)"
grep -qx "thin-archive: CUT thinned, but its input base is damaged (status 3)" errors.txt || fail "$(cat errors.txt)"
grep -qx "thin-archive: 1 of 6 bases thinned from a damaged input base: CUT" errors.txt || fail "$(cat errors.txt)"
grep -qx "CODE 450 SELECTS NO LINE" errors.txt || fail "the warning of NO450: $(cat errors.txt)"
grep -qx "thin-archive: 1 of 6 bases thinned with warnings: NO450" errors.txt || fail "$(cat errors.txt)"
[[ ! -e out/DAMAGED.NDX && ! -e out/DAMAGED.NDX.partial ]] || fail "a failed base written"
mkdir single
for name in A B C CUT NO450; do
  set +e
  "$build/borven/borven" -i "archive/$name" -o "single/$name" -t 2 -c 5,450 > "single/$name.out" 2>/dev/null
  single_status=$?
  set -e
  cmp -s "out/$name.NDX" "single/$name.NDX" && cmp -s "out/$name.LSF" "single/$name.LSF" ||
    fail "$name differs from its single run"
  # Its row: the counts of its summary, and its status.
  read -r lines_read _ _ lines_written _ < <(grep " LINES READ, " "single/$name.out")
  read -r points_read _ _ points_written _ < <(grep " POINTS READ, " "single/$name.out")
  read -r -a words <<<"$(row "$name" table.txt)"
  [[ ${words[1]} == "$lines_read" && ${words[2]} == "$lines_written" && ${words[3]} == "$points_read" &&
     ${words[4]} == "$points_written" && ${words[8]} == "$single_status" ]] ||
    fail "the row of $name: ${words[*]}; its run: $lines_read $lines_written $points_read $points_written $single_status"
done
# base, lines read and written, points read and written, written as read,
# cut, not read, status.
[[ $(row CUT table.txt) == "CUT 1 3 995 "*" 0 1 2 3" ]] || fail "the row of CUT: $(cat table.txt)"
[[ $(row DAMAGED table.txt) == "DAMAGED - - - - - - - 1" ]] || fail "the row of DAMAGED: $(cat table.txt)"
[[ $(row NO450 table.txt) == "NO450 2 2 "*" 0 0 0 4" ]] || fail "the row of NO450: $(cat table.txt)"
[[ $(head -1 table.txt | tr -s ' ') == "base lines read lines written points read points written written as read lines cut not read status" ]] ||
  fail "the table's head: $(head -1 table.txt)"

# A map archive through a login file that names this machine only, by the
# program's name found in the build: all clean, status 0.
cp sample/KCOAST.NDX maps/K1.NDX; cp sample/KCOAST.LSF maps/K1.LSF
cp sample/KCOAST.NDX maps/K2.NDX; cp sample/KCOAST.LSF maps/K2.LSF
echo ":" > logins
PATH=$build/takvur:$PATH "$source/scripts/thin-archive" --sshloginfile logins takvur maps thinned \
  -p "$work/sample/TMKM.PRM" -t 200 > table.txt 2> errors.txt || fail "map archive: $(cat errors.txt)"
[[ $(cat errors.txt) == "thin-archive: 2 bases thinned into $work/thinned" ]] || fail "not clean: $(cat errors.txt)"
"$build/takvur/takvur" -i maps/K1 -o single/K1 -p sample/TMKM.PRM -t 200 --quiet
cmp -s thinned/K2.LSF single/K1.LSF || fail "K2 differs from its single run"
[[ $(row K1 table.txt) == "K1 5 5 2630 924 0 0 0 0" ]] || fail "the row of K1: $(cat table.txt)"

# Again into the same folder: the bases there are not replaced without
# --overwrite.
set +e
"$source/scripts/thin-archive" "$build/takvur/takvur" maps thinned -p "$work/sample/TMKM.PRM" -t 200 \
  > /dev/null 2> errors.txt
status=$?
set -e
[[ $status == 1 ]] || fail "status $status without --overwrite"
grep -qx "$work/thinned/K1 exists: give --overwrite to replace it" errors.txt || fail "$(cat errors.txt)"

# In a transverse Mercator six degrees off, takvur writes two lines of each
# base as read: thinned with warnings, status 4, the lines counted.
printf '1\n6378.2064\n6356.5838\n69,0,0,W\n0.9996\n' > TM69W.PRM
set +e
"$source/scripts/thin-archive" "$build/takvur/takvur" maps far -p "$work/TM69W.PRM" -t 200 > table.txt 2> errors.txt
status=$?
set -e
[[ $status == 4 ]] || fail "status $status, wanted 4: $(cat errors.txt)"
grep -qx " 2 LINES WRITTEN AS READ, UNTHINNED: 1, 2" errors.txt || fail "$(cat errors.txt)"
grep -qx "thin-archive: 2 of 2 bases thinned with warnings: K1 K2" errors.txt || fail "$(cat errors.txt)"
[[ $(row K2 table.txt) == "K2 5 5 2630 "*" 2 0 0 4" ]] || fail "the row of K2: $(cat table.txt)"

# The help explains: the usage, the table, the exit statuses; a mistake in
# the use gives the usage line and status 2.
"$source/scripts/thin-archive" --help > help.txt || fail "--help failed"
for line in "usage: thin-archive [--jobs N] [--sshloginfile FILE] PROGRAM IN_DIR OUT_DIR [FLAGS...]" \
  "  --sshloginfile FILE  spread the bases over the machines FILE lists, one a" \
  "Exit status: 0 all bases thinned clean; 1 a base failed (its old output base"; do
  grep -qxF -- "$line" help.txt || fail "no line \"$line\" in the help"
done
set +e
"$source/scripts/thin-archive" borven only-one 2> errors.txt
status=$?
set -e
[[ $status == 2 ]] && grep -q "^usage: thin-archive" errors.txt || fail "a usage mistake: $status $(cat errors.txt)"
echo "thin-archive: the bases as their single runs, each named by how it ended, the table of their counts"
