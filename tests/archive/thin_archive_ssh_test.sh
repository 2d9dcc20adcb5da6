#!/usr/bin/env bash
# scripts/thin-archive with a login line that is a whole ssh command
# (2/ssh -p PORT -i KEY user@127.0.0.1, as GNU parallel takes it), against an
# sshd of the test's own on the loopback address: every base is thinned as
# its single run makes it, none is taken for failed. The test makes its host
# key and user key in a temporary folder, runs sshd as a child and ends it by
# its pid. Where sshd cannot run it is skipped, with the reason (status 77).
#   thin_archive_ssh_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/thin-archive-ssh-test.XXXXXX")
sshd_pid=""
finish() {
  if [[ -n $sshd_pid ]]; then
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

sshd=$(command -v sshd || echo /usr/sbin/sshd)
[[ -x $sshd ]] || skip "no sshd (Debian's openssh-server; scripts/setup installs it)"
command -v ssh >/dev/null || skip "no ssh client"
ssh-keygen -q -t ed25519 -N '' -f host_key
ssh-keygen -q -t ed25519 -N '' -f user_key
cp user_key.pub authorized_keys
chmod 600 authorized_keys
user=$(id -un)
cat > sshd_config <<EOF
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $work/sshd.pid
EOF

# Run by root, sshd wants its privilege separation folder /run/sshd: where
# there is none, it gets one in a mount namespace of its own (a tmpfs over
# /run that only it sees), so that nothing outside the test changes.
start_sshd() {
  local port=$1
  if [[ $(id -u) == 0 && ! -d /run/sshd ]]; then
    unshare -m sh -c 'mount -t tmpfs none /run && mkdir -m 755 /run/sshd && exec "$0" "$@"' \
      "$sshd" -D -e -f sshd_config -p "$port" > sshd.log 2>&1 &
  else
    "$sshd" -D -e -f sshd_config -p "$port" > sshd.log 2>&1 &
  fi
  sshd_pid=$!
}
ssh_command() { echo "ssh -p $1 -i $work/user_key -o IdentitiesOnly=yes -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"; }

port=""
for attempt in 1 2 3 4 5; do
  candidate=$((20000 + RANDOM % 40000))
  start_sshd "$candidate"
  for _ in $(seq 50); do
    # shellcheck disable=SC2046
    if $(ssh_command "$candidate") "$user@127.0.0.1" true 2>/dev/null; then
      port=$candidate
      break 2
    fi
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$sshd_pid" 2>/dev/null || true
  wait "$sshd_pid" 2>/dev/null || true
  sshd_pid=""
done
[[ -n $port ]] || skip "sshd does not run here: $(tail -3 sshd.log 2>/dev/null | tr '\n' ' ')"

mkdir sample archive single
"$build/tools/make_sample" sample >/dev/null
for name in A B C; do cp sample/KCOAST.NDX "archive/$name.NDX"; cp sample/KCOAST.LSF "archive/$name.LSF"; done
echo "2/$(ssh_command "$port") $user@127.0.0.1" > logins
set +e
"$source/scripts/thin-archive" --sshloginfile logins "$build/takvur/takvur" archive out \
  -p "$work/sample/TMKM.PRM" -t 200 > table.txt 2> errors.txt
status=$?
set -e
[[ $status == 0 ]] || fail "status $status: $(cat errors.txt)"
[[ $(cat errors.txt) == "thin-archive: 3 bases thinned into $work/out" ]] || fail "$(cat errors.txt)"
"$build/takvur/takvur" -i archive/A -o single/A -p sample/TMKM.PRM -t 200 --quiet
for name in A B C; do
  cmp -s "out/$name.NDX" single/A.NDX && cmp -s "out/$name.LSF" single/A.LSF || fail "$name differs from its single run"
  awk -v base="$name" '$1 == base { $1 = $1; print }' table.txt | grep -qx "$name 5 5 2630 924 0 0 0 0" ||
    fail "the row of $name: $(cat table.txt)"
done
echo "thin-archive: a login line that is an ssh command, to an sshd on 127.0.0.1 (port $port): every base thinned"
