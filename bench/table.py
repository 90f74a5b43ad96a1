#!/usr/bin/env python3
"""Turns the key=value figures of bench/run.sh into the Markdown table of ratios."""
import statistics
import sys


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


def series(prefix):
    out = []
    i = 1
    while num(f"{prefix}_{i}") is not None:
        out.append(num(f"{prefix}_{i}"))
        i += 1
    return out


def kib(n):
    return "n/a" if n is None else f"{n / 1024:,.1f} KiB"


def mib(n):
    return "n/a" if n is None else f"{n / 1048576:,.1f} MiB"


def ratio(a, b):
    return "n/a" if a is None or not b else f"{a / b:.2f}"


def goal(ok):
    return "met" if ok else "missed"


rows = []
print(f"# Setup.exe benchmarks ({v.get('date', '?')}, {v.get('nsis_version', 'NSIS ?')}, "
      f"wine64 under Xvfb)\n")

# ---- size ----
print("## 1. Stub size (i686 product build)\n")
exe = num("size_i686_exe")
payload = num("size_i686_payload")
stub = exe - payload if exe is not None and payload is not None else None
if stub is None:
    print("Not measured in this run.")
else:
    print("| what | bytes | ratio | goal |")
    print("|---|---|---|---|")
    stripped_stub = num("size_i686_stripped") - payload
    nsis = {m: num(f"size_nsis_{m}") for m in ("lzma", "zlib", "off")}
    print(f"| Setup.exe (i686) | {exe:,.0f} ({kib(exe)}) | | |")
    print(f"| embedded payload files (SETUP_PAYLOAD_*) | {payload:,.0f} ({kib(payload)}) | | |")
    print(f"| **Setup stub** = exe − payloads | {stub:,.0f} ({kib(stub)}) | 1.00 | |")
    print(f"| Setup stub if the exe were stripped (`strip` of a copy, for comparison) | "
          f"{stripped_stub:,.0f} ({kib(stripped_stub)}) | {ratio(stripped_stub, stub)} | |")
    for mode, label in (("lzma", "`SetCompressor /SOLID lzma`"), ("zlib", "`SetCompressor zlib`"),
                        ("off", "`SetCompress off`")):
        print(f"| NSIS empty-section installer, {label} | {nsis[mode]:,.0f} ({kib(nsis[mode])}) | "
              f"Setup stub / this = **{ratio(stub, nsis[mode])}** | "
              f"≤ 1.00: {goal(stub <= nsis[mode])} |")
    x_exe, x_payload = num("size_x86_64_exe"), num("size_x86_64_payload")
    print(f"| (x86_64 build) Setup stub | {x_exe - x_payload:,.0f} ({kib(x_exe - x_payload)}) | | |")
    print(f"| (floor) one-window Win32 program, i686, stripped | {num('size_floor_i686'):,.0f} | | |")

# ---- start-up ----
print("\n## 2. Time to an interactive wizard (x86_64 build under wine64)\n")
print("Process start (CreateProcess) to a visible top-level window of the class answering "
      "`SendMessageTimeout(WM_NULL)`.\n")
print("| program | runs | median | min – max | ratio to floor | goal |")
print("|---|---|---|---|---|---|")
floor_ms, setup_ms = series("floor_ms"), series("setup_ms")
fm = statistics.median(floor_ms) if floor_ms else None
sm = statistics.median(setup_ms) if setup_ms else None
if floor_ms:
    print(f"| floor: one-window Win32 program (`BenchFloorWindow`) | {len(floor_ms)} | {fm:.0f} ms | "
          f"{min(floor_ms):.0f} – {max(floor_ms):.0f} ms | 1.00 | |")
if setup_ms:
    print(f"| Setup.exe, wizard `TMainForm` | {len(setup_ms)} | {sm:.0f} ms | "
          f"{min(setup_ms):.0f} – {max(setup_ms):.0f} ms | **{ratio(sm, fm)}** | "
          f"≤ 1.10: {goal(fm and sm <= 1.10 * fm)} |")
    # The wizard's FormShow ends with a pause of 100 ms that the setup must make.
    print(f"| Setup.exe less the 100 ms pause it must make at the end of FormShow | "
          f"{len(setup_ms)} | {sm - 100:.0f} ms | | {ratio(sm - 100, fm)} | |")
print("| NSIS installer | – | not measurable here | | | NSIS builds only 32-bit (x86) "
      "installers; this kernel cannot run 32-bit Linux processes, so Wine's 32-bit half "
      "(needed for any 32-bit .exe, also under WOW64) cannot run |")

# ---- install ----
print("\n## 3. Install work (x86_64 build, e2e driver, full install on Windows 10, fresh prefix copy)\n")
print("| run | result | driver wall (start to end, 3 pages) | install worker span (Next to end message) | "
      "waits made by the worker | **install work** = span − waits | all Sleeps of Setup (calls) |")
print("|---|---|---|---|---|---|---|")
work = {}
for label in ("small", "x1", "x10"):
    wall, span, waits = num(f"{label}_wall_ms"), num(f"{label}_span_ms"), num(f"{label}_worker_waits_ms")
    if wall is None or span is None:
        continue
    work[label] = span - waits
    name = {"small": "sample distribution",
            "x1": f"+ Skin\\bulk: {num('x1_files'):.0f} files, {mib(num('x1_bytes'))}",
            "x10": f"+ Skin\\bulk: {num('x10_files'):.0f} files, {mib(num('x10_bytes'))}"}[label]
    print(f"| {name} | {v.get(label + '_result')} | {wall:.0f} ms | {span:.0f} ms | {waits:.0f} ms | "
          f"**{work[label]:.0f} ms** | {num(label + '_sleep_ms'):.0f} ms ({num(label + '_sleep_calls'):.0f}) |")
print("\nTimes come from Wine's relay trace of `Sleep` (with time stamps) in the setup process: the "
      "install worker is the thread that makes the 500 ms pause before its end message; its span "
      "runs from its first `Sleep` (the 100 ms before the first step) to the end of that pause. "
      "Its waits are the fixed 100 ms + 1 s + 500 ms and each service poll that did wait (300 ms "
      "each). The driver wall time adds the driver's own pacing of the pages; the last column "
      "also counts the 100 ms at the end of FormShow (UI thread).\n")
print("Copy of the data steps: the extra install work of a bulk tree of incompressible files in "
      "the skin folder (copied by STEP5) over the sample distribution, against the host's `cp -r` "
      "of the same tree on the same file system (the floor; page cache warm for both), and against "
      "Wine's own `xcopy /E` of the tree (the floor for `CopyFileW` under Wine; the start of an "
      "empty Wine program is taken off).\n")
print("| tree | extra install work | Setup throughput | `cp -r` (floor) | cp throughput | "
      "ratio Setup / cp | Wine `xcopy` (CopyFileW floor) | ratio Setup / xcopy |")
print("|---|---|---|---|---|---|---|---|")
def xcopy_ms(label):
    x, start = num(f"{label}_xcopy_ms"), num(f"{label}_winestart_ms")
    if x is None or start is None or num(f"{label}_xcopy_files") != num(f"{label}_files"):
        return None
    return max(x - start, 1)


def xcopy_text(label):
    ms = xcopy_ms(label)
    if ms is None:
        return "n/a"
    return f"{ms:.0f} ms ({num(label + '_bytes') / 1048576 / ms * 1000:.0f} MiB/s)"


for label in ("x1", "x10"):
    if label not in work or "small" not in work:
        continue
    extra = work[label] - work["small"]
    size = num(f"{label}_bytes")
    cp = num(f"{label}_cp_ms")
    tput = f"{size / 1048576 / (extra / 1000):.0f} MiB/s" if extra > 20 else "within noise"
    print(f"| {label}: {num(label + '_files'):.0f} files, {mib(size)} | {extra:.0f} ms | {tput} | "
          f"{cp:.0f} ms | {size / 1048576 / max(cp, 1) * 1000:.0f} MiB/s | "
          f"**{ratio(extra, cp) if extra > 20 else 'n/a'}** | {xcopy_text(label)} | "
          f"{ratio(extra, xcopy_ms(label)) if extra > 20 else 'n/a'} |")
if "x1" in work and "x10" in work:
    d = (num("x10_bytes") - num("x1_bytes")) / 1048576
    slope = (work["x10"] - work["x1"]) / d
    cp_slope = (num("x10_cp_ms") - num("x1_cp_ms")) / d
    print(f"\nSlope x1 → x10: Setup {slope:.1f} ms/MiB, `cp -r` {cp_slope:.1f} ms/MiB "
          f"(ratio {ratio(slope, cp_slope)}).")
print("\nNSIS: not measurable here (its installers are 32-bit only, see above).")

# ---- memory ----
print("\n## 4. Peak memory (x86_64 build; GetProcessMemoryInfo)\n")
print("| process | PeakWorkingSetSize | PeakPagefileUsage |")
print("|---|---|---|")
for label, name in (("floor", "floor program, window shown"), ("setup", "Setup.exe, wizard shown")):
    ws, pf = series(f"{label}_ws"), series(f"{label}_pf")
    if ws:
        print(f"| {name} (median of {len(ws)}) | {mib(statistics.median(ws))} | "
              f"{mib(statistics.median(pf))} |")
for label in ("small", "x1", "x10"):
    if num(f"{label}_ws") is not None:
        print(f"| Setup.exe, full install, {label} | {mib(num(label + '_ws'))} | "
              f"{mib(num(label + '_pf'))} |")
print("\nUnder Wine these are Wine's own accounting of the process (its view of the Unix "
      "process's memory), comparable between runs here, not with Windows.")
print(f"\nWhole bench run: {v.get('elapsed_s', '?')} s.")
