# The sealed, signed distribution (sourced by e2e_cases.sh): damaged distributions are refused
# before anything is shown or written, with the file named; Setup.exe /VERIFY lists every
# problem and changes nothing; a signed product verifies, survives its own seal check and
# installs.

# The report of the last /VERIFY run from its log ($log, run_silent): the lines from "The
# distribution in ..." on, without time stamps and trace lines.
verify_report() {
  printf '%s\n' "$log" | sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} //' |
      sed -n '/^The distribution in /,$p' | grep -vE '^(#####|\*\*\*\*\*)'
}
# The box's text, when the driver met one.
box_text() { sed -n 's/^BOX .* text=//p' "$report" | head -n 1; }

# Where the raw data of a PE file's last section ends: the file's image, without its seal.
image_end() {  # <file>
  local pe sections optional table end=0 i raw at
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  sections=$(od -An -tu2 -j$((pe + 6)) -N2 "$1" | tr -d ' ')
  optional=$(od -An -tu2 -j$((pe + 20)) -N2 "$1" | tr -d ' ')
  table=$((pe + 24 + optional))
  for ((i = 0; i < sections; i++)); do
    read -r raw at < <(od -An -tu4 -j$((table + 40 * i + 16)) -N8 "$1")
    if [ "$raw" -gt 0 ] && [ $((at + raw)) -gt "$end" ]; then end=$((at + raw)); fi
  done
  echo "$end"
}

# ---- the damages of the table, each on the distribution in <folder> ----

damage_payload_flipped() {  # one bit of the x64 driver's packed data inside Setup.exe
  local name=Tolvex-x64.placeholder.sys at byte
  # The payload is a cabinet of the file: after the file's name (and its NUL) comes the data
  # block's header (8 bytes), then MSZIP's "CK" and the packed bytes.
  at=$(LC_ALL=C grep -obaF -- "$name" "$1/Setup.exe" | head -n 1 | cut -d: -f1)
  [ -n "$at" ] || harness_error "the x64 driver's payload is not in $1/Setup.exe"
  at=$((at + ${#name} + 1 + 8 + 4))
  byte=$(od -An -tu1 -j"$at" -N1 "$1/Setup.exe" | tr -d ' ')
  printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$1/Setup.exe" bs=1 seek="$at" conv=notrunc status=none
}
damage_setup_cut_in_seal() { truncate -s -100 "$1/Setup.exe"; }
damage_setup_cut_in_program() { truncate -s $(( $(image_end "$1/Setup.exe") - 100 )) "$1/Setup.exe"; }
damage_config_changed() { set_cfg "$1" InstallAppTitle "Another title"; }
damage_library_swapped() { echo "another library" > "$1/DLLNQ_UsbAudio73xx_x32.dll"; }
damage_plugin_extra() { echo "planted" > "$1/Plugin/NvqEffect/Extra.dll"; }
damage_language_missing() { rm "$1/Language/Deutsch/Language.ini"; }
damage_device_code_broken() { sed -i 's/^\(1=USB[^,]*,\)/\1A/' "$1/AudioConfig.cfg"; }
damage_several() {
  damage_library_swapped "$1"
  damage_plugin_extra "$1"
  damage_language_missing "$1"
}

case_damaged_dist() {
  # Each damaged distribution in a fresh prefix: the wizard shows one box naming the file and no
  # page, /VERIFY ends with 1620 and lists every problem (the first is the box's), and the
  # prefix is as it was. Rows: name | the problems, in order, each "||"-separated.
  local d='C:\dist\'
  local rows=(
    "payload_flipped|${d}Setup.exe: the payload DRIVER 103 (the x64 filter driver) is damaged: its SHA-256 is not the one recorded when the setup was built.||${d}Setup.exe: the file has changed since the distribution was sealed."
    "setup_cut_in_seal|${d}Setup.exe: the file is cut short: it ends at byte"
    "setup_cut_in_program|${d}Setup.exe: the file is cut short: it ends at byte"
    "config_changed|${d}AudioConfig.cfg: the file has changed since the distribution was sealed."
    "library_swapped|${d}DLLNQ_UsbAudio73xx_x32.dll: the file has changed since the distribution was sealed."
    "plugin_extra|${d}Plugin\\NvqEffect\\Extra.dll: the file was added after the distribution was sealed."
    "language_missing|${d}Language\\Deutsch\\Language.ini: the file is missing; the distribution was sealed with it."
    "device_code_broken|${d}AudioConfig.cfg: the file has changed since the distribution was sealed.||${d}AudioConfig.cfg: [USB_VID_PID] 1=USB\\VID_0D5E&PID_73XX&REV_0100&MI_00,A"
    "several|${d}DLLNQ_UsbAudio73xx_x32.dll: the file has changed since the distribution was sealed.||${d}Language\\Deutsch\\Language.ini: the file is missing; the distribution was sealed with it.||${d}Plugin\\NvqEffect\\Extra.dll: the file was added after the distribution was sealed."
  )
  local row name expected problems problem got i
  for row in "${rows[@]}"; do
    name=${row%%|*}
    expected=${row#*|}
    IFS=$'\n' read -r -d '' -a problems < <(printf '%s\0' "${expected//||/$'\n'}")
    echo "---- $name ----"
    use_fresh_prefix "$work/prefix-$name"
    set_case_paths
    make_dist "$dist"
    "damage_$name" "$dist"
    prefix_snapshot "$work/$name-before.txt"

    run_setup "$dist/Setup.exe" "$name" --scenario cancel
    check "$name: ended by itself" [ "$driver_status" -eq 0 ]
    check "$name: no wizard page" lacks_match '^PAGE '
    check "$name: one box" [ "$(boxes)" -eq 1 ]
    check "$name: the box names the first problem" grep -qF -- "${problems[0]}" <<< "$(box_text)"
    echo "box: $(box_text)"  # what the person installing saw, for the case's log

    run_silent "$name-verify" /VERIFY
    check "$name: /VERIFY exit code 1620" [ "$(exit_code)" = 1620 ]
    got=$(verify_report)
    # What the packager saw, for the case's log.
    sed 's/^/\/VERIFY: /' <<< "$got"
    check "$name: /VERIFY counts ${#problems[@]} problem(s)" \
        grep -qxF -- "The distribution in $d has ${#problems[@]} problem$([ ${#problems[@]} = 1 ] || echo s):" <<< "$got"
    check "$name: /VERIFY lists ${#problems[@]} line(s)" [ "$(($(wc -l <<< "$got") - 1))" -eq "${#problems[@]}" ]
    for ((i = 0; i < ${#problems[@]}; i++)); do
      problem=${problems[$i]}
      check "$name: line $((i + 1)) is '${problem#"$d"}'" \
          grep -qF -- "$problem" <<< "$(sed -n "$((i + 2))p" <<< "$got")"
    done

    prefix_snapshot "$work/$name-after.txt"
    expect_same_snapshot "$work/$name-before.txt" "$work/$name-after.txt" "$name: nothing written"
  done

  # Cut so short that the loader refuses it: no code of the setup runs, and nothing is written.
  echo "---- setup_cut_in_half ----"
  use_fresh_prefix "$work/prefix-half"
  set_case_paths
  make_dist "$dist"
  truncate -s $(( $(stat -c %s "$dist/Setup.exe") / 2 )) "$dist/Setup.exe"
  prefix_snapshot "$work/half-before.txt"
  run_setup "$dist/Setup.exe" half --scenario cancel
  check "cut in half: the program did not start or ended at once" lacks_match '^PAGE '
  check "cut in half: no trace of the setup" lacks_match '^TRACE ==> TMainForm::'
  prefix_snapshot "$work/half-after.txt"
  expect_same_snapshot "$work/half-before.txt" "$work/half-after.txt" "cut in half: nothing written"
}

case_verify_intact() {
  # The sample distribution as the build sealed it: /VERIFY says so in a box (started as from
  # the desktop), on the output it was given, and in its log; each time exit 0. With /S and no
  # /LOG= it writes no log of its own, and nothing on the machine changes.
  make_dist "$dist"
  prefix_snapshot "$work/before.txt"
  local passed="The distribution in C:\\dist\\ passed every check of this setup."

  run_setup "$dist/Setup.exe" box --args /VERIFY --output none
  check "box: exit code 0" [ "$(exit_code)" = 0 ]
  check "box: one box that says the distribution passed" [ "$(boxes)" -eq 1 ]
  check "box: its text" [ "$(box_text)" = "$passed" ]

  run_setup "$dist/Setup.exe" console --args "/VERIFY /S"
  check "console: exit code 0" [ "$(exit_code)" = 0 ]
  check "console: no box" [ "$(boxes)" -eq 0 ]
  check "console: the line on the setup's output" grep -qF -- "$passed" "$work/console.log"
  check "console: no log of its own in the temporary folders" \
      bash -c "! find '$drive_c' -name 'NVQ73xxSetup_*.log' | grep -q ."

  run_silent logged /VERIFY /LANG=English
  check "log: exit code 0" [ "$(exit_code)" = 0 ]
  check "log: the line" grep -qxF -- "$passed" <<< "$(verify_report)"

  run_silent language /VERIFY /S /LANG=Klingon
  check "unknown /LANG=: exit code 1620" [ "$(exit_code)" = 1620 ]
  check "unknown /LANG=: named" grep -qxF -- "/LANG=Klingon: the distribution offers no language of that name." <<< "$(verify_report)"

  prefix_snapshot "$work/after.txt"
  expect_same_snapshot "$work/before.txt" "$work/after.txt" "/VERIFY changed nothing"
}

# ---- the signed product ----

# The product's signing certificate as PEM, from the PKCS#12 file its build signed with.
signing_certificate() {  # <out>
  local cache=$E2E_PRODUCT_BUILD/CMakeCache.txt p12 pass
  p12=$(sed -n 's/^SETUP_SIGN_PKCS12:FILEPATH=//p' "$cache")
  pass=$(sed -n 's/^SETUP_SIGN_PASSWORD_FILE:FILEPATH=//p' "$cache")
  [ -n "$p12" ] && openssl pkcs12 -in "$p12" -passin "file:$pass" -nokeys -clcerts -out "$1" 2>/dev/null
}
verified() {  # <file> <certificate>
  osslsigncode verify -CAfile "$2" -in "$1" > "$work/verify-signature.txt" 2>&1 &&
      grep -q '^Signature verification: ok' "$work/verify-signature.txt"
}

case_signed_product() {
  # The product as a signed build makes it: Setup.exe sealed, then signed; the payload programs
  # signed before they were embedded. Its signature verifies, its seal holds, it installs, and
  # the programs it installs verify. A reseal removes the signature (the tool says so); signed
  # again, the setup passes its check again. Cut inside its signature, it is refused.
  local certificate=$work/signer.pem
  if ! signing_certificate "$certificate"; then
    fail "the product build $E2E_PRODUCT_BUILD does not sign (scripts/test.sh gives it a throw-away certificate)"
    return
  fi
  make_dist "$dist"
  check "Setup.exe's signature verifies" verified "$dist/Setup.exe" "$certificate"

  run_silent check /VERIFY /S
  check "the signed Setup.exe passes its own check" [ "$(exit_code)" = 0 ]

  set_windows_version win10
  run_silent install /S
  check "installed: exit code 0" [ "$(exit_code)" = 0 ]
  local program
  for program in "$inst/NvqUninstall.exe" "$inst/NvqAudioCenter.exe" \
                 "$inst/Plugin/NvqEffect/NvqEffect.exe" "$drive_c/windows/system32/Velmorix.exe"; do
    check "installed ${program#"$drive_c/"} verifies" verified "$program" "$certificate"
  done

  seal_dist "$dist"
  check "the tool says the signature went" grep -q 'sign it again' "$work/seal.log"
  check "resealed: no signature" bash -c "! osslsigncode verify -in '$dist/Setup.exe' > /dev/null 2>&1"
  local cache=$E2E_PRODUCT_BUILD/CMakeCache.txt
  osslsigncode sign -pkcs12 "$(sed -n 's/^SETUP_SIGN_PKCS12:FILEPATH=//p' "$cache")" \
      -readpass "$(sed -n 's/^SETUP_SIGN_PASSWORD_FILE:FILEPATH=//p' "$cache")" -h sha256 \
      -in "$dist/Setup.exe" -out "$work/Setup-signed.exe" > /dev/null
  cp "$work/Setup-signed.exe" "$dist/Setup.exe"
  check "signed again: verifies" verified "$dist/Setup.exe" "$certificate"
  run_silent again /VERIFY /S
  check "signed again: passes its own check" [ "$(exit_code)" = 0 ]

  truncate -s -16 "$dist/Setup.exe"
  run_silent cut /VERIFY /S
  check "cut in its signature: exit code 1620" [ "$(exit_code)" = 1620 ]
  check "cut in its signature: named" grep -qF -- "C:\\dist\\Setup.exe: the file is cut short: it ends at byte" <<< "$(verify_report)"
  check "cut in its signature: where" grep -qF -- "inside its signature" <<< "$(verify_report)"
}
