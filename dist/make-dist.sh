#!/usr/bin/env bash
# Writes the ready sample distribution: the files of this folder, AudioConfig.cfg with the
# device-ID codes made for the build's group key, the language files as UTF-16 LE (what the
# Windows profile functions read with any code page), the skin pictures, the sound and the icon,
# and Setup.exe beside them when one is given.
#
#   make-dist.sh <output-folder> <group-key: 16 hex digits> [Setup.exe]
#
# A code is DES-CBC with a zero IV and PKCS #5 padding over the ASCII hardware ID, in Base64:
# the bytes CryptoAPI's "Microsoft Enhanced Cryptographic Provider v1.0" gives for a DES
# plain-text key blob, so openssl on the build machine makes the same entries the packager tool
# setup_devid makes on Windows.
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: make-dist.sh <output-folder> <group-key> [Setup.exe]}
key=${2:?usage: make-dist.sh <output-folder> <group-key> [Setup.exe]}
setup_exe=${3:-}
[[ $key =~ ^[0-9A-Fa-f]{16}$ ]] || { echo "make-dist.sh: the group key must be 16 hex digits" >&2; exit 2; }

encipher() {  # <hardware ID> -> Base64 code
  printf '%s' "$1" | openssl enc -des-cbc -K "$key" -iv 0000000000000000 \
      -provider legacy -provider default -base64 -A
}

staging="$out.tmp"
rm -rf "$staging"
mkdir -p "$staging"

# Plain data files and folders travel as they are.
# The build's own scripts stay behind: nothing of them is the product's.
(cd "$src" && tar --exclude=CMakeLists.txt --exclude=make-dist.sh --exclude=make-package.py \
                  --exclude=AudioConfig.cfg.in --exclude='Language.ini' -cf - .) |
    (cd "$staging" && tar -xf -)

# AudioConfig.cfg: each @CODE:<hardware ID>@ becomes the code of that ID. CR LF line ends, as
# Windows editors write them.
while IFS= read -r line || [ -n "$line" ]; do
  while [[ $line =~ @CODE:([^@]*)@ ]]; do
    id=${BASH_REMATCH[1]}
    code=$(encipher "$id")
    line=${line/"@CODE:$id@"/$code}
  done
  printf '%s\r\n' "$line"
done < "$src/AudioConfig.cfg.in" > "$staging/AudioConfig.cfg"

# Language files: UTF-8 in the source tree, UTF-16 LE with a byte-order mark in the distribution.
while IFS= read -r -d '' ini; do
  rel=${ini#"$src"/}
  mkdir -p "$staging/$(dirname "$rel")"
  { printf '\xff\xfe'; sed 's/$/\r/' "$ini" | iconv -f UTF-8 -t UTF-16LE; } > "$staging/$rel"
done < <(find "$src/Language" -name Language.ini -print0)

# Background pictures: one per screen-size folder of the skin, and the fallback beside the setup.
# Each names its folder, so a screenshot shows which one the setup chose.
font=()
if fc-list 2>/dev/null | grep -q 'DejaVuSans-Bold.ttf'; then font=(-font DejaVu-Sans-Bold); fi
picture() {  # <file> <width> <height> <label>
  local label=()
  [ ${#font[@]} -gt 0 ] && label=("${font[@]}" -fill white -gravity northwest
      -pointsize $(( $3 / 16 )) -annotate +$(( $2 / 20 ))+$(( $3 / 12 )) 'NVQ 7.1 USB Audio'
      -pointsize $(( $3 / 40 )) -annotate +$(( $2 / 20 ))+$(( $3 / 5 )) "$4")
  mkdir -p "$(dirname "$1")"
  # 8-bit RGB, as a packager's pictures are: ImageMagick's default of 16-bit RGBA is four times
  # the pixel data and takes WIC's slow conversion path before the wizard can show.
  convert -size "$2x$3" gradient:'#0b2a4a-#2f7fbf' "${label[@]}" -depth 8 "PNG24:$1"
}
picture "$staging/Skin/1920x1080/Background.png" 1920 1080 'Skin 1920x1080'
picture "$staging/Skin/1366x768/Background.png" 1366 768 'Skin 1366x768'
picture "$staging/Skin/960x540/Background.png" 960 540 'Skin 960x540'
picture "$staging/Skin/Background.png" 800 600 'Skin'
picture "$staging/Background.png" 800 600 'Setup folder'
# A BMP as well: the background window loads either format.
convert "$staging/Skin/960x540/Background.png" -type TrueColor "BMP3:$staging/Skin/960x540/Background.bmp"

# The icon named by InstallIconFileName: the setup program's own icon, or, where the resources
# have none, a blue tile with a white speaker in three sizes.
if [ -f "$src/../resources/setup.ico" ]; then
  cp "$src/../resources/setup.ico" "$staging/Setup.ico"
else
  convert -size 48x48 xc:none -fill '#1f5fa0' -draw 'roundrectangle 1,1 46,46 8,8' \
          -fill white -draw 'polygon 10,18 18,18 28,8 28,40 18,30 10,30' \
          -stroke white -strokewidth 3 -fill none -draw 'arc 22,14 40,34 -60,60' \
          -define icon:auto-resize=48,32,16 "$staging/Setup.ico"
fi

# bee.wav: 0.1 s of a 500 Hz square wave, 8 kHz, 8-bit mono PCM.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
samples=800
{
  printf 'RIFF'; le32 $((36 + samples)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x01\x00'; le32 8000; le32 8000; printf '\x01\x00\x08\x00'
  printf 'data'; le32 $samples
  for ((i = 0; i < samples; i += 16)); do printf '\xc0\xc0\xc0\xc0\xc0\xc0\xc0\xc0\x40\x40\x40\x40\x40\x40\x40\x40'; done
} > "$staging/bee.wav"

if [ -n "$setup_exe" ]; then cp "$setup_exe" "$staging/Setup.exe"; fi

rm -rf "$out"
mv "$staging" "$out"
echo "Sample distribution in $out"
