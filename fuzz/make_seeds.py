#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into DIR/<target>/: small valid
inputs of each format and deep ones (past the nesting limits and just below
them), so the fuzzers start where hostile input begins."""
import os
import sys


def ws_frame(first, payload):
    # A server's frame (unmasked), as latin-1 text like the other byte seeds.
    n = len(payload)
    if n < 126:
        head = chr(first) + chr(n)
    elif n < 65536:
        head = chr(first) + chr(126) + chr(n >> 8) + chr(n & 255)
    else:
        head = chr(first) + chr(127) + "".join(chr((n >> s) & 255) for s in range(56, -8, -8))
    return head + payload


def deep_lists(n):
    return "[" * n + "]" * n


def deep_objects(n):
    return '{"children":[' * n + "]}" * n


def deep_groups(n):
    return "<resources>" + '<group name="g">' * n + "</group>" * n + "</resources>"


SEEDS = {
    "object_tree": {
        "scene.json": '{"name": "S", "objects": [{"id": 1, "name": "A", "components": [{"type": "Transform", '
                      '"fields": {"localPosition": {"x": 1}}}, {"type": "RectTransform"}], "children": '
                      '[{"id": 2, "name": "B", "active": false, "components": [{"type": "Text", '
                      '"fields": {"text": "hi"}}]}]}]}',
        "template.prefab": '{"name": "T", "components": [{"type": "Image"}], "children": [{"name": "C"}]}',
        "deep_lists.json": '{"objects": ' + deep_lists(30000) + "}",
        "deep_objects.json": '{"objects": [' + deep_objects(10200) + "]}",
    },
    "app_json": {
        "app.json": '{"productName": "T", "identifier": "com.t", "version": "1", "firstScene": "Main", '
                    '"settings": {"bundleKeyFile": "keys.json", "key": "0123456789abcdef", "iv": "fedcba9876543210"}}',
        "deep.json": '{"productName": ' + deep_lists(1000) + "}",
        "edge.json": '{"settings": ' + deep_lists(254) + "}",
    },
    "localization_xml": {
        "strings.xml": '<resources><string name="a">A</string><int name="i">3</int><float name="f">1.5</float>'
                       '<bool name="b">true</bool><color name="c">#FF8000C0</color><vector2 name="v">1,2</vector2>'
                       '<group name="ui"><string name="t">T</string></group></resources>',
        "deep_groups.xml": deep_groups(2000),
        "deep_elements.xml": "<resources>" + "<a>" * 20000 + "</a>" * 20000 + "</resources>",
    },
    "line_decoder": {
        "lines.txt": "\x80hello\nworld\n\xe4\xbd\xa0\xe5\xa5\xbd\n\xf0\x9f\x98\x80 partial \xe4\xbd",
        "long.txt": "\x40" + "x" * 100000 + "\n" + "\xc3\xa9" * 5000,
    },
    "websocket_frames": {
        # First byte: the size limit (its value x 16 + 1).
        "session.bin": "\xff" + ws_frame(0x81, "hello") + ws_frame(0x01, "fra") + ws_frame(0x89, "ping")
                       + ws_frame(0x80, "gment") + ws_frame(0x82, "\x00\x01" * 200) + ws_frame(0x01, "\xe4\xbd")
                       + ws_frame(0x80, "\xa0") + ws_frame(0x88, "\x0f\xa1bye"),
        "large.bin": "\xff" + ws_frame(0x82, "b" * 70000) + ws_frame(0x81, "after"),
        "faults.bin": "\x02" + ws_frame(0x81, "\xed\xa0\x80") + ws_frame(0xc1, "x"),
    },
    "composite_format": {
        "format.txt": "{0} {1,8} {2,-8:D3} {3:F2} {4} {{literal}} {5:X} {6:P1}",
        "deep.txt": "{" * 10000 + "0" + "}" * 10000,
    },
}


def main(out):
    for target, files in SEEDS.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, text in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                binary = target in ("line_decoder", "websocket_frames")
                f.write(text.encode("latin-1") if binary else text.encode())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz-seeds")
