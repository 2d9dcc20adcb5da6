#!/usr/bin/env bash
# scripts/thin-archive on an archive of a few bases, one of them damaged:
# each good base comes out as its single run makes it, the damaged one is
# named with its status, and the archive's status is 1.
#   thin_archive_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/thin-archive-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }

mkdir sample archive maps
"$build/tools/make_sample" sample >/dev/null
for name in A B; do cp sample/COAST.NDX "archive/$name.NDX"; cp sample/COAST.LSF "archive/$name.LSF"; done
"$build/borven/borven" -i sample/COAST -o archive/C -t 0.5 --quiet
# The first line's FirstPoint made 0.3 (MBF single 9A 99 19 7F), which rounds
# to record 0.
cp sample/COAST.NDX archive/DAMAGED.NDX; cp sample/COAST.LSF archive/DAMAGED.LSF
printf '\x9a\x99\x19\x7f' | dd of=archive/DAMAGED.NDX bs=1 seek=20 conv=notrunc status=none

set +e
"$source/scripts/thin-archive" --jobs 2 "$build/borven/borven" archive out -t 2 -c 5,450 2> errors.txt
status=$?
set -e
[[ $status == 1 ]] || fail "status $status, wanted 1: $(cat errors.txt)"
grep -qx "Bad record number: $work/archive/DAMAGED.NDX" errors.txt || fail "the damaged base's failure: $(cat errors.txt)"
grep -qx "thin-archive: DAMAGED failed with status 1" errors.txt || fail "the damaged base not named: $(cat errors.txt)"
grep -qx "thin-archive: 1 of 4 bases failed: DAMAGED" errors.txt || fail "no summary: $(cat errors.txt)"
[[ ! -e out/DAMAGED.NDX && ! -e out/DAMAGED.NDX.partial ]] || fail "a damaged base written"
mkdir single
for name in A B C; do
  "$build/borven/borven" -i "archive/$name" -o "single/$name" -t 2 -c 5,450 --quiet
  cmp -s "out/$name.NDX" "single/$name.NDX" && cmp -s "out/$name.LSF" "single/$name.LSF" ||
    fail "$name differs from its single run"
done

# A map archive through a login file that names this machine only, by the
# program's name found in the build: all good, status 0.
cp sample/KCOAST.NDX maps/K1.NDX; cp sample/KCOAST.LSF maps/K1.LSF
cp sample/KCOAST.NDX maps/K2.NDX; cp sample/KCOAST.LSF maps/K2.LSF
echo ":" > logins
PATH=$build/takvur:$PATH "$source/scripts/thin-archive" --sshloginfile logins takvur maps thinned \
  -p "$work/sample/TMKM.PRM" -t 200 2> errors.txt || fail "map archive: $(cat errors.txt)"
grep -qx "thin-archive: 2 bases thinned into $work/thinned" errors.txt || fail "no summary: $(cat errors.txt)"
"$build/takvur/takvur" -i maps/K1 -o single/K1 -p sample/TMKM.PRM -t 200 --quiet
cmp -s thinned/K2.LSF single/K1.LSF || fail "K2 differs from its single run"

# Again into the same folder: the bases there are not replaced without
# --overwrite.
set +e
"$source/scripts/thin-archive" "$build/takvur/takvur" maps thinned -p "$work/sample/TMKM.PRM" -t 200 2> errors.txt
status=$?
set -e
[[ $status == 1 ]] || fail "status $status without --overwrite"
grep -qx "$work/thinned/K1 exists: give --overwrite to replace it" errors.txt || fail "$(cat errors.txt)"
echo "thin-archive: the good bases as their single runs, the damaged one named"
