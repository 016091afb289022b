#!/usr/bin/env bash
# tests/scripts/test_ensure-packages.sh ENSURE_PACKAGES_SH
# The package installer of run.sh and test.sh against a fake dpkg-query and apt-get: which
# package states count as installed, and the wait for another package manager's lock.
set -euo pipefail
source "$1"
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
export PATH=$fake:$PATH FAKE=$fake
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The waits take no time here.
sleep() { :; }

# dpkg-query -W -f=FORMAT PACKAGE: the package's name says its state.
cat >"$fake/dpkg-query" <<'EOF'
#!/bin/sh
case "$3" in
  installed) echo "install ok installed" ;;
  pending) echo "install ok triggers-pending" ;;
  awaited) echo "install ok triggers-awaited" ;;
  held) echo "hold ok installed" ;;
  removed) echo "deinstall ok config-files" ;;
  unpacked) echo "install ok unpacked" ;;
  *) echo "dpkg-query: no packages found matching $3" >&2; exit 1 ;;
esac
EOF
# apt-get: the lock is held for the first $LOCKED calls; $ERROR fails a call otherwise. With
# $DPKG_LOCKED every call waits for dpkg's lock for two seconds, in vain.
cat >"$fake/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$FAKE/calls"
n=$(wc -l <"$FAKE/calls")
if [ -n "${DPKG_LOCKED:-}" ]; then
  sleep 2
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 7 (dpkg)" >&2
  exit 100
fi
if [ "$n" -le "${LOCKED:-0}" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)" >&2
  exit 100
fi
[ -z "${ERROR:-}" ] || { echo "$ERROR" >&2; exit 100; }
EOF
chmod +x "$fake/dpkg-query" "$fake/apt-get"

missing=$(sequora_missing_packages installed pending awaited held removed unpacked unknown)
[ "$missing" = "removed unpacked unknown" ] || fail "missing: '$missing'"

# The lock held for two calls: waited for, then the command runs, with apt's own lock timeout.
rm -f "$fake/calls"
LOCKED=2 sequora_apt_get update -qq 2>"$fake/err" || fail "did not wait for the lock"
[ "$(wc -l <"$fake/calls")" -eq 3 ] || fail "calls: $(cat "$fake/calls")"
grep -qx -- "-o DPkg::Lock::Timeout=600 update -qq" "$fake/calls" || fail "$(cat "$fake/calls")"
grep -q "Waiting for another package manager" "$fake/err" || fail "no word about the wait"

# Another failure is not retried, and says what apt said.
rm -f "$fake/calls"
if ERROR="E: Unable to locate package nope" sequora_apt_get install nope 2>"$fake/err"; then
  fail "a failed install passed"
fi
[ "$(wc -l <"$fake/calls")" -eq 1 ] || fail "a failure other than the lock was retried"
grep -q "Unable to locate package nope" "$fake/err" || fail "apt's message was not shown"

# A lock that is never given up: the wait ends after ten minutes.
rm -f "$fake/calls"
if LOCKED=1000 sequora_apt_get update -qq 2>/dev/null; then fail "waited for ever"; fi
# 120 waits of five seconds and the last call; one fewer when the shell's clock, which counts
# whole seconds, ticks during the first call (that second counts as waited).
calls=$(wc -l <"$fake/calls")
[ "$calls" -eq 121 ] || [ "$calls" -eq 120 ] || fail "calls while locked: $calls"
# The time apt waits for dpkg's lock counts: with eight seconds in all, the second call may wait
# only what is left after the first call's two seconds and the five between, and is the last.
rm -f "$fake/calls"
if DPKG_LOCKED=1 SEQUORA_APT_LOCK_WAIT=8 sequora_apt_get install x 2>/dev/null; then
  fail "a lock never given up passed"
fi
[ "$(wc -l <"$fake/calls")" -eq 2 ] || fail "calls while dpkg was locked: $(cat "$fake/calls")"
grep -qx -- "-o DPkg::Lock::Timeout=8 install x" "$fake/calls" || fail "$(cat "$fake/calls")"
grep -qxE -- "-o DPkg::Lock::Timeout=[01] install x" "$fake/calls" || fail "$(cat "$fake/calls")"
echo "ensure-packages: all checks passed"
