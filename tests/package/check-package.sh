#!/usr/bin/env bash
# Makes the Debian package from the current build and checks it as a user would get it:
# unpacked into a temporary root, with the files a desktop looks for, the control fields apt
# resolves, and the menu entry and AppStream file passing their validators.
#
#   check-package.sh BUILD_DIR APP_ID
set -euo pipefail

build=$(cd "$1" && pwd)
app_id=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Into a folder of its own, so a run never replaces the package scripts/package left.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

root=$work/root
dpkg-deb -x "$deb" "$root"

# Everything goes under /usr; anything else (a test helper, a build path) slipped in.
while IFS= read -r path; do
  case "$path" in
    ./ | ./usr/ | ./usr/*) ;;
    *) fail "installs outside /usr: $path" ;;
  esac
done < <(dpkg-deb -c "$deb" | awk '{print $6}')

share=$root/usr/share
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
for program in quorvel-pro quorvel; do
  [ -x "$root/usr/bin/$program" ] || fail "missing /usr/bin/$program"
  if file "$root/usr/bin/$program" | grep -q 'not stripped'; then
    fail "/usr/bin/$program still carries its symbols"
  fi
done
[ -f "$desktop" ] || fail "missing desktop entry $desktop"
[ -f "$metainfo" ] || fail "missing AppStream file $metainfo"
[ -f "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "missing the scalable icon"
for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [ ! -f "$png" ]; then
    fail "missing the ${size}x${size} icon"
  elif ! file "$png" | grep -q "PNG image data, $size x $size,"; then
    fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
  fi
done

# Stripped, the program still starts and finds its libraries.
"$root/usr/bin/quorvel" --version >/dev/null || fail "the packaged quorvel does not start"

# The entry names what the package installs: the icon files, and a program in /usr/bin.
entry_value() { sed -n "s/^$1=//p" "$desktop"; }
if [ -f "$desktop" ]; then
  [ "$(entry_value Icon)" = "$app_id" ] || fail "Icon=$(entry_value Icon), but the icons are named $app_id"
  exec_program=$(entry_value Exec | cut -d' ' -f1)
  [ -x "$root/usr/bin/$exec_program" ] || fail "Exec runs $exec_program, which the package does not install"
  entry_value Exec | grep -q '%F' || fail "Exec does not take the files the desktop passes (%F)"
  echo "desktop-file-validate:"
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
fi
if [ -f "$metainfo" ]; then
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream file does not launch $app_id.desktop"
  version=$(dpkg-deb -f "$deb" Version)
  grep -q "<release version=\"$version\"" "$metainfo" || fail "no AppStream release for version $version"
  echo "appstreamcli validate:"
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects the AppStream file"
fi

# What apt resolves: the libraries the programs link and load, and the tools they drive.
field() { dpkg-deb -f "$deb" "$1"; }
has_package() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/ .*//' | grep -qx "$2"; }
echo "Depends: $(field Depends)"
echo "Recommends: $(field Recommends)"
[ "$(field Package)" = quorvel-pro ] || fail "Package is $(field Package)"
[ "$(field Section)" = video ] || fail "Section is $(field Section)"
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6dbus6 \
  libqt6svg6 libqcoro6core0 libarchive13 fonts-noto-cjk fonts-material-design-icons-iconfont; do
  has_package "$(field Depends)" "$needed" || fail "Depends lacks $needed"
done
for wanted in ffmpeg curl sound-theme-freedesktop pulseaudio-utils; do
  has_package "$(field Recommends)" "$wanted" || fail "Recommends lacks $wanted"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
