#!/usr/bin/env bash
# Installs the built game the way a player gets it, moves the installed tree
# elsewhere and plays it from there.
#   installed_game_test.sh install|deb BUILD_DIR CMAKE CPACK
#     install: cmake --install into a temporary prefix
#     deb:     cpack -G DEB, then dpkg-deb -x of the package
# Fails with one line naming what is wrong.
set -euo pipefail
mode="$1" build="$2" cmake="$3" cpack="$4"
app_id=org.redlineridge.RedlineRidge
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL ($mode): $*" >&2; exit 1; }

case "$mode" in
  install)
    "$cmake" --install "$build" --prefix "$work/staged" >/dev/null
    mv "$work/staged" "$work/moved"
    prefix="$work/moved"
    ;;
  deb)
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log" >&2; fail "cpack did not build the package"; }
    debs=("$work"/pkg/redline-ridge_*.deb)
    [ -f "${debs[0]}" ] || fail "no redline-ridge_*.deb in the cpack output"
    deb="${debs[0]}"
    dpkg-deb -f "$deb" Package | grep -qx redline-ridge || fail "package name is not redline-ridge"
    depends="$(dpkg-deb -f "$deb" Depends)"
    for need in libsdl2 libglew libgl1 libc6 libstdc++6 libcurl4 fonts-dejavu-core; do
      grep -q "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
    done
    dpkg-deb -x "$deb" "$work/root"
    # Every file the package holds is under /usr.
    if dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./$' | grep -v '^\./usr/'; then
      fail "files outside /usr"
    fi
    mv "$work/root" "$work/moved"
    prefix="$work/moved/usr"
    ;;
  *) fail "unknown mode" ;;
esac

for f in bin/redline lib/redline-ridge/redline-window.so share/redline-ridge/scenes/Boot.json \
  "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
  share/icons/hicolor/scalable/apps/redline-ridge.svg share/doc/redline-ridge/copyright; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 24 32 48 64 128 256 512; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/redline-ridge.png" ] || fail "no ${size}px icon"
done

desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli rejects the metainfo"; }
if [ "$mode" = deb ]; then
  # The whole tree as a software centre reads it: metadata, desktop entry and icon together.
  appstreamcli validate-tree --no-net "$work/moved" >"$work/appstream-tree.log" 2>&1 ||
    { cat "$work/appstream-tree.log" >&2; fail "appstreamcli rejects the installed tree"; }
fi
exe_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/$app_id.desktop")"
[ -x "$prefix/bin/$exe_name" ] || fail "the desktop entry runs $exe_name, which is not in bin/"

# From the installed tree, away from the source and build directories, with
# no content directory given: a scene that only the installed tree holds shows
# that the content is found relative to the executable, not in the source tree.
unset REDLINE_CONTENT_DIR
cp "$prefix/share/redline-ridge/scenes/s1(Water).json" "$prefix/share/redline-ridge/scenes/installed_probe.json"
exe="$prefix/bin/redline"
cd "$work"
version="$("$exe" --version)"
[[ "$version" =~ ^redline\ [0-9]+\.[0-9]+\.[0-9]+\ \(commit\ [0-9a-z]+\)$ ]] || fail "--version says \"$version\""
"$exe" --headless --scene installed_probe --level 1 --seconds 8 --data-dir "$work/data" --report "$work/r.json" \
  >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the installed game did not ride level 1"; }
grep -q '"scene": *"installed_probe"' "$work/r.json" || fail "the report does not name the ridden scene"
head -n 1 "$work/data/redline.log" | grep -qF "redline ${version#redline }" || fail "the log's first line lacks the version"
# A windowed run loads the module from lib/redline-ridge and draws a frame
# (under Xvfb when there is no display and xvfb-run is here).
run_window=("$exe" --scene hello --seconds 0.2 --screenshot "$work/shot.png" --data-dir "$work/data")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run_window=(xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" env LIBGL_ALWAYS_SOFTWARE=1 "${run_window[@]}")
fi
"${run_window[@]}" >"$work/window.log" 2>&1 || { cat "$work/window.log" >&2; fail "the installed game did not run in a window"; }
[ -s "$work/shot.png" ] || fail "the windowed run wrote no picture"
echo "ok ($mode): $version from $prefix"
