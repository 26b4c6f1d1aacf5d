"""What the `ferlow dev` integration tests share: saving a file as editors do,
and a `ferlow dev` process whose output lines are awaited, each wait bounded."""
import atexit, os, queue, re, shutil, signal, struct, subprocess, sys, tempfile, threading, time, zlib


def new_game(ferlow):
    """`ferlow new Live` in a fresh folder (removed at exit), unpacked: dev
    builds from the sources. Returns the folder and the game's."""
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, True)
    subprocess.run([ferlow, "new", "Live"], cwd=work, check=True, stdout=subprocess.DEVNULL)
    game = os.path.join(work, "Live")
    shutil.rmtree(os.path.join(game, "StreamingAssets"), ignore_errors=True)
    return work, game


def write(path, text):
    # As editors save: a new file renamed over the old one.
    with open(path + ".tmp", "wb" if isinstance(text, bytes) else "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def edit(path, old, new):
    with open(path) as f:
        text = f.read()
    assert old in text, (path, old)
    write(path, text.replace(old, new))


def png(width, height, rgba):
    """A PNG file's bytes: one colour all over."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def dev_env(scratch):
    # Under AddressSanitizer freed memory waits in a quarantine, which would
    # read as growth; without one the resident size shows what the run keeps.
    asan = ":".join(o for o in (os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0") if o)
    return dict(os.environ, LANG="C", LC_ALL="", LC_MESSAGES="", TMPDIR=scratch, ASAN_OPTIONS=asan)


class Dev:
    """A `ferlow dev` process on GAME/content/content.json."""

    def __init__(self, ferlow, game, env, *args):
        self.p = subprocess.Popen([ferlow, "dev", os.path.join(game, "content/content.json"), *args],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        self.lines, self.seen = queue.Queue(), []
        threading.Thread(target=lambda: [self.lines.put(l.rstrip("\n")) for l in self.p.stdout],
                         daemon=True).start()

    def await_line(self, pattern, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            self.seen.append(line)
            m = re.search(pattern, line)
            if m:
                return m
        self.p.kill()
        sys.exit("no line matching %r; the last lines:\n%s" % (pattern, "\n".join(self.seen[-30:])))

    def stop(self):
        # SIGTERM is the clean quit: status 0, the temporary package removed.
        if self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
        try:
            self.p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.p.kill()
            raise
        assert self.p.returncode == 0, self.p.returncode
