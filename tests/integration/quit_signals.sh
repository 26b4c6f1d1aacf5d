#!/usr/bin/env bash
# SIGTERM and SIGINT at random moments of `ferlow run` of the sample game:
# the first millisecond after the process's own code starts, while it reads
# its package (app.json is a named pipe the test fills only after the
# signal), the first frames, the quit and the teardown. Every run must end
# through the clean quit with status 0. The moment the program's code starts
# is when its handlers show in /proc/PID/status (SigCgt): before that the
# dynamic loader is still mapping libraries, where no program can catch a
# signal. Five runs at a time, each bounded; a few seconds in all.
# $1 = ferlow, $2 = source dir, $3 = build dir (the sample is packed into $3/sample).
set -euo pipefail
ferlow=$1 build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$ferlow" "$build/sample" "$work" <<'PY'
import concurrent.futures, errno, os, random, signal, subprocess, sys, time

ferlow, sample, work = sys.argv[1:4]
sample = os.path.abspath(sample)
TERM_BIT = 1 << (signal.SIGTERM - 1)

def handlers_installed(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & TERM_BIT != 0
    except FileNotFoundError:
        pass
    return False

# The sample with app.json as a named pipe: the run blocks reading it.
def piped_package(i):
    pkg = f"{work}/pkg{i}"
    os.mkdir(pkg)
    for name in os.listdir(sample):
        if name != "app.json":
            os.symlink(os.path.join(sample, name), os.path.join(pkg, name))
    os.mkfifo(os.path.join(pkg, "app.json"))
    return pkg

def fill_pipe(pkg, p):
    # The run may not have opened the pipe yet (a slow start under a
    # sanitiser): wait for its reader, 10 s at most, unless the run ended.
    deadline = time.monotonic() + 10
    while True:
        try:
            fd = os.open(os.path.join(pkg, "app.json"), os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
            if p.poll() is not None or time.monotonic() > deadline:
                return
            time.sleep(0.001)
    with open(os.path.join(sample, "app.json"), "rb") as f:
        os.write(fd, f.read())
    os.close(fd)

def one(i, delay, sig, piped):
    pkg = piped_package(i) if piped else sample
    p = subprocess.Popen([ferlow, "run", pkg, "--fps", "60", "--data-dir", f"{work}/data{i}"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 2
    while not handlers_installed(p.pid) and p.poll() is None and time.monotonic() < deadline:
        pass
    start = time.monotonic()
    while time.monotonic() - start < delay:
        pass
    if p.poll() is None:
        p.send_signal(sig)
    if piped:
        time.sleep(0.01)  # the signal lands while the package is being read
        fill_pipe(pkg, p)
    try:
        _, err = p.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        return i, delay, sig, "hung", ""
    return i, delay, sig, p.returncode, err.decode(errors="replace")

rng = random.Random(20261225)
# Ten at once (five of them while the package is read), ten in the first
# millisecond, thirty anywhere up to the end of the run (the sample quits by
# itself after five frames, about 85 ms).
delays = [0.0] * 10 + [rng.uniform(0, 0.001) for _ in range(10)] + [rng.uniform(0, 0.12) for _ in range(30)]
jobs = [(i, d, signal.SIGTERM if i % 2 else signal.SIGINT, i < 5) for i, d in enumerate(delays)]
failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=5) as pool:
    for i, delay, sig, code, err in pool.map(lambda j: one(*j), jobs):
        if code != 0:
            failed += 1
            print(f"run {i}: {signal.Signals(sig).name} after {delay * 1000:.2f} ms ended with {code}\n{err}",
                  file=sys.stderr)
print(f"{len(jobs) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
PY
