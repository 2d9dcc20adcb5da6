#!/usr/bin/env bash
# The rooms of linebase, from the bottom up: bases, formats, report, view,
# cli. A room includes only itself and the rooms below it; GDAL is included
# only in the formats, GEOS and GeographicLib only in the report.
#   rooms_test.sh SOURCE_DIR
set -uo pipefail
cd "$1/linebase" || exit 1
rooms=(bases formats report view cli)
faults=0
fault() {
  echo "$1:"
  echo "$2"
  faults=$((faults + 1))
}

for ((i = 0; i < ${#rooms[@]}; i++)); do
  for ((j = i + 1; j < ${#rooms[@]}; j++)); do
    found=$(grep -rn "#include \"linebase/${rooms[j]}/" "${rooms[i]}")
    [[ -z $found ]] || fault "${rooms[i]} includes ${rooms[j]}, a room above it" "$found"
  done
done
found=$(grep -rnE '#include "linebase/[a-z_]+\.h"' .)
[[ -z $found ]] || fault "an include of a header in no room" "$found"

# An outside library's headers, and the one room that may include them.
check_library() {
  local room=$1 what=$2 pattern=$3
  found=$(grep -rnE "$pattern" --exclude-dir="$room" .)
  [[ -z $found ]] || fault "$what outside $room/" "$found"
}
check_library formats GDAL '#include [<"](gdal|ogr|cpl_)'
check_library report GEOS '#include [<"]geos'
check_library report GeographicLib '#include [<"]GeographicLib/'

((faults == 0)) || exit 1
echo "each room of linebase includes only the rooms below it and its own outside libraries"
