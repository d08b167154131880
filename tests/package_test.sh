#!/usr/bin/env bash
# Packs the program of this build folder as the release package is packed and
# inspects the package: the files in their usual places, dependencies found,
# and the desktop entry and the AppStream metadata accepted by their validators.
#
#   package_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d /tmp/vantrel-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb="$(ls "$work"/vantrel_*.deb)"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | sort >"$work/listing"
status=0
for path in /usr/bin/vantrel /usr/bin/vantrel-cli \
  /usr/share/applications/org.vantrel.Vantrel.desktop \
  /usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/org.vantrel.Vantrel.svg \
  /usr/share/icons/hicolor/48x48/apps/org.vantrel.Vantrel.png \
  /usr/share/icons/hicolor/64x64/apps/org.vantrel.Vantrel.png \
  /usr/share/icons/hicolor/128x128/apps/org.vantrel.Vantrel.png \
  /usr/share/icons/hicolor/256x256/apps/org.vantrel.Vantrel.png; do
  grep -qx "$path" "$work/listing" || { echo "package lacks $path" >&2; status=1; }
done
# Nothing of the tests or the practice forum goes into the package.
if grep -E 'practice|_test|soak' "$work/listing"; then
  echo "package holds files that are not the program's" >&2
  status=1
fi
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6webenginewidgets6 libcurl4 libicu72; do
  [[ "$depends" == *"$lib"* ]] || { echo "Depends lacks $lib: $depends" >&2; status=1; }
done
dpkg-deb -x "$deb" "$work/root"
# The console program starts from the package's own files, with no display.
env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/vantrel-cli" --version | grep -q '^vantrel-cli ' ||
  { echo "the packaged vantrel-cli does not start" >&2; status=1; }
desktop-file-validate "$work/root/usr/share/applications/org.vantrel.Vantrel.desktop" || status=1
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml" || status=1
echo "package: $(basename "$deb"), $(wc -l <"$work/listing") entries; Depends: $depends"
exit $status
