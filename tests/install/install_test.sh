#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what lands there: the
# programs, which run; their man pages, which man shows; the user guide,
# which their --help names, also once a distribution has compressed it.
#   install_test.sh BUILD_DIR
#   install_test.sh BUILD_DIR --own-build SOURCE_DIR OWN_BUILD_DIR [CMAKE_ARGUMENTS...]
# The second form first builds the three programs of SOURCE_DIR as a
# packager does, optimised and with BUILD_SHARED_LIBS=ON, into OWN_BUILD_DIR
# (kept, so that the next run builds only what changed), installs that, and
# also checks that the installed programs need nothing of the build tree and
# hold no path of the build machine. BUILD_DIR gives the sample bases
# (tools/make_sample) and the filter the installed one is compared with.
set -euo pipefail
build=$(cd "$1" && pwd -P)
shift
own_build=""
if [[ ${1:-} == --own-build ]]; then
  source=$(cd "$2" && pwd -P)
  mkdir -p "$3"
  own_build=$(cd "$3" && pwd -P)
  shift 3
  jobs=$(nproc)
  ((jobs > 4)) && jobs=4
  cmake -S "$source" -B "$own_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DLINE_THINNING_TESTS=OFF "$@" >/dev/null
  cmake --build "$own_build" -j "$jobs" --target borven takvur linebase gdal_LineBase man_pages >/dev/null
fi
installed_build=${own_build:-$build}

fail() {
  echo "$*"
  exit 1
}
# The prefix without links on its path, as a program finds its own folder.
prefix=$(cd "$(mktemp -d "${TMPDIR:-/tmp}/line-thinning-install.XXXXXX")" && pwd -P)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$installed_build" --prefix "$prefix" >/dev/null
programs=(borven takvur linebase)
guide=$prefix/share/doc/line-thinning
for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "not installed: bin/$program"
  [[ -s $prefix/share/man/man1/$program.1 ]] || fail "not installed: share/man/man1/$program.1"
done
[[ -x $prefix/bin/thin-archive ]] || fail "not installed: bin/thin-archive"
"$prefix/bin/thin-archive" --help | grep -q "^Exit status: " || fail "thin-archive --help explains nothing"
for page in README.md filters.md gis.md line-data-base.md linebase.md projection-parameters.md; do
  [[ -s $guide/$page ]] || fail "not installed: share/doc/line-thinning/$page"
done

# man finds each page in the prefix and shows its name, synopsis and flags
# (words of a line may be spread by the justification).
for program in "${programs[@]}"; do
  page=$(MANPATH="$prefix/share/man" MANWIDTH=80 man "$program" 2>&1) || fail "man $program: $page"
  synopsis="^ +$program +-i +IN +-o +OUT"
  [[ $program == linebase ]] && synopsis="^ +linebase +COMMAND +ARGUMENTS"
  for line in "^${program^^}\(1\) +User Commands" "^NAME" "^ +$program +- +[a-z]" "^SYNOPSIS" "$synopsis" \
    "^ +$program +--help" "^OPTIONS|^ +commands:" "^ +The user guide: "; do
    grep -Eq -- "$line" <<<"$page" || fail "man $program shows no line /$line/:"$'\n'"$page"
  done
done

# The installed filter thins a base as the built one does.
work="$prefix/work"
mkdir -p "$work/installed" "$work/built"
"$build/tools/make_sample" "$work" >/dev/null
for kind in installed built; do
  if [[ $kind == installed ]]; then program="$prefix/bin/borven"; else program="$build/borven/borven"; fi
  (cd "$work" && printf 'COAST\n%s/OUT\n2\n-1\n' "$kind" | "$program" >/dev/null)
done
cmp "$work/installed/OUT.NDX" "$work/built/OUT.NDX" && cmp "$work/installed/OUT.LSF" "$work/built/OUT.LSF"
(cd "$work" && "$prefix/bin/takvur" -i KCOAST -o installed/KOUT -p TMKM.PRM -t 200 --quiet)
"$prefix/bin/linebase" info "$work/installed/OUT" >/dev/null
"$prefix/bin/linebase" info "$work/installed/KOUT" >/dev/null
# The installed thin-archive finds the filter beside it.
mkdir "$work/archive"
cp "$work/COAST.NDX" "$work/COAST.LSF" "$work/archive/"
(cd "$work" && PATH=/usr/bin:/bin "$prefix/bin/thin-archive" borven archive thinned -t 2 >/dev/null 2>&1) ||
  fail "the installed thin-archive found no borven beside it"
cmp "$work/thinned/COAST.LSF" "$work/built/OUT.LSF" || fail "the installed thin-archive thinned otherwise"

# The installed filters tell their version, and the help of each program
# names its page of the guide installed beside it; compressed, the page as
# it now is.
for program in borven takvur; do
  version=$("$prefix/bin/$program" --version)
  [[ $version == "$program 1.0 (release 47-310K)" ]] || fail "$program --version: $version"
done
guide_line() { "$prefix/bin/$1" --help | grep -x "The user guide: .*" || true; }
for compression in "" .gz; do
  [[ $compression == .gz ]] && gzip -9 "$guide/filters.md" "$guide/linebase.md"
  for program in "${programs[@]}"; do
    page=filters.md
    [[ $program == linebase ]] && page=linebase.md
    line=$(guide_line "$program")
    [[ $line == "The user guide: $guide/$page$compression" ]] ||
      fail "$program --help names no installed guide$compression: $line"
  done
done

# GDAL's LineBase driver lands in <libdir>/gdalplugins, where GDAL finds it
# through GDAL_DRIVER_PATH, and opens the sample base (GDAL's programs load no
# plugin built with a sanitizer).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$installed_build/CMakeCache.txt"; }
libdir=$(cached CMAKE_INSTALL_LIBDIR)
plugin="$prefix/$libdir/gdalplugins/gdal_LineBase.so"
if [[ $(cached LINE_THINNING_GDAL_DRIVER) == ON ]]; then
  [[ -s $plugin ]] || fail "not installed: $libdir/gdalplugins/gdal_LineBase.so"
  if [[ $(cached LINE_THINNING_SANITIZE) != ON && $(cached LINE_THINNING_TSAN) != ON ]]; then
    opened=$(GDAL_DRIVER_PATH="$prefix/$libdir/gdalplugins" ogrinfo -so -al "$work/COAST.NDX" 2>&1) ||
      fail "ogrinfo of the sample base with the installed plugin: $opened"
    grep -q "using driver \`LineBase' successful" <<<"$opened" ||
      fail "the installed plugin did not open COAST:"$'\n'"$opened"
  fi
fi

if [[ -n $own_build ]]; then
  for program in "${programs[@]}"; do
    # Every library a program needs is found, and none is of the build tree.
    libraries=$(ldd "$prefix/bin/$program")
    ! grep -q "not found" <<<"$libraries" || fail "$program needs a library not found:"$'\n'"$libraries"
    ! grep -qF "$own_build" <<<"$libraries" || fail "$program needs a library of the build tree"
    # No path of the source or build trees, nor the top folder they lie in.
    for path in "$source" "$build" "$own_build" "/$(cut -d/ -f2 <<<"$source")/" \
      "/$(cut -d/ -f2 <<<"$build")/" "/$(cut -d/ -f2 <<<"$own_build")/"; do
      found=$(strings -a "$prefix/bin/$program" | grep -F -- "$path" | head -3) || true
      [[ -z $found ]] || fail "bin/$program holds a path of the build machine ($path):"$'\n'"$found"
    done
  done
  libraries=$(ldd "$plugin")
  ! grep -q "not found" <<<"$libraries" || fail "the plugin needs a library not found:"$'\n'"$libraries"
  ! grep -qF "$own_build" <<<"$libraries" || fail "the plugin needs a library of the build tree"
fi
echo "installed into $prefix: bin/{borven,takvur,linebase,thin-archive}, share/man/man1, share/doc/line-thinning," \
  "$libdir/gdalplugins/gdal_LineBase.so"
