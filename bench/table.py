#!/usr/bin/env python3
"""Turns the key=value figures of bench/run.sh into the Markdown tables, each figure of the
setup beside the NSIS peer's and the floor's, with the ratio Setup / NSIS. Figures a run did not
measure show as n/a, so that a partial run (the bench smoke case) still renders."""
import statistics
import sys

MODES = ("lzma", "zlib", "off")
MODE_NAMES = {"lzma": "solid lzma", "zlib": "zlib", "off": "compression off"}
STUB_GOAL = 200_000  # bytes, the i686 product's stub
MEMORY_MARGIN = 1.10


def load(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            values[key] = value
    return values


v = load(sys.argv[1])


def num(key):
    try:
        return float(v[key])
    except (KeyError, ValueError):
        return None


def series(prefix, suffix=""):
    """prefix_1suffix, prefix_2suffix, ... while present."""
    out = []
    i = 1
    while num(f"{prefix}_{i}{suffix}") is not None:
        out.append(num(f"{prefix}_{i}{suffix}"))
        i += 1
    return out


def median(values):
    return statistics.median(values) if values else None


def spread(values, unit=" ms"):
    if not values:
        return "n/a"
    if len(values) == 1:
        return f"{values[0]:.0f}{unit}"
    return f"{median(values):.0f}{unit} ({min(values):.0f} – {max(values):.0f})"


def kib(n):
    return "n/a" if n is None else f"{n / 1024:,.1f} KiB"


def mib(n):
    return "n/a" if n is None else f"{n / 1048576:,.1f} MiB"


def size(n):
    return "n/a" if n is None else f"{n:,.0f}"


def ratio(a, b):
    return "n/a" if a is None or not b else f"{a / b:.2f}"


def goal(ok):
    if ok is None:
        return "n/a"
    return "met" if ok else "missed"


def sub(a, b):
    return None if a is None or b is None else a - b


def paired_cost(on, off):
    """The median of the rounds' differences on - off: what the checks cost, round by round."""
    pairs = [a - b for a, b in zip(on, off)]
    return None if not pairs else (median(pairs), min(pairs), max(pairs))


def cost_text(cost):
    return "n/a" if cost is None else f"{cost[0]:.0f} ms ({cost[1]:.0f} – {cost[2]:.0f})"


print(f"# Setup.exe benchmarks ({v.get('date', '?')}, NSIS {v.get('nsis_version', '?')}, "
      f"wine64 under Xvfb)\n")

# ---- size ----
print("## 1. Stub size (product builds: -Os, LTO, win32 threads)\n")
print("Setup stub = `Setup.exe` minus the payloads it embeds (the SETUP_PAYLOAD_* files, each "
      "packed as the build embeds it). NSIS stub = "
      "the least NSIS installer with a wizard (one `instfiles` page, one empty section, "
      "`Unicode true`): its stub and a header of a few hundred bytes.\n")
print("| what | i686 | x86_64 |")
print("|---|---|---|")
stubs = {}
for arch in ("i686", "x86_64"):
    stubs[arch] = sub(num(f"size_{arch}_exe"), num(f"size_{arch}_payload"))
print(f"| Setup.exe | {size(num('size_i686_exe'))} | {size(num('size_x86_64_exe'))} |")
print(f"| embedded payloads (packed) | {size(num('size_i686_payload'))} | "
      f"{size(num('size_x86_64_payload'))} |")
print(f"| **Setup stub** | **{size(stubs['i686'])}** ({kib(stubs['i686'])}) | "
      f"**{size(stubs['x86_64'])}** ({kib(stubs['x86_64'])}) |")
print(f"| Setup stub if stripped again (`strip` of a copy) | "
      f"{size(sub(num('size_i686_stripped'), num('size_i686_payload')))} | "
      f"{size(sub(num('size_x86_64_stripped'), num('size_x86_64_payload')))} |")
for mode in MODES:
    x86, amd64 = num(f"size_nsis_x86_{mode}"), num(f"size_nsis_amd64_{mode}")
    print(f"| NSIS stub, {MODE_NAMES[mode]} (x86-unicode / amd64-unicode) | {size(x86)} | "
          f"{size(amd64)} |")
    print(f"| ratio Setup stub / NSIS stub, {MODE_NAMES[mode]} | **{ratio(stubs['i686'], x86)}** | "
          f"**{ratio(stubs['x86_64'], amd64)}** |")
print(f"| (floor) one-window Win32 program, stripped | {size(num('size_floor_i686'))} | |")
sections = sorted({k[len(f"section_{arch}_"):] for k in v for arch in ("i686", "x86_64")
                   if k.startswith(f"section_{arch}_")})
if sections:
    print("\nSections of `Setup.exe` (bytes in the file; `.rsrc` holds the payloads):\n")
    print("| section | i686 | x86_64 |")
    print("|---|---|---|")
    for name in sections:
        print(f"| `.{name}` | {size(num(f'section_i686_{name}'))} | "
              f"{size(num(f'section_x86_64_{name}'))} |")
stub_ok = None if stubs["i686"] is None else stubs["i686"] <= STUB_GOAL
print(f"\nGoal: i686 Setup stub ≤ {STUB_GOAL:,} bytes: **{goal(stub_ok)}**.")
peer = {m: num(f"size_peer_{m}") for m in MODES}
print("\n### Whole download\n")
print("What a user or a deployment share gets: `Setup.exe` with the sample distribution, sealed, "
      "zipped as the build ships it (`dist/make-package.py`, the files deflated); the NSIS peer "
      "(x86_64) is one file that packs the payloads and the distribution's files.\n")
print("| download | bytes | ratio to NSIS solid lzma | goal ≤ 1.2 |")
print("|---|---|---|---|")
for arch in ("i686", "x86_64"):
    download = num(f"size_download_{arch}")
    r = None if download is None or not peer["lzma"] else download / peer["lzma"]
    print(f"| Setup.exe ({arch}) and its distribution, zipped | {size(download)} | "
          f"{ratio(download, peer['lzma'])} | {goal(None if r is None else r <= 1.2)} |")
for m in MODES:
    print(f"| NSIS peer, {MODE_NAMES[m]} | {size(peer[m])} | {ratio(peer[m], peer['lzma'])} | |")

# ---- start-up ----
print("\n## 2. Start-up (x86_64 builds under wine64, interleaved rounds in one prefix)\n")
print("Process start (`CreateProcess`) to the first visible top-level window of the process, and "
      "to the first page answering input: a visible window of the page's class answering "
      "`SendMessageTimeout(WM_NULL)` (the setup's wizard `TMainForm` with its language page; the "
      "peer's language dialog `#32770`). Median (min – max) of the rounds; peak memory of the "
      "process at that moment.\n")
print("| program | rounds | first visible window | interactive first page | ratio to NSIS | "
      "peak working set | peak private bytes |")
print("|---|---|---|---|---|---|---|")
start = {}
for label in ("floor", "setup", "setup_192dpi", "setup_off") + tuple(f"nsis_{m}" for m in MODES):
    start[label] = series(f"{label}_ms")
nsis_best = None
nsis_meds = {m: median(start[f"nsis_{m}"]) for m in MODES if start[f"nsis_{m}"]}
if nsis_meds:
    best_mode = min(nsis_meds, key=nsis_meds.get)
    nsis_best = nsis_meds[best_mode]


def start_row(label, name, offset=0):
    ms = [x - offset for x in start[label]]
    first = [x for x in series(f"{label}_first") if x >= 0]
    if not ms:
        return
    ws, pf = series(f"{label}_ws"), series(f"{label}_pf")
    print(f"| {name} | {len(ms)} | {spread(first) if not offset else ''} | {spread(ms)} | "
          f"{ratio(median(ms), nsis_best)} | {mib(median(ws)) if not offset else ''} | "
          f"{mib(median(pf)) if not offset else ''} |")


start_row("floor", "floor: one-window Win32 program")
start_row("setup", "**Setup.exe**")
start_row("setup", "Setup.exe less the 100 ms pause it must make before its page answers", 100)
start_row("setup_192dpi", "Setup.exe on a display at 192 DPI (200 %), the same rounds")
start_row("setup_off", "Setup.exe without its checks (payloads and seal), the same rounds")
for m in MODES:
    start_row(f"nsis_{m}", f"NSIS peer, {MODE_NAMES[m]}")
setup_start = median(start["setup"])
start_ok = None if setup_start is None or nsis_best is None else setup_start - 100 <= nsis_best
if nsis_best is not None:
    print(f"\nRatios are to the quickest NSIS build ({MODE_NAMES[best_mode]}). Goal: the setup "
          f"without its 100 ms pause ≤ NSIS: **{goal(start_ok)}**.")
if start["setup_192dpi"]:
    print(f"\nWhat the wizard's layout at 192 DPI costs the first page (each round's setup at "
          f"192 DPI less the same round's at 96, median (min – max)): "
          f"**{cost_text(paired_cost(start['setup_192dpi'], start['setup']))}**.")
if start["setup_off"]:
    print(f"\nWhat the checks of the payloads and the seal cost the first page (each round's "
          f"setup less the same round's setup without them, median (min – max)): "
          f"**{cost_text(paired_cost(start['setup'], start['setup_off']))}**.")

# ---- where the start-up time goes ----
MILESTONES = (
    ("image", "the program's image loaded (Wine's process start before it is not in the trace)"),
    ("user32", "user32 loaded"),
    ("display_driver", "the display driver (winex11.drv) loaded: the first window-system call"),
    ("themes", "uxtheme loaded (the first window class registered)"),
    ("language_plugin", "NSIS: the LangDLL plug-in extracted and loaded"),
    ("language_dialog", "NSIS: the language dialog called (`DialogBoxParamW`)"),
    ("first_window_created", "first window created"),
    ("top_window_shown", "setup: a top-level window shown (background, then wizard)"),
    ("picture_decoder", "setup: WIC created for the background picture"),
    ("crypto_provider", "setup: CryptoAPI provider asked for (device-ID codes)"),
    ("crypto_provider_ready", "setup: CryptoAPI provider ready"),
    ("pause_100ms", "setup: the 100 ms pause at the end of FormShow begins"),
    ("pause_end", "setup: the pause ends (the page answers right after)"),
)
if num("setup_trace_image") is not None or num("nsis_lzma_trace_image") is not None:
    print("\n### Where the start-up time goes (one traced start each)\n")
    print("Wine trace with time stamps (`+timestamp,+pid,+loaddll` and a relay of the window, COM, "
          "CryptoAPI and Sleep calls): ms after the program's image was loaded. The trace slows "
          "every traced call, so the milestones are for orientation; the traced run's own figures "
          "are in the last rows.\n")
    print("| milestone | Setup.exe | NSIS peer, solid lzma |")
    print("|---|---|---|")
    for key, name in MILESTONES:
        a, b = num(f"setup_trace_{key}"), num(f"nsis_lzma_trace_{key}")
        if a is None and b is None:
            continue
        print(f"| {name} | {'' if a is None else f'{a:.0f}'} | {'' if b is None else f'{b:.0f}'} |")
    for key, name in (("run_first_ms", "traced run: process start to first visible window"),
                      ("run_ms", "traced run: process start to the first page answering")):
        a, b = num(f"setup_trace_{key}"), num(f"nsis_lzma_trace_{key}")
        print(f"| {name} | {'n/a' if a is None else f'{a:.0f}'} | {'n/a' if b is None else f'{b:.0f}'} |")

# ---- install ----
print("\n## 3. Install work (full install, Windows 10 reported, every option, a fresh copy of "
      "the clean prefix for each install)\n")
print("Setup: Wine's relay trace of `Sleep` in the setup process; the install worker's span runs "
      "from its first `Sleep` (the 100 ms before STEP1) to the end of the 500 ms pause before "
      "its end message; its waits are those Sleeps (100 ms, 1 s at STEP9, 500 ms, and each "
      "300 ms service poll that did wait). NSIS: the peer's install section times itself "
      "(`QueryPerformanceCounter` at its start and end) and its 300 ms service polls. Work = "
      "span − waits. Median (min – max) over the rounds.\n")
print("| installer | rounds | result | driver wall | span | waits | **install work** | "
      "ratio to NSIS, compression off |")
print("|---|---|---|---|---|---|---|---|")


def install_series(label, rounds_key):
    spans = series(rounds_key, "_span_ms")
    waits = series(rounds_key, "_worker_waits_ms")
    walls = series(rounds_key, "_wall_ms")
    results = [v.get(f"{rounds_key}_{i}_result", "?") for i in range(1, len(spans) + 1)]
    works = [s - w for s, w in zip(spans, waits)]
    return {"spans": spans, "waits": waits, "walls": walls, "works": works, "results": results}


installs = {"setup": install_series("setup", "small"),
            "setup_off": install_series("setup_off", "small_off")}
for m in MODES:
    installs[f"nsis_{m}"] = install_series(f"nsis_{m}", f"nsis_{m}_small")
nsis_off_work = median(installs["nsis_off"]["works"])
for label, name in [("setup", "**Setup.exe**"),
                    ("setup_off", "Setup.exe without its checks (payloads and seal)")] + [
                        (f"nsis_{m}", f"NSIS peer, {MODE_NAMES[m]}") for m in MODES]:
    s = installs[label]
    if not s["spans"]:
        continue
    ok = "ok" if all(r == "ok" for r in s["results"]) else ", ".join(s["results"])
    print(f"| {name} | {len(s['spans'])} | {ok} | {spread(s['walls'])} | {spread(s['spans'])} | "
          f"{spread(s['waits'])} | **{spread(s['works'])}** | "
          f"{ratio(median(s['works']), nsis_off_work)} |")
setup_work = median(installs["setup"]["works"])
work_ok = None if setup_work is None or nsis_off_work is None else setup_work <= nsis_off_work
print(f"\nGoal: the setup's install work ≤ the peer's (compression off, the same work): "
      f"**{goal(work_ok)}**.")
if installs["setup_off"]["works"]:
    print(f"\nWhat checking each payload before it is written costs the install work (each "
          f"round's setup less the same round's setup without the checks, median (min – max)): "
          f"**{cost_text(paired_cost(installs['setup']['works'], installs['setup_off']['works']))}**.")

print("\n### Copy throughput\n")
print("A bulk tree of incompressible files in the skin folder: the setup copies it from the "
      "distribution (STEP5), the peer (compression off) extracts it from its own file (`File /r`). "
      "Extra work = the install work with the tree less the median without it. Floors: the host's "
      "`cp -r` of the same tree on the same file system, and Wine's `xcopy /E` (`CopyFileW` per "
      "file; the start of an empty Wine program taken off).\n")
print("| tree | Setup extra work | Setup MiB/s | NSIS extra work | NSIS MiB/s | "
      "**throughput Setup / NSIS** | `cp -r` | Wine `xcopy` |")
print("|---|---|---|---|---|---|---|---|")
copy_ok = []
for label in ("x1", "x10"):
    size_bytes = num(f"{label}_bytes")
    files = num(f"{label}_files")
    s_work = sub(sub(num(f"{label}_span_ms"), num(f"{label}_worker_waits_ms")), setup_work)
    n_work = sub(sub(num(f"nsis_{label}_span_ms"), num(f"nsis_{label}_worker_waits_ms")),
                 nsis_off_work)
    if size_bytes is None:
        continue
    mb = size_bytes / 1048576

    def tput(ms):
        return None if ms is None or ms <= 0 else mb / ms * 1000

    s_t, n_t = tput(s_work), tput(n_work)
    cp = num(f"{label}_cp_ms")
    xc, ws = num(f"{label}_xcopy_ms"), num(f"{label}_winestart_ms")
    xc_ms = None if xc is None or ws is None or num(f"{label}_xcopy_files") != files else max(xc - ws, 1)
    print(f"| {files:.0f} files, {mib(size_bytes)} | "
          f"{'n/a' if s_work is None else f'{s_work:.0f} ms'} | "
          f"{'n/a' if s_t is None else f'{s_t:.0f}'} | "
          f"{'n/a' if n_work is None else f'{n_work:.0f} ms'} | "
          f"{'n/a' if n_t is None else f'{n_t:.0f}'} | **{ratio(s_t, n_t)}** | "
          f"{'n/a' if cp is None else f'{cp:.0f} ms ({tput(cp):.0f} MiB/s)'} | "
          f"{'n/a' if xc_ms is None else f'{xc_ms:.0f} ms ({tput(xc_ms):.0f} MiB/s)'} |")
    if s_t is not None and n_t is not None:
        copy_ok.append(s_t >= n_t)
    if num(f"nsis_{label}_files") is not None and num(f"nsis_{label}_files") != files:
        print(f"\n(The peer placed {num(f'nsis_{label}_files'):.0f} of the {files:.0f} files.)\n")
print(f"\nGoal: the setup's copy throughput ≥ the peer's on both trees: "
      f"**{goal(all(copy_ok) if len(copy_ok) == 2 else None)}**.")

# ---- memory ----
print("\n## 4. Peak memory (`GetProcessMemoryInfo`: PeakWorkingSetSize, PeakPagefileUsage = "
      "peak private bytes)\n")
print("| moment | Setup.exe | NSIS peer, solid lzma | NSIS peer, zlib | NSIS peer, compression off "
      "| ratio Setup / smallest NSIS | goal ≤ 1.10 |")
print("|---|---|---|---|---|---|---|")
mem_ok = []


def memory_row(name, setup_value, nsis_values):
    known = [x for x in nsis_values if x is not None]
    top = min(known) if known else None
    ok = None if setup_value is None or top is None else setup_value <= MEMORY_MARGIN * top
    if ok is not None:
        mem_ok.append(ok)
    print(f"| {name} | {mib(setup_value)} | " + " | ".join(mib(x) for x in nsis_values) +
          f" | {ratio(setup_value, top)} | {goal(ok)} |")


for key, what in (("ws", "working set"), ("pf", "private bytes")):
    memory_row(f"first page up, {what} (median of the rounds)", median(series(f"setup_{key}")),
               [median(series(f"nsis_{m}_{key}")) for m in MODES])
for key, what in (("ws", "working set"), ("pf", "private bytes")):
    memory_row(f"whole install, sample distribution, {what} (largest of the rounds)",
               max(series("small", f"_{key}"), default=None),
               [max(series(f"nsis_{m}_small", f"_{key}"), default=None) for m in MODES])
for label in ("x1", "x10"):
    if num(f"{label}_files") is None:
        continue
    for key, what in (("ws", "working set"), ("pf", "private bytes")):
        memory_row(f"whole install, + {num(label + '_files'):.0f} files / "
                   f"{mib(num(label + '_bytes'))}, {what}", num(f"{label}_{key}"),
                   [None, None, num(f"nsis_{label}_{key}")])
floor_ws = median(series("floor_ws"))
print(f"\nThe floor program with its window shown: {mib(floor_ws)} working set, "
      f"{mib(median(series('floor_pf')))} private. Under Wine these are Wine's accounting of the "
      f"process, comparable between runs here, not with Windows. Goal (≤ NSIS + 10 % at every "
      f"moment): **{goal(all(mem_ok) if mem_ok else None)}**.")
print(f"\nWhole bench run: {v.get('elapsed_s', '?')} s.")
