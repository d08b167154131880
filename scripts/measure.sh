#!/usr/bin/env bash
# Measuring run: what the whole program (window and browser) costs per reply
# cycle, next to a yardstick that makes the same three requests per cycle
# with plain libcurl (bench/yardstick.cpp), both against the practice forum at
# a 1-second interval. Not part of the tests; it prints its figures.
#
#   scripts/measure.sh [CYCLES] [--tls] [vantrel-measure options...]
#
# CYCLES (default 30, at most 100) reply cycles with 每帖点[支持] on, then a
# rest (30 s; --rest-seconds N). Before 启动, --idle-seconds (20) of the
# signed-in program at rest after --settle-seconds (10); --log-rows N puts as
# many rows in the log first, as in a program that has run a while. It prints CPU ms per
# accepted reply cycle of the program's main process, gross and net (net: less
# what it spends at rest over a cycle's length, at its rate while idle before
# 启动), of its browser processes and of the yardstick, their ratios, the CPU
# share of a core while idle and resting, the PSS of the program's processes,
# the accepted replies, and for the program's cycles and the yardstick the
# requests the forum received and over how many connections (requests per
# connection, in all and for the HTTP/1.1 requests that keep theirs open). The
# figures are only good on a quiet machine: it prints the load average and
# the CPU that the rest of the machine used in each window.
#
# --tls measures over TLS: socat, a TLS front on a port of 127.0.0.1, stands
# before the practice forum, and the program (its forum address
# https://127.0.0.1:PORT) and the yardstick go through it. The run makes its
# own certificate authority and a certificate for 127.0.0.1 with openssl in
# its scratch folder, and trusts that authority for the run alone: the
# browser through an NSS database in a HOME of the scratch folder, libcurl
# (which reads the system's CA bundle) through a bundle with the authority
# added, mounted over the system's bundle inside a private mount namespace
# that ends with the run. Nothing outside the scratch folder changes, and the
# folder goes at the end. The front's CPU is printed apart, not as the
# program's.
#
# MEASURE_BUILD_DIR chooses the build folder (default build/soak, the release
# build of scripts/soak.sh, with the benchmarks switched on for the yardstick).
# Without a display it runs on a private Xvfb (scripts/gui-session.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [CYCLES (1-100)] [--tls] [vantrel-measure options...]" >&2
  exit 2
}
cycles=30
if [ "$#" -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  cycles="$1"
  shift
fi
if ! [[ "$cycles" =~ ^[1-9][0-9]*$ ]] || [ "$cycles" -gt 100 ]; then usage; fi
tls=0
options=()
for a in "$@"; do
  if [ "$a" = --tls ]; then tls=1; else options+=("$a"); fi
done
if [ "$tls" = 1 ] && [ "$(id -u)" -ne 0 ]; then
  echo "$0: --tls mounts a CA bundle in a mount namespace of its own, which needs root" >&2
  exit 2
fi

dir="${MEASURE_BUILD_DIR:-build/soak}"
scripts/install-deps.sh
if [ ! -f "$dir/CMakeCache.txt" ]; then
  nice -n 10 cmake --preset release -B "$dir" -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=ON
elif ! grep -q '^VANTREL_BUILD_BENCH:BOOL=ON' "$dir/CMakeCache.txt"; then
  nice -n 10 cmake -B "$dir" -DVANTREL_BUILD_BENCH=ON
fi
nice -n 10 cmake --build "$dir" -j2 --target vantrel-measure vantrel-yardstick

# The built-in list's scratch file, the browser's files, the runtime folder
# and HOME go to a private folder that goes with the run.
scratch="$(mktemp -d /tmp/vantrel-measure.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime" "$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data" \
  XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"
# shellcheck source=scripts/env.sh
source scripts/env.sh

run=("$dir/soak/vantrel-measure" --cycles "$cycles" --yardstick "$dir/bench/vantrel-yardstick" "${options[@]}")
inside=()
if [ "$tls" = 1 ]; then
  system_bundle=/etc/ssl/certs/ca-certificates.crt
  tlsdir="$scratch/tls"
  mkdir -m 700 "$tlsdir"
  # An authority for this run alone, and the front's certificate for 127.0.0.1 that it signs.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantrel measuring run CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$tlsdir/ca.key" -out "$tlsdir/ca.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$tlsdir/front.key" -out "$tlsdir/front.csr" 2>/dev/null
  printf '%s\n' "subjectAltName=IP:127.0.0.1" "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" >"$tlsdir/front.ext"
  openssl x509 -req -days 2 -in "$tlsdir/front.csr" -CA "$tlsdir/ca.crt" -CAkey "$tlsdir/ca.key" \
    -CAcreateserial -extfile "$tlsdir/front.ext" -out "$tlsdir/front.crt" 2>/dev/null
  openssl verify -CAfile "$tlsdir/ca.crt" "$tlsdir/front.crt" >/dev/null
  # The browser trusts the authority through the NSS database in HOME.
  mkdir -p "$HOME/.pki/nssdb"
  certutil -N -d "sql:$HOME/.pki/nssdb" --empty-password
  certutil -A -d "sql:$HOME/.pki/nssdb" -n "Vantrel measuring run CA" -t "C,," -i "$tlsdir/ca.crt"
  # libcurl, in the program and the yardstick, through the system's bundle
  # with the authority added, mounted over it in a mount namespace of the run's own.
  cat "$system_bundle" "$tlsdir/ca.crt" >"$tlsdir/bundle.crt"
  chmod 644 "$tlsdir/bundle.crt"
  # shellcheck disable=SC2016 # expanded by the inner shell
  inside=(unshare --mount --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$tlsdir/bundle.crt" "$system_bundle")
  run+=(--tls-cert "$tlsdir/front.crt" --tls-key "$tlsdir/front.key")
fi

# The run bounds itself; this bound is for one that does not.
bound=$((cycles * 15 + 1200))
if [ -n "${DISPLAY:-}" ]; then
  timeout -k 10 "$bound" "${inside[@]}" "${run[@]}"
else
  timeout -k 10 "$bound" "${inside[@]}" scripts/gui-session.sh "${run[@]}"
fi
