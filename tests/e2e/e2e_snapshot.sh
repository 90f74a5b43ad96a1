# The prefix as a comparable list (sourced by e2e_lib.sh), for the comparisons of the rollback,
# uninstall and unattended cases. One line per fact, sorted:
#
#   dir <path>                        every folder of drive C (paths relative to it)
#   file <path> <size> <time>         every file, its modification time to the millisecond
#   hash <path> <md5>                 with a mark file: each file written since the mark and each
#   hash <path> -> <target>           file of the install folder (copies keep their source's
#                                     time), a shortcut by its target
#   key <key>                         every key below HKLM\Software, HKLM\System and HKCU that
#   value <key> | <name>=<data>       has values or no subkeys, in both views (the 32-bit one
#                                     below Wow6432Node), with its values
#   service Velmorix <state>          the device service
#
# The registry comes from the Wine server in one request per branch (e2e_probe regsave): reg
# export reads key by key and takes half a minute and more for HKLM\Software in a prefix with
# its 32-bit half.

# What the comparisons leave out, in one place. Each row: the comparisons it applies to
# (r: a rolled-back or failed run against the prefix before it; u: after an uninstall against
# before the installation; s: a silent installation against a wizard one), then the lines (ERE).
snapshot_exclusions=(
  # The temporary folders.
  "rus ^(dir|file|hash) (users/[^/]+/(AppData/Local/)?Temp|windows/temp)(/| |$)"
  # The distribution the case laid down.
  "rus ^(dir|file|hash) dist(/| |$)"
  # Wine's own keys, which its programs write as they run.
  "ru ^(key|value) HK(LM\\\\Software(\\\\Wow6432Node)?|CU\\\\Software)\\\\Wine(\\\\| |$)"
  # Stamped with the time the prefix's server started.
  "rus ^value .* \\| \"DriverDateData\"="
  # What the wizard writes when it is shown, which a rollback keeps: the device-ID groups, the
  # audio defaults and the profile copy.
  "r ^(key|value) HKLM\\\\Software\\\\Wow6432Node\\\\NVQ (USB DeviceId Group|HID DeviceId Group|73xx Software)(\\\\| |$)"
  "r ^(dir|file) users/[^/]+/AppData/Roaming/NVQ 7\\.1 USB Audio(/| |$)"
  # The Run and Uninstall keys, empty, which Windows always has but a new prefix lacks until
  # the setup writes into them.
  "ru ^key HKLM\\\\Software\\\\(Wow6432Node\\\\)?Microsoft\\\\Windows\\\\CurrentVersion\\\\(Run|Uninstall)$"
  # The launchers Wine's menu builder makes beside shortcuts; they name the prefix they were
  # made in, so the silent comparison takes them by their hash, with the prefix's path replaced.
  "rs ^file .*\\.desktop "
  "u ^file users/[^/]+/Desktop/NVQ Audio Center\\.desktop "
  # The install journal's seal names the run that wrote it, so two installations' journals
  # differ in size; its hash line leaves the run out.
  "s ^file .*/InstallJournal\\.txt "
  # The stand-in payloads' own logs: the service's beside its program, the application's
  # beside itself once it ran (Finish starts it after a wizard installation).
  "rus ^(file|hash) windows/system32/Velmorix\\.log "
  "us ^(file|hash) .*/NvqAudioCenter\\.log "
  # The default logs of elevated setup runs, in the records folder, which they keep.
  "rus ^(dir|file|hash) ProgramData/NVQ 73xx Setup/Logs(/| |$)"
  "rus ^dir ProgramData/NVQ 73xx Setup$"
  # The uninstaller's log, and its copy in a folder of its own, both of which go at the next
  # restart (Wine has no %windir%\SystemTemp: the copy's folder is in the records folder, which
  # the copy's run leaves in place while it holds that folder).
  "u ^file uninstall\\.log "
  "u ^(dir|file) (ProgramData/NVQ 73xx Setup|windows/SystemTemp)/NvqUninstall-[0-9a-f]{32}(\$|/NvqUninstall\\.exe )"
  "u ^value HKLM\\\\System\\\\(Current)?ControlSet[0-9]*\\\\Control\\\\Session Manager \\| \"PendingFileRenameOperations\"="
)

# A harness error: Wine gave no answer where one is certain. The case stops at once, so that
# nothing is compared with a missing part; called in a subshell, it leaves its mark for
# finish_checks, which fails the case all the same.
harness_error() {
  echo "HARNESS ERROR: $*" | tee -a "$work/harness-errors" >&2
  failures=$((failures + 1))
  exit 3
}

# Saves one registry branch as lines; asked up to three times.
snapshot_registry() {  # <HKLM\...|HKCU> <out>
  local branch=$1 out=$2 file=$drive_c/snapshot-branch.txt attempt
  for attempt in 1 2 3; do
    if [ "$("$wine64_bin" "$E2E_PROBE" regsave "$branch" "$(win_path "$file")" 2>/dev/null | tr -d '\r')" = SAVED ] &&
       [ "$(head -n 1 "$file" 2>/dev/null)" = "WINE REGISTRY Version 2" ]; then
      # Key lines carry a time stamp, and a long value continues on lines ending in "\".
      awk -v root="$branch" '
          /^\[/ { key = substr($0, 2); sub(/\] [0-9]+$/, "", key); gsub(/\\\\/, "\\", key)
                  key = root "\\" key; print "key " key; next }
          pending != "" { pending = pending $0; if (!sub(/\\$/, "", pending)) { print pending; pending = "" }; next }
          /^[@"]/ { line = "value " key " | " $0
                    if (sub(/\\$/, "", line)) pending = line; else print line }' "$file" > "$out"
      rm -f "$file"
      return 0
    fi
    echo "regsave $branch: no answer (attempt $attempt)" >> "$work/probe.stderr"
  done
  rm -f "$file"
  harness_error "the registry branch $branch could not be saved"
}

prefix_snapshot() {  # <out file> [mark file]
  local out=$1 mark=${2:-} parts=$work/snapshot-parts branch file
  mkdir -p "$parts"
  {
    (cd "$drive_c" && find . -mindepth 1 \( -type d -printf 'dir %P\n' \) -o \
         \( -type f -printf 'file %P %s %T@\n' \)) | sed -E 's/^(file .*\.[0-9]{3})[0-9]*$/\1/'
    if [ -n "$mark" ]; then
      (cd "$drive_c" && find . -type f \( -newer "$mark" -o -path './Program Files*/NVQ 7.1 USB Audio/*' \) \
           ! -path './users/*/Temp/*' ! -path './windows/temp/*' -printf '%P\n') |
      while IFS= read -r file; do
        case $file in
          *.lnk) echo "hash $file $(probe lnk "$(win_path "$drive_c/$file")")" ;;
          *.desktop) echo "hash $file $(sed "s|$WINEPREFIX|<prefix>|g" "$drive_c/$file" | md5sum | cut -c1-32)" ;;
          # Its seal names the run that wrote it: hashed with the number of entries only.
          */InstallJournal.txt) echo "hash $file $(sed -E 's/^(seal\t[0-9]+)\t.*$/\1/' "$drive_c/$file" | md5sum | cut -c1-32)" ;;
          *) echo "hash $file $(md5sum < "$drive_c/$file" | cut -c1-32)" ;;
        esac
      done
    fi
    for branch in 'HKLM\Software' 'HKLM\System' HKCU; do
      snapshot_registry "$branch" "$parts/registry" && cat "$parts/registry"
    done
    echo "service Velmorix $(probe service Velmorix | sed 's/^SERVICE //')"
  } | LC_ALL=C sort > "$out"
  # A failed part ends the case inside the pipe's subshell; the snapshot is then incomplete.
  # (Wine saves a key that has subkeys only when it has values too.)
  [ ! -e "$work/harness-errors" ] && grep -q '^key HKLM\\Software\\Microsoft\\' "$out" &&
      grep -q '^key HKLM\\System\\' "$out" && grep -q '^key HKCU\\' "$out" &&
      grep -q '^service Velmorix [A-Z]' "$out" || harness_error "the snapshot $out is incomplete"
}

# The lines of a snapshot that comparison <r|u|s> looks at: without the rows of the table that
# apply to it; file times only where they count (a rollback restores them, an uninstall or a
# second prefix does not).
snapshot_view() {  # <snapshot> <r|u|s>
  local row patterns=()
  for row in "${snapshot_exclusions[@]}"; do
    [[ ${row%% *} == *"$2"* ]] && patterns+=(-e "${row#* }")
  done
  local times='s/^(file .*) [0-9]+ [0-9.]+$/\1/'
  [ "$2" = r ] && times=''
  [ "$2" = s ] && times='s/^(file .* [0-9]+) [0-9.]+$/\1/'
  grep -vE "${patterns[@]}" "$1" | sed -E "$times"
}

# A rollback: the prefix is as it was.
expect_same_snapshot() {  # <before> <after> <what>
  if diff <(snapshot_view "$1" r) <(snapshot_view "$2" r); then
    pass "$3: the prefix is as it was ($(wc -l < "$2") lines)"
  else
    fail "$3: the prefix differs"
  fi
}

# Two installations: the same files with the same bytes, the same keys and values in the same
# views, the same service state.
expect_equal_installations() {  # <wizard> <silent> <what>
  if diff <(snapshot_view "$1" s) <(snapshot_view "$2" s); then
    pass "$3: the same files, bytes, shortcuts, registry and service ($(wc -l < "$2") lines)"
  else
    fail "$3: the installations differ"
  fi
}

# An uninstall: every line the later snapshot adds must match one of the patterns (what is left
# on purpose beyond the table's rows), and no line may be lost.
expect_snapshot() {  # <before> <after> <what> [pattern (ERE)...]
  local before=$1 after=$2 what=$3; shift 3
  local added lost pattern
  added=$(LC_ALL=C comm -13 <(snapshot_view "$before" u) <(snapshot_view "$after" u))
  echo "snapshot $what: $(wc -l < "$before") lines before, $(wc -l < "$after") after, $(grep -c . <<< "$added") added:"
  sed 's/^/  + /' <<< "$added"
  for pattern in "$@"; do added=$(printf '%s\n' "$added" | grep -vE -- "$pattern" || true); done
  lost=$(LC_ALL=C comm -23 <(snapshot_view "$before" u) <(snapshot_view "$after" u))
  if [ -z "$added" ] && [ -z "$lost" ]; then
    pass "$what: nothing left but what is left on purpose, nothing lost"
  else
    fail "$what: left behind: [$added] lost: [$lost]"
  fi
}
