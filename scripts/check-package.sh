#!/usr/bin/env bash
# scripts/check-package.sh [BUILD_DIR]   (default build/debug; test.sh runs it)
# Makes the Debian package from a configured and built folder, as `./run.sh package` does from
# build/release, and checks it as a user would meet it: the files it installs, the Depends that
# dpkg-shlibdeps worked out, the extracted programs running from where they were unpacked, the
# desktop entry and AppStream file validated, and both manual pages rendered without a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(echo "$work"/out/sequora_*.deb)
[ -f "$deb" ] || fail "no sequora_*.deb written"
version=$(dpkg-deb -f "$deb" Version)

doc=usr/share/doc/sequora
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/sequora ./usr/bin/sequora-score \
  ./usr/share/applications/org.example.sequora.desktop \
  ./usr/share/icons/hicolor/scalable/apps/sequora.svg \
  ./usr/share/metainfo/org.example.sequora.metainfo.xml \
  ./usr/share/man/man1/sequora.1.gz ./usr/share/man/man1/sequora-score.1.gz \
  ./$doc/README.md ./$doc/copyright ./$doc/changelog.gz ./$doc/docs/guide.md \
  ./$doc/docs/main-window.png \
  ./$doc/examples/digits.alternatives.txt ./$doc/examples/digits.set1.txt; do
  grep -qxF "$path" <<<"$listing" || fail "$path is not in the package"
done
if grep -E '/(tests?|bench|fuzz)/|\.(a|h)$' <<<"$listing"; then fail "build or test files packaged"; fi

depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6 fonts-liberation; do
  grep -qxF "$lib" <<<"$depends_names" || fail "Depends lacks $lib: $depends"
done
if grep -qE -- '-dev|gtest|gmock|benchmark' <<<"$depends"; then fail "Depends: $depends"; fi

# The unpacked programs, run with nothing pointing them at the build tree.
root=$work/root
dpkg -x "$deb" "$root"
unpacked() { env -u LD_LIBRARY_PATH -u DISPLAY -u QT_QPA_PLATFORM "$@"; }
[ "$(unpacked "$root/usr/bin/sequora-score" --version)" = "sequora $version" ] \
  || fail "sequora-score --version does not print 'sequora $version'"
[ "$(unpacked "$root/usr/bin/sequora" --version)" = "sequora $version" ] \
  || fail "sequora --version does not print 'sequora $version'"
help=$(unpacked "$root/usr/bin/sequora" --help) || fail "sequora --help failed"
for option in --help --version --run-menu; do
  grep -q -- "$option" <<<"$help" || fail "sequora --help does not list $option"
done
# A file named at start-up is refused with a word on how to open it, before any window.
if unpacked env QT_QPA_PLATFORM=offscreen "$root/usr/bin/sequora" set.txt 2>"$work/file.log"; then
  fail "sequora FILE did not refuse the file"
fi
grep -q "set.txt: response sets are opened from the File menu" "$work/file.log" \
  || fail "sequora FILE: $(cat "$work/file.log")"
score=(--alternatives "$root/$doc/examples/digits.alternatives.txt" "$root/$doc/examples/digits.set1.txt")
line=$(unpacked "$root/usr/bin/sequora-score" "${score[@]}") || fail "the unpacked scorer failed"
[ "$line" = "$("$build/cli/sequora-score" "${score[@]}")" ] \
  || fail "the unpacked scorer writes another line than the built one"
# 40 + 3k fields for k = 10 alternatives, each followed by a tab.
[ "$(tr -cd '\t' <<<"$line" | wc -c)" -eq 70 ] || fail "the results line has not 70 fields"

# The licence, as the copyright file and the AppStream file state it.
grep -qx "License: GPL-3.0-or-later" "$root/$doc/copyright" || fail "copyright names no licence"
grep -qF "<project_license>GPL-3.0-or-later</project_license>" \
  "$root/usr/share/metainfo/org.example.sequora.metainfo.xml" || fail "AppStream file names no licence"

# desktop-file-validate passes with hints; the entry is kept free of them too.
desktop_check=$(desktop-file-validate "$root/usr/share/applications/org.example.sequora.desktop" 2>&1) \
  && [ -z "$desktop_check" ] || fail "desktop entry: $desktop_check"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.sequora.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "AppStream file"; }

for page in sequora sequora-score; do
  file=$root/usr/share/man/man1/$page.1.gz
  text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$work/man.log") || fail "man -l $page failed"
  [ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "man -l $page warns"; }
  grep -q '^NAME' <<<"$text" || fail "man -l $page rendered no page"
done

echo "package: $(basename "$deb") checked (Depends: $depends)"
