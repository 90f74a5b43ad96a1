#!/usr/bin/env bash
# Checks that setup-devid's codes are DES-CBC with a zero IV and PKCS #5 padding, byte for byte
# what OpenSSL makes with the same key. Exit 77 (skipped) when OpenSSL lacks DES.
#   devid-openssl.sh <openssl> <wine-exec.sh> <setup-devid.exe> <generated group key header>
# The key is taken from the generated header so that it never appears on a command line.
set -euo pipefail
openssl=$1 wine_exec=$2 tool=$3 header=$4
key=$(grep -o '0x[0-9A-Fa-f][0-9A-Fa-f]' "$header" | sed 's/^0x//' | tr -d '\n')
[ ${#key} -eq 16 ] || { echo "no 8-byte key in $header"; exit 1; }
des() {
  printf '%s' "$1" | "$openssl" enc -des-cbc -K "$key" -iv 0000000000000000 \
    -provider legacy -provider default -base64 -A
}
des probe >/dev/null 2>&1 || { echo "openssl has no DES here"; exit 77; }
ids=('USB\VID_0D5E&PID_73XX&REV_0100&MI_00' 'HID\VID_0D5E&PID_7301' 'ABCDEFGH' 'A')
output=$("$wine_exec" "$tool" "${ids[@]}" | tr -d '\r')
expected=""
for id in "${ids[@]}"; do
  expected+="$id,$(des "$id")"$'\n'
done
if [ "$output"$'\n' != "$expected" ]; then
  echo "setup-devid:"; printf '%s\n' "$output"
  echo "openssl:"; printf '%s' "$expected"
  exit 1
fi
echo "setup-devid matches openssl for ${#ids[@]} IDs"
