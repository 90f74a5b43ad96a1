# Milestones of one program's start from a Wine trace (+timestamp,+pid,+loaddll and a relay
# of the calls named in bench/run.sh), in ms after the program's own image was loaded.
#   awk -v image=Setup.exe -v label=setup -f trace-phases.awk <trace>
# Prints key=value lines for bench/run.sh's raw figures: <label>_trace_<milestone>=<ms>.
# Trace lines: "<seconds>:<pid>:<tid>:<class>:<channel>:<text>".
function mark(name, t) { if (!(name in seen)) { seen[name] = 1; order[++n] = name; at[name] = t } }
{
  split($0, f, ":")
  t = f[1] * 1000
  if (pid == "" && index($0, "Loaded L\"") > 0 && index($0, "\\" image "\" at ") > 0) { pid = f[2]; t0 = t; mark("image", t) }
  if (pid == "" || f[2] != pid) next
  if ($0 ~ /Loaded L".*\\user32\.dll"/) mark("user32", t)
  if ($0 ~ /Loaded L".*\\winex11\.drv"/) mark("display_driver", t)
  if ($0 ~ /Loaded L".*\\uxtheme\.dll"/) mark("themes", t)
  if ($0 ~ /Call user32\.CreateWindowExW\(/ && $0 !~ /OleMainThreadWndClass/) mark("first_window_created", t)
  # SW_SHOWNORMAL: how the setup shows its two top-level windows (controls get SW_SHOW).
  if ($0 ~ /Call user32\.ShowWindow\([0-9a-f]+,00000001\)/) mark("top_window_shown", t)
  if ($0 ~ /Call combase\.CoCreateInstance\(/) mark("picture_decoder", t)
  if ($0 ~ /Call advapi32\.CryptAcquireContextW\(/) mark("crypto_provider", t)
  if ($0 ~ /Ret  advapi32\.CryptAcquireContextW\(/) mark("crypto_provider_ready", t)
  if ($0 ~ /Loaded L".*\\LangDLL\.dll"/) mark("language_plugin", t)
  if ($0 ~ /Call user32\.DialogBoxParamW\(/) mark("language_dialog", t)
  if ($0 ~ /Call KERNEL(32|BASE)\.Sleep\(00000064\)/) mark("pause_100ms", t)
  if ($0 ~ /Ret  KERNEL(32|BASE)\.Sleep\(/ && ("pause_100ms" in seen)) mark("pause_end", t)
}
END {
  for (i = 1; i <= n; i++) printf "%s_trace_%s=%.0f\n", label, order[i], at[order[i]] - t0
}
