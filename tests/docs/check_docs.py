#!/usr/bin/env python3
"""Runs every fenced code block of README.md and docs/*.md.

The info string of a fence says what a block is and how it runs (the words
are listed in docs/writing-docs.md): ```lua blocks run through `ferlow lua`,
JSON and XML examples through the command that reads their format, ```sh
blocks in a scratch copy of the repository. ```text blocks are not code. A block marked
`norun` is skipped, and the number of such blocks per file must match the
table in docs/writing-docs.md.

Every failure is one line: file:line of the fence, the kind of block, why.

usage: check_docs.py FERLOW SAMPLE_PACKAGE [--compile-commands JSON] [--root DIR]
       (DIR: the repository, by default this one; JSON: the build's compile_commands.json)
       check_docs.py FERLOW SAMPLE_PACKAGE --self-test
"""
import argparse
import concurrent.futures
import glob
import http.server
import json
import os
import re
import shlex
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 30  # seconds per block; every block here finishes in well under one

LANGUAGES = {
    "lua": {"scaffold", "server", "scene"},
    "json": {"scene", "object", "component", "app", "content", "manifest"},
    "xml": {"localization"},
    "cpp": {"scaffold"},
    "java": {"scaffold"},
    "sh": set(),
    "text": set(),
}
for words in LANGUAGES.values():
    words.add("norun")


# After a Lua block: an error or exception logged while it ran (a callback
# that raised, a failed load reported through the log) fails it too.
LUA_EPILOGUE = """
host.frames(1)
for _, m in ipairs(host.logs()) do
    if m.type == 0 or m.type == 4 then error("logged while the block ran: " .. m.message, 0) end
end
"""


class Block:
    def __init__(self, path, line, language, words, text):
        self.path, self.line, self.language, self.text = path, line, language, text
        self.words = words  # info-string words after the language: {"norun": "", "scaffold": "tween"}
        self.scene_source = None  # for a Lua block marked scene: the page's JSON block above it
        self.page_objects = {}  # id -> object of the page's ```json object blocks

    def where(self):
        return f"{self.path}:{self.line}"


def extract(root, rel):
    """The fenced blocks of one Markdown file, with the line of their opening fence."""
    blocks = []
    lines = open(os.path.join(root, rel), encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^\s*(```+|~~~+)\s*(.*)$", lines[i])
        if m:
            fence, info = m.group(1), m.group(2).split()
            end = i + 1
            while end < len(lines) and not lines[end].strip().startswith(fence):
                end += 1
            words = {}
            for w in info[1:]:
                key, _, value = w.partition("=")
                words[key] = value
            blocks.append(Block(rel, i + 1, info[0] if info else "", words, "\n".join(lines[i + 1:end]) + "\n"))
            i = end
        i += 1
    return blocks


def doc_files(root):
    files = ["README.md"] if os.path.exists(os.path.join(root, "README.md")) else []
    return files + sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))


def allowed_norun(root):
    """file -> count, from the table under "## Blocks that do not run" in docs/writing-docs.md."""
    page = os.path.join(root, "docs", "writing-docs.md")
    table, inside = {}, False
    if os.path.exists(page):
        for line in open(page, encoding="utf-8"):
            if line.startswith("## "):
                inside = line.strip() == "## Blocks that do not run"
            m = re.match(r"^\|\s*`([^`]+)`\s*\|\s*(\d+)\s*\|", line) if inside else None
            if m:
                table[m.group(1)] = int(m.group(2))
    return table


class Servers:
    """Loopback peers for blocks that talk to the network: an HTTP server over
    a folder and a TCP server that reads and drops what it receives."""

    def __init__(self, folder):
        handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=folder, **k)
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)

        class Sink(socketserver.BaseRequestHandler):
            def handle(self):
                self.request.settimeout(5)
                try:
                    while self.request.recv(4096):
                        pass
                except OSError:
                    pass

        self.tcp = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Sink)
        self.tcp.daemon_threads = True
        for s in (self.http, self.tcp):
            threading.Thread(target=s.serve_forever, daemon=True).start()

    def close(self):
        for s in (self.http, self.tcp):
            s.shutdown()
            s.server_close()


class Runner:
    def __init__(self, ferlow, sample, root, compile_flags=None):
        self.ferlow, self.sample, self.root = ferlow, sample, root
        self.compile_flags = compile_flags  # (compiler and flags, folder to run in) for C++ blocks

    def run(self, args, cwd, what):
        # The writable data and cache folders of the package go to the
        # block's scratch folder, never the user's.
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(cwd, "data-home"), XDG_CACHE_HOME=os.path.join(cwd, "cache-home"))
        try:
            p = subprocess.run([self.ferlow] + args, cwd=cwd, capture_output=True, text=True, timeout=TIMEOUT, env=env)
        except subprocess.TimeoutExpired:
            return f"{what} did not finish in {TIMEOUT} s"
        if p.returncode != 0:
            return f"{what} exited with {p.returncode}: {message_of(p.stderr or p.stdout).replace(cwd, '<scratch>')}"
        return None

    # A scratch package: the app.json text, its first scene (empty) and the
    # files given.
    def package(self, tmp, app, files):
        pkg = os.path.join(tmp, "pkg")
        scene = json.loads(app).get("firstScene", "Main")
        files = dict(files, **{"app.json": app, f"Scenes/{scene}.json": json.dumps({"name": scene, "objects": []})})
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(pkg, rel)), exist_ok=True)
            with open(os.path.join(pkg, rel), "w") as f:
                f.write(text)
        return pkg

    # A copy of the sample package (its bundles, keys and localizations)
    # whose first scene is `scene`.
    def sample_copy(self, tmp, scene):
        pkg = os.path.join(tempfile.mkdtemp(dir=tmp), "sample")
        shutil.copytree(self.sample, pkg)
        with open(os.path.join(pkg, "Scenes", "Main.json"), "w") as f:
            json.dump(scene, f)
        return pkg

    def run_scene(self, tmp, scene, what, extra=None):
        pkg = self.sample_copy(tmp, scene)
        for rel, text in (extra or {}).items():
            os.makedirs(os.path.dirname(os.path.join(pkg, rel)), exist_ok=True)
            with open(os.path.join(pkg, rel), "w") as f:
                f.write(text)
        return self.run(["run", pkg, "--frames", "2", "--uncapped", "--fail-on-error"], tmp, what)

    # The sample's first scene without its launcher (its ids moved out of
    # the fragment's way), the fragment's objects beside it, and a launcher
    # running `script` unless the fragment holds one.
    def host_scene(self, objects, page_objects, script="return {}"):
        scene = renumbered(json.load(open(os.path.join(self.sample, "Scenes", "Main.json"))), 100000)
        scene["objects"] = [o for o in scene["objects"] if o["name"] != "Launcher"] + objects
        if "Script.Launcher" not in json.dumps(objects):
            scene["objects"].append({"id": 200000, "name": "Launcher", "components": [
                {"type": "Script.Launcher", "fields": {"script": {"kind": 0, "text": script}}}]})
        return with_referenced(scene, page_objects)

    def lua(self, block, tmp):
        words = block.words
        lines = block.text
        # The scaffold is required on the block's first line, so Lua's line
        # numbers are the block's own.
        prefix = ""
        if "scaffold" in words:
            shutil.copy(os.path.join(HERE, "scaffolds", words["scaffold"] + ".lua"), tmp)
            prefix = f'require("{words["scaffold"]}") '
        if "scene" in words:
            # The block is the launcher's script, in a scene holding the
            # page's JSON example above it.
            if not block.scene_source:
                return "marked scene, but no ```json object or scene block comes before it on the page"
            source = json.loads(block.scene_source.text)
            objects = source["objects"] if "objects" in source else [source]
            # A scaffold goes before the block, inline: the launcher's script
            # is one text.
            before = ""
            if "scaffold" in words:
                before = open(os.path.join(HERE, "scaffolds", words["scaffold"] + ".lua")).read()
            scene = self.host_scene(objects, block.page_objects, script=before + lines + "return {}\n")
            err = self.run_scene(tmp, scene, f"ferlow run with the scene of line {block.scene_source.line}")
            shift = block.line - before.count("\n")
            return err and re.sub(r"Launcher\(Launcher\):(\d+)", lambda m: f"{block.path}:{shift + int(m.group(1))}", err)
        servers = None
        if "server" in words:
            served = os.path.join(tmp, "served")
            shutil.copytree(os.path.join(self.sample, "StreamingAssets", "bundles"), os.path.join(served, "game"))
            with open(os.path.join(served, "game", "version.txt"), "w") as f:
                f.write("1.0.1\n")
            servers = Servers(served)
            # example.com names stand for the loopback peers.
            lines = re.sub(r"https?://[a-z.]*example\.com", f"http://127.0.0.1:{servers.http.server_address[1]}", lines)
            lines = re.sub(r'"[a-z.]*example\.com",\s*\d+', f'"127.0.0.1", {servers.tcp.server_address[1]}', lines)
        # The block runs as a function so a module's closing return is allowed.
        with open(os.path.join(tmp, "block.lua"), "w") as f:
            f.write(prefix + "local docs_block = (function() " + lines + "end)()\n" + LUA_EPILOGUE)
        try:
            err = self.run(["lua", "--app", self.sample, "block.lua"], tmp, "ferlow lua")
        finally:
            if servers:
                servers.close()
        # Lua names lines of block.lua; the reader wants the page's.
        return err and re.sub(r"block\.lua:(\d+)", lambda m: f"{block.path}:{block.line + int(m.group(1))}", err)

    def json_block(self, block, tmp):
        try:
            values = [json.loads(block.text)]
        except json.JSONDecodeError as e:
            # Several one-line values (a list of alternatives) are allowed.
            try:
                values = [json.loads(l) for l in block.text.splitlines() if l.strip()]
            except json.JSONDecodeError:
                return f"not JSON: {e.msg} at block line {e.lineno}, column {e.colno}"
        role = next((w for w in block.words if w in LANGUAGES["json"]), None)
        if role is None:
            return "JSON block names no format (scene, object, component, app, content, manifest) and is not marked norun"
        for v in values:
            err = getattr(self, "json_" + role)(v, tmp, block)
            if err:
                return err
        return None

    def json_scene(self, v, tmp, block):
        return self.run_scene(tmp, v, "ferlow run of the scene")

    def json_object(self, v, tmp, block):
        return self.run_scene(tmp, self.host_scene([v], block.page_objects), "ferlow run of a scene holding the object")

    def json_component(self, v, tmp, block):
        scene = self.host_scene([{"id": 100000, "name": "Docs", "components": [v]}], block.page_objects)
        return self.run_scene(tmp, scene, "ferlow run of a scene holding the component")

    def json_app(self, v, tmp, block):
        # A fragment (no productName) stands for the sample's app.json with these settings.
        if "productName" not in v:
            base = json.load(open(os.path.join(self.sample, "app.json")))
            base.setdefault("settings", {}).update(v.get("settings", {}))
            base.update({k: x for k, x in v.items() if k != "settings"})
            v = base
        files = {}
        key = v.get("settings", {}).get("bundleKeyFile")
        if key:  # the key file an app.json names is the reader's; give it one
            files[key] = open(os.path.join(self.sample, "keys.json")).read()
        pkg = self.package(tmp, json.dumps(v), files)
        with open(os.path.join(tmp, "empty.lua"), "w") as f:
            f.write("assert(Engine.Application.productName ~= '')\n")
        return self.run(["lua", "--app", pkg, "empty.lua"], tmp, "ferlow lua --app with the app.json")

    def json_content(self, v, tmp, block):
        root = os.path.join(tmp, "content")
        # One small file for each asset pattern, so every bundle has content.
        for bundle in v.get("bundles", []):
            for pattern in bundle.get("assets", []):
                rel = pattern.replace("**/", "").replace("*", "doc")
                path = os.path.join(root, v.get("root", "."), rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write("return {}\n" if path.endswith(".lua") else "{}\n")
        # Sprite globs of an atlas get real PNGs, one per sprite the settings name.
        for bundle in v.get("bundles", []):
            for atlas in bundle.get("atlases", []):
                names = list(atlas.get("settings", {})) or ["doc"]
                for pattern in atlas.get("sprites", []):
                    for name in names:
                        path = os.path.join(root, v.get("root", "."), pattern.replace("**/", "").replace("*", name))
                        os.makedirs(os.path.dirname(path), exist_ok=True)
                        with open(path, "wb") as f:
                            f.write(tiny_png(24, 24))
        desc = os.path.join(root, "content.json")
        with open(desc, "w") as f:
            json.dump(v, f)
        keys = os.path.join(self.sample, "keys.json")
        return self.run(["pack", desc, "-o", os.path.join(tmp, "out"), "--keys", keys], tmp, "ferlow pack")

    def json_manifest(self, v, tmp, block):
        with open(os.path.join(tmp, "read.lua"), "w") as f:
            f.write("local m = Framework.BundleManifest.Parse(" + lua_long_string(json.dumps(v)) + ")\n"
                    "assert(#m:GetAll() > 0, 'the manifest lists no bundle')\n")
        return self.run(["lua", "read.lua"], tmp, "ferlow lua reading the manifest")

    def xml(self, block, tmp):
        if "localization" not in block.words:
            return "XML block names no format (localization) and is not marked norun"
        # The document is the package's only default one, so its keys meet no
        # others; the launcher starts no game that would look its own keys up.
        doc = {"Resources/LuaLocalizations/default/strings.xml": block.text}
        return self.run_scene(tmp, self.host_scene([], {}), "ferlow run loading the localization document", doc)

    def cpp(self, block, tmp):
        """Compiles the block (syntax and types, no code) with the project's
        flags, inside tests/docs/scaffolds/NAME.cpp at its "// BLOCK" line
        when the block names a scaffold, else as a file of its own."""
        if not self.compile_flags:
            return "no compile commands given (--compile-commands), so C++ blocks cannot be compiled"
        # #line makes the compiler name the page's lines.
        text = f'#line {block.line + 1} "{block.path}"\n' + block.text
        if "scaffold" in block.words:
            scaffold = open(os.path.join(HERE, "scaffolds", block.words["scaffold"] + ".cpp")).read()
            head, marker, tail = scaffold.partition("// BLOCK\n")
            if not marker:
                return f"scaffold {block.words['scaffold']}.cpp has no // BLOCK line"
            text = head + text + f'#line {head.count(chr(10)) + 2} "scaffold"\n' + tail
        source = os.path.join(tmp, "block.cpp")
        with open(source, "w") as f:
            f.write(text)
        flags, directory = self.compile_flags
        p = subprocess.run(flags + ["-fsyntax-only", "-w", source], cwd=directory, capture_output=True,
                           text=True, timeout=TIMEOUT)
        if p.returncode:
            errors = [l for l in p.stderr.splitlines() if ": error: " in l] or p.stderr.strip().splitlines()[-1:]
            return "does not compile: " + " | ".join(errors[:2])
        return None

    def java(self, block, tmp):
        """Compiles the block against the host's Java sources (java/bridge),
        inside tests/docs/scaffolds/NAME.java at its "// BLOCK" line."""
        if "scaffold" not in block.words:
            return "a Java block needs scaffold=NAME (a class around the statements)"
        head, marker, tail = open(os.path.join(HERE, "scaffolds", block.words["scaffold"] + ".java")).read().partition("// BLOCK\n")
        if not marker:
            return f"scaffold {block.words['scaffold']}.java has no // BLOCK line"
        with open(os.path.join(tmp, "DocsBlock.java"), "w") as f:
            f.write(head + block.text + tail)
        try:
            p = subprocess.run(["javac", "-nowarn", "-d", os.path.join(tmp, "classes"), "-sourcepath",
                                os.path.join(self.root, "java", "bridge"), "DocsBlock.java"],
                               cwd=tmp, capture_output=True, text=True, timeout=TIMEOUT)
        except FileNotFoundError:
            return "javac is not installed (openjdk-17-jdk-headless)"
        if p.returncode:
            shift = block.line - head.count("\n")
            errors = [re.sub(r"^DocsBlock\.java:(\d+)", lambda m: f"{block.path}:{shift + int(m.group(1))}", l)
                      for l in p.stderr.splitlines() if ": error: " in l]
            return "does not compile: " + " | ".join(errors[:2] or p.stderr.strip().splitlines()[-1:])
        return None

    def text(self, block, tmp):
        """Not code, so not run: but a block that is valid JSON or Lua is an
        example that should say what it is."""
        try:
            json.loads(block.text)
            return "is JSON: name its format (```json scene, object, ...) so it runs"
        except json.JSONDecodeError:
            pass
        with open(os.path.join(tmp, "probe.lua"), "w") as f:
            f.write("if load(" + lua_long_string(block.text) + ") then error('compiles', 0) end\n")
        if self.run(["lua", "probe.lua"], tmp, "probe"):
            return "is Lua: write ```lua so it runs"
        return None

    def sh_page(self, blocks, tmp):
        """The shell blocks of one page, in order, in one scratch copy of the
        source tree (what git tracks, no build folders): a page's commands
        build on each other, as a reader typing them would. Stops at the
        first that fails; the problems as (block, text)."""
        copy = os.path.join(tmp, "repo")
        listed = subprocess.run(["git", "-C", self.root, "ls-files", "-z"], capture_output=True, text=True)
        if listed.returncode == 0 and listed.stdout:
            for rel in listed.stdout.split("\0"):
                if rel and os.path.isfile(os.path.join(self.root, rel)):
                    os.makedirs(os.path.dirname(os.path.join(copy, rel)), exist_ok=True)
                    shutil.copy2(os.path.join(self.root, rel), os.path.join(copy, rel))
        else:
            shutil.copytree(self.root, copy, ignore=shutil.ignore_patterns("build", ".git"))
        env = dict(os.environ, PATH=os.path.dirname(self.ferlow) + ":" + os.environ["PATH"],
                   XDG_DATA_HOME=os.path.join(tmp, "data-home"), XDG_CACHE_HOME=os.path.join(tmp, "cache-home"))
        for i, block in enumerate(blocks):
            try:
                p = subprocess.run(["bash", "-euo", "pipefail", "-c", block.text], cwd=copy, capture_output=True,
                                   text=True, timeout=TIMEOUT, env=env)
                err = p.returncode and f"exited with {p.returncode}: {message_of(p.stderr).replace(tmp, '<scratch>')}"
            except subprocess.TimeoutExpired:
                err = f"did not finish in {TIMEOUT} s"
            if err:
                later = len(blocks) - i - 1
                return [(block, err + (f" (the page's {later} later shell block(s) did not run)" if later else ""))]
        return []


def tiny_png(w, h):
    """A real w x h opaque grey PNG."""
    import struct, zlib
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\x80\x80\x80\xff" * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def message_of(output):
    """The error lines of a run, without Lua's traceback."""
    lines = output.strip().splitlines()
    if "stack traceback:" in lines:
        lines = lines[:lines.index("stack traceback:")]
    return " | ".join(lines[-3:])


def renumbered(scene, offset):
    """The scene with every object id and reference moved by offset."""
    def walk(v):
        if isinstance(v, dict):
            return {k: (x + offset if k in ("id", "ref") and isinstance(x, int) else walk(x)) for k, x in v.items()}
        if isinstance(v, list):
            return [walk(x) for x in v]
        return v
    return walk(scene)


def with_referenced(scene, page_objects):
    """Adds, for every {"ref": id} the fragment names but does not hold, the
    page's object of that id, else an empty object carrying the component the
    reference asks for."""
    held, wanted = set(), {}

    def walk(v):
        if isinstance(v, dict):
            if "id" in v and "name" in v:
                held.add(v["id"])
            if "ref" in v and isinstance(v["ref"], int):
                wanted.setdefault(v["ref"], set())
                if "component" in v:
                    wanted[v["ref"]].add(v["component"])
            for x in v.values():
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)

    walk(scene)
    for ref in sorted(wanted):
        if ref not in held and ref in page_objects:
            scene["objects"].append(page_objects[ref])
            walk(page_objects[ref])
    for ref, components in sorted(wanted.items()):
        if ref not in held:
            scene["objects"].append({"id": ref, "name": f"Ref{ref}", "components": [{"type": c} for c in sorted(components)]})
    return scene


def lua_long_string(text):
    """text as a Lua long-bracket literal that no "]=*]" inside it closes."""
    level = 0
    while "]" + "=" * level + "]" in text:
        level += 1
    return "[" + "=" * level + "[\n" + text + "]" + "=" * level + "]"


def compile_flags(path):
    """The compile command of a file of the bindings library (it sees every
    layer) without its source and output, from compile_commands.json: the
    same flags, and so the same precompiled header, which halves the time."""
    commands = json.load(open(path))
    entry = next((c for c in commands if "/src/bindings/" in c["file"]), None)
    if entry is None:
        raise SystemExit(f"{path}: no command for a file of src/bindings")
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    flags, i = [], 0
    while i < len(words):
        if words[i] in ("-o", "-c"):
            i += 2
            continue
        flags.append(words[i])
        i += 1
    return flags, entry["directory"]


def run_job(runner, blocks):
    """The problems of one job, as (block, line of text): a block, or all the
    shell blocks of a page."""
    with tempfile.TemporaryDirectory(prefix="ferlow-docs-") as tmp:
        try:
            if blocks[0].language == "sh":
                found = runner.sh_page(blocks, tmp)
            else:
                b = blocks[0]
                found = [(b, (runner.json_block if b.language == "json" else getattr(runner, b.language))(b, tmp))]
        except Exception as e:  # a scaffold that cannot be built is the block's failure too
            found = [(blocks[0], f"{type(e).__name__}: {e}")]
    return [(b, f"{b.where()}: ```{b.language} block: {err}") for b, err in found if err]


def check(root, runner, jobs=4):
    """Every problem, one line each, in the order of the pages."""
    problems = []  # (file order, line, text)
    marked = {}
    jobs_list = []  # (page order, blocks run together)
    shell = {}  # page order -> its shell blocks
    for order, rel in enumerate(doc_files(root)):
        last_json = None
        blocks = extract(root, rel)
        # Objects the page shows in its own ```json object blocks, by id: a
        # fragment's reference to one of them gets that object.
        page_objects = {}
        for b in blocks:
            if b.language == "json" and "object" in b.words:
                try:
                    o = json.loads(b.text)
                    page_objects.setdefault(o.get("id"), o)
                except (json.JSONDecodeError, AttributeError):
                    pass
        for b in blocks:
            b.page_objects = page_objects
            if b.language == "json" and ("object" in b.words or "scene" in b.words):
                last_json = b
            b.scene_source = last_json
            if "norun" in b.words:
                marked[rel] = marked.get(rel, 0) + 1
            elif b.language not in LANGUAGES:
                problems.append((order, b.line, f"{b.where()}: ```{b.language} block: no runner for this language; "
                                 "write ```text for output or layouts, or mark it norun (docs/writing-docs.md)"))
            elif set(b.words) - LANGUAGES[b.language]:
                unknown = sorted(set(b.words) - LANGUAGES[b.language])
                problems.append((order, b.line, f"{b.where()}: ```{b.language} block: unknown info-string word(s) {unknown}"))
            elif b.language == "sh":
                shell.setdefault(order, []).append(b)
            else:
                jobs_list.append((order, [b]))
    jobs_list += sorted(shell.items())
    # Jobs are independent (scratch folders, loopback ports chosen by the
    # system), so a few run at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for (order, _), found in zip(jobs_list, pool.map(lambda job: run_job(runner, job[1]), jobs_list)):
            problems += [(order, b.line, text) for b, text in found]
    problems.sort(key=lambda p: (p[0], p[1]))
    lines = [p[2] for p in problems]
    allowed = allowed_norun(root)
    for rel in sorted(set(marked) | set(allowed)):
        if marked.get(rel, 0) != allowed.get(rel, 0):
            lines.append(f"{rel}: {marked.get(rel, 0)} block(s) marked norun, docs/writing-docs.md allows "
                         f"{allowed.get(rel, 0)}: make them run, or update its table")
    return lines


def self_test(runner):
    """The checker on a fixture folder with one planted fault of each kind."""
    fixture = os.path.join(HERE, "fixture")
    problems = check(fixture, runner)
    expected = [
        ("docs/broken.md:3: ```lua block: ferlow lua exited with 1", "Nope"),
        ("docs/broken.md:7: ```json block: not JSON", "block line 3"),
        ("docs/broken.md:13: ```json block: ferlow run of the scene exited with 2", "unknown component type"),
        ("docs/broken.md:17: ```kotlin block: no runner", ""),
        ("docs/broken.md:21: ```lua block: unknown info-string word(s) ['nrun']", ""),
        ("docs/broken.md:33: ```cpp block: does not compile: docs/broken.md:34:", "undeclared"),
        ("docs/broken.md:37: ```text block: is Lua", ""),
        ("docs/broken.md:41: ```sh block: exited with 2", "(the page's 1 later shell block(s) did not run)"),
        ("docs/broken.md: 2 block(s) marked norun, docs/writing-docs.md allows 1", ""),
    ]
    failures = []
    for start, detail in expected:
        if not any(p.startswith(start) and detail in p for p in problems):
            failures.append(f"expected a problem starting {start!r} mentioning {detail!r}")
    if any(p.startswith("README.md") or p.startswith("docs/good.md") for p in problems):
        failures.append("a block that runs was reported")
    if len(problems) != len(expected):
        failures.append(f"{len(problems)} problems reported, {len(expected)} planted")
    if failures:
        print("\n".join(failures + ["reported:"] + problems))
        return 1
    print("the checker reports each planted fault")
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("ferlow")
    ap.add_argument("sample")
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(HERE)))
    ap.add_argument("--self-test", action="store_true")
    ap.add_argument("--compile-commands", help="the build's compile_commands.json, for C++ blocks")
    a = ap.parse_args()
    root = os.path.join(HERE, "fixture") if a.self_test else a.root
    flags = compile_flags(a.compile_commands) if a.compile_commands else None
    runner = Runner(os.path.abspath(a.ferlow), os.path.abspath(a.sample), os.path.abspath(root), flags)
    if a.self_test:
        return self_test(runner)
    problems = check(a.root, runner)
    print("\n".join(problems) if problems else "every block runs")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
