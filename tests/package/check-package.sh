#!/usr/bin/env bash
# Makes the Debian package from the current build and checks it as a user would get it:
# unpacked into a temporary root, with the files a desktop looks for, the control fields apt
# resolves, and the menu entry and AppStream file passing their validators.
#
#   check-package.sh BUILD_DIR APP_ID [hardened|unhardened]
#
# "unhardened" is the sanitizer build, which leaves out the distribution's hardening flags.
set -euo pipefail

build=$(cd "$1" && pwd)
app_id=$2
hardening=${3:-hardened}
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
  # The release is the upstream version; the package's adds the Debian revision (0.1.0-1).
  version=$(dpkg-deb -f "$deb" Version)
  grep -q "<release version=\"${version%-*}\"" "$metainfo" || fail "no AppStream release for version ${version%-*}"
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
  libqt6svg6 libqcoro6core0 libarchive13 libcanberra0 fonts-noto-cjk fonts-material-design-icons-iconfont; do
  has_package "$(field Depends)" "$needed" || fail "Depends lacks $needed"
done
# Any Korean font serves; the large Noto CJK is only the first choice.
tr ',' '\n' <<<"$(field Depends)" | grep -q '^ *fonts-noto-cjk | fonts-nanum$' ||
  fail "Depends does not offer fonts-nanum in place of fonts-noto-cjk"
for wanted in ffmpeg curl libcanberra-pulse; do
  has_package "$(field Recommends)" "$wanted" || fail "Recommends lacks $wanted"
done
[ -n "$(field Homepage)" ] || fail "no Homepage"

# What Debian asks of every package: the copyright file in the machine-readable format, the
# changelog whose top entry is this version, and a manual page per program.
doc=$share/doc/quorvel-pro
head -1 "$doc/copyright" 2>/dev/null | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "no machine-readable copyright file in $doc"
if [ -f "$doc/changelog.Debian.gz" ]; then
  top=$(zcat "$doc/changelog.Debian.gz" | head -1)
  [[ "$top" == "quorvel-pro ($(field Version)) "* ]] || fail "the changelog's top entry is not version $(field Version): $top"
else
  fail "missing $doc/changelog.Debian.gz"
fi
for program in quorvel-pro quorvel; do
  page=$share/man/man1/$program.1.gz
  if [ ! -f "$page" ]; then
    fail "missing the manual page $page"
  elif ! zcat "$page" | grep -qF -- '\-\-help'; then
    fail "the manual page of $program does not describe its options"
  fi
done

# Debian's own checker; its errors and warnings are faults of the package. Lintian refuses
# nothing as root, but says it would rather not run so.
echo "lintian --pedantic:"
lintian --pedantic --display-info "$deb" 2>&1 | grep -v '^running with root privileges' | tee "$work/lintian.log" || true
if grep -q '^[EW]: ' "$work/lintian.log"; then
  fail "lintian reports errors or warnings"
fi
# The build flags Debian hardens its programs with: fortified functions, read-only
# relocations bound at start.
if [ "$hardening" = unhardened ]; then
  echo "hardening flags not checked: this build leaves them out"
elif grep -q ' hardening-' "$work/lintian.log"; then
  fail "the programs are built without the distribution's hardening flags"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
