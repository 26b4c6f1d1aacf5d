"""The driver of update_sessions.sh: starts every process of one side at once,
reaps each with wait4 for its peak resident size and CPU time, and checks what
each session left on disk. Prints "<sessions that got every file right>
<seconds> <peak KiB per session> <CPU seconds of all>".
Usage: drive.py ours|curl|idle WORK FERLOW SESSIONS_LUA BASE SESSIONS PROCESSES BUNDLES PARALLEL"""
import os
import shutil
import subprocess
import sys
import time

side, work, ferlow, script, base = sys.argv[1:6]
sessions, processes, bundles = int(sys.argv[6]), int(sys.argv[7]), int(sys.argv[8])
parallel = sys.argv[9]
processes = sessions if side == "curl" else min(processes, sessions)
runs = os.path.join(work, "runs")
shutil.rmtree(runs, ignore_errors=True)
dirs = [os.path.join(runs, str(n)) for n in range(processes)]
for d in dirs:
    os.makedirs(d)
share = [sessions // processes + (1 if n < sessions % processes else 0) for n in range(processes)]
firsts = [sum(share[:n]) for n in range(processes)]


def command(n):
    if side == "ours":
        return [ferlow, "lua", "--data-dir", dirs[n], script, base, parallel, str(firsts[n]), str(share[n])]
    if side == "idle":
        return [ferlow, "lua", "--data-dir", dirs[n], os.path.join(work, "idle.lua")]
    return ["curl", "-sf", "--no-progress-meter", "--max-time", "120", "--parallel", "--parallel-max", parallel,
            "-K", os.path.join(work, "curl%d.conf" % n)]


procs = {}
t0 = time.monotonic()
for n in range(processes):
    p = subprocess.Popen(command(n), cwd=dirs[n], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    procs[p.pid] = (n, p)
deadline = t0 + 180
peak, cpu, status = 0, 0.0, {}
while procs:
    if time.monotonic() > deadline:  # a stuck run: end only what this driver started
        for _, p in procs.values():
            p.kill()
    pid, code, usage = os.wait4(-1, os.WNOHANG)
    if pid == 0:
        time.sleep(0.001)
    elif pid in procs:
        n, p = procs.pop(pid)
        peak += usage.ru_maxrss
        cpu += usage.ru_utime + usage.ru_stime
        status[n] = (code, p.stdout.read().decode())
elapsed = time.monotonic() - t0


def whole(folder):
    names = [os.path.join(folder, "b%d.bundle" % i) for i in range(bundles)]
    return all(os.path.isfile(n) and os.path.getsize(n) == 100 * 1024 for n in names)


ok = 0
for n in range(processes):
    code, out = status[n]
    if code != 0:
        continue
    if side == "idle":
        ok += share[n]
    elif side == "curl":
        ok += whole(dirs[n])
    else:
        for line in out.splitlines():
            k, count, result = (line.split("\t") + ["", "", ""])[:3]
            ok += count == str(bundles) and result == "true" and whole(os.path.join(dirs[n], "bundles", "s" + k))
shutil.rmtree(runs, ignore_errors=True)
print("%d %.6f %.1f %.3f" % (ok, elapsed, peak / (processes if side == "idle" else sessions), cpu))
