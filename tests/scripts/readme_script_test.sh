#!/usr/bin/env bash
# A short run of one of the scripts the README names, from the source folder
# as the README gives it, and a check of what it made or printed: a path or a
# target that moves breaks this test, not a user.
#
#   readme_script_test.sh SOURCE_DIR package|measure|measure-tls|measure-cli|soak|fuzz|bench
#
# measure, measure-cli, soak and bench's window benchmark share one release build folder
# (build/soak: the release preset with the benchmarks, which is what the
# bench-ui preset configures too), so the test command builds it once.
set -uo pipefail
cd "$1" || exit 1
what="$2"
work="$(mktemp -d /tmp/vantrel-script-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
out="$work/out.log"

fail() {
  echo "readme_script_test $what: $*" >&2
  echo "--- it printed (last 60 lines):" >&2
  tail -n 60 "$out" >&2
  exit 1
}
# Runs the command, its output to $out and to this test's output; fails on a nonzero exit.
run() {
  "$@" 2>&1 | tee "$out"
  local code="${PIPESTATUS[0]}"
  [ "$code" = 0 ] || fail "$* exited with $code"
}
# Each pattern must match a line of the output.
expect() {
  local p
  for p in "$@"; do grep -Eq -- "$p" "$out" || fail "no line matches: $p"; done
}

case "$what" in
  package)
    run scripts/package.sh
    deb="$(tail -n 1 "$out")"
    [[ "$deb" == /*.deb && -f "$deb" ]] || fail "its last line is not the path of a package: $deb"
    dpkg-deb -c "$deb" >"$work/listing" || fail "dpkg-deb cannot list $deb"
    grep -Eq ' \./usr/bin/vantrel$' "$work/listing" || fail "$deb holds no /usr/bin/vantrel"
    grep -Eq ' \./usr/bin/vantrel-cli$' "$work/listing" || fail "$deb holds no /usr/bin/vantrel-cli"
    # Built without a forum, the packaged program asks for one at first start: the practice
    # forum's address, the loopback default, is nowhere in it (as UTF-8 or as UTF-16).
    dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb cannot unpack $deb"
    for program in vantrel vantrel-cli; do
      { strings -a "$work/root/usr/bin/$program" && strings -a -el "$work/root/usr/bin/$program"; } >"$work/strings"
      grep -q '^http://127\.0\.0\.1:8780' "$work/strings" && fail "the packaged $program is built with the practice forum's address"
    done
    ;;
  measure)
    run scripts/measure.sh 2 --settle-seconds 0 --idle-seconds 1 --rest-seconds 5
    expect '^measure summary: 2 reply cycles' '^  program, main process +[0-9.]+ ms' \
      '^  yardstick +[0-9.]+ ms' '^  window thread, wake-ups per cycle: [0-9.]+' '^PSS of the program'
    ;;
  measure-tls)
    run scripts/measure.sh 2 --tls --settle-seconds 0 --idle-seconds 1 --rest-seconds 5
    expect '^measure summary: 2 reply cycles at a 1 s interval over TLS' '^  program, main process +[0-9.]+ ms' \
      '^  program, main process, net +-?[0-9.]+ ms' '^  yardstick +[0-9.]+ ms' '^  TLS front \(socat' \
      '^  connections, program: [0-9]+ requests over [0-9]+ connections'
    ;;
  measure-cli)
    run scripts/measure-cli.sh 2 --idle-seconds 3 --startup-runs 1
    expect '^measure-cli summary: 2 reply cycles at a 1 s interval' '^  vantrel-cli +[0-9.]+ ms +-?[0-9.]+ ms' \
      '^  yardstick +[0-9.]+ ms +-?[0-9.]+ ms' '^  python peer +[0-9.]+ ms +-?[0-9.]+ ms' \
      '^    vantrel-cli +2\.00, 1\.00, 1\.00, ' '^    yardstick +2\.00, 1\.00, 1\.00, 0\.00' \
      '^    python peer +2\.00, 1\.00, 1\.00, 0\.00' '^    median [0-9.]+ s, longest [0-9.]+ s' \
      '^  CPU net per cycle, vantrel-cli / yardstick: ' '^  peak memory, vantrel-cli / python peer: '
    ;;
  soak)
    run scripts/soak.sh 1 --report-seconds 10 --fault-seconds 10
    expect '^soak: 1 min against http://127\.0\.0\.1:' '^soak summary over [0-9.]+ min'
    ;;
  fuzz)
    # Through sanitize.sh, which hands fuzz to scripts/fuzz.sh.
    run scripts/sanitize.sh fuzz 2
    targets="$(grep -c '^== fuzz_[a-z_]* for 2s' "$out")"
    [ "$targets" -ge 2 ] || fail "ran $targets fuzz targets, expected every one"
    [ "$(grep -c '^Done [0-9]* runs in' "$out")" = "$targets" ] || fail "a fuzz target did not finish its run"
    ;;
  bench)
    BENCH_UI_BUILD_DIR=build/soak run scripts/bench.sh --benchmark_min_time=0.01
    expect '^BM_' '^Benchmark +Time +CPU +Iterations'
    [ "$(grep -c '^Benchmark  *Time' "$out")" -ge 2 ] || fail "not every benchmark program ran"
    ;;
  *)
    echo "usage: $0 SOURCE_DIR package|measure|measure-tls|measure-cli|soak|fuzz|bench" >&2
    exit 2
    ;;
esac
echo "readme_script_test $what: passed"
