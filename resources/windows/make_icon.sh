#!/bin/bash
# Regenerates pelko_tools.ico from pelko_tools_icon.svg: the sizes 16 to 128 as bitmaps
# and the 256 one as PNG, as Windows expects of an application icon.
# Installs librsvg2-bin (rsvg-convert) and icoutils (icotool) when they are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source="$here/pelko_tools_icon.svg"
icon="$here/pelko_tools.ico"

missing=()
command -v rsvg-convert >/dev/null || missing+=(librsvg2-bin)
command -v icotool >/dev/null || missing+=(icoutils)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bitmaps=()
for size in 16 24 32 48 64 128; do
    rsvg-convert -w "$size" -h "$size" -f png -o "$work/$size.png" "$source"
    bitmaps+=("$work/$size.png")
done
rsvg-convert -w 256 -h 256 -f png -o "$work/256.png" "$source"
icotool -c -o "$icon" "${bitmaps[@]}" --raw="$work/256.png"
icotool -l "$icon"
