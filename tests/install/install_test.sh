#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that the programs and the
# user guide land there and that the installed programs run.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/line-thinning-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in borven takvur linebase; do
  [[ -x "$prefix/bin/$program" ]] || { echo "not installed: bin/$program"; exit 1; }
done
for page in README.md filters.md line-data-base.md linebase.md projection-parameters.md; do
  [[ -s "$prefix/share/doc/line-thinning/$page" ]] || { echo "not installed: share/doc/line-thinning/$page"; exit 1; }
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
"$prefix/bin/linebase" info "$work/installed/OUT" >/dev/null
# The installed filters tell their version, and their help names the guide
# installed beside them.
for program in borven takvur; do
  version=$("$prefix/bin/$program" --version)
  [[ $version == "$program 1.0 (release 47-310K)" ]] || { echo "$program --version: $version"; exit 1; }
  "$prefix/bin/$program" --help | grep -qx "The user guide: $prefix/share/doc/line-thinning/filters.md" ||
    { echo "$program --help names no installed guide"; exit 1; }
done
echo "installed into $prefix: bin/borven bin/takvur bin/linebase share/doc/line-thinning"
