#!/usr/bin/env python3
"""Cuts the CJK font down to the characters the game can show, for the page's data bundle.

The characters are every one in the game's text: the assets (translations, scenes, prefabs)
and the string literals of engine/ and game/ (read as UTF-8), with printable ASCII and the
common CJK punctuation besides. The desktop keeps the whole font; the page loads a twentieth.

    subset-font.py FONT OUT SOURCE_ROOT
"""

import os
import subprocess
import sys

font, out, root = sys.argv[1:4]
chars = set(chr(c) for c in range(0x20, 0x7F))
chars.update("\u00a0\u2018\u2019\u201c\u201d\u2026\u2014\u2013\u00b7\u3000\u3001\u3002\u300a\u300b\u300c\u300d"
             "\uff01\uff08\uff09\uff0c\uff1a\uff1b\uff1f\uff5e\u00d7\u00b0\u25cf")
for top in ("assets", "engine", "game"):
    for d, _, files in os.walk(os.path.join(root, top)):
        for name in files:
            try:
                with open(os.path.join(d, name), encoding="utf-8") as f:
                    chars.update(f.read())
            except (UnicodeDecodeError, OSError):
                pass  # not text
chars = sorted(c for c in chars if ord(c) >= 0x20)
os.makedirs(os.path.dirname(out), exist_ok=True)
unicodes = out + ".unicodes"
with open(unicodes, "w") as f:
    f.write("\n".join(f"U+{ord(c):04X}" for c in chars))
subprocess.run(["pyftsubset", font, "--font-number=0", f"--unicodes-file={unicodes}", f"--output-file={out}",
                "--layout-features=*", "--name-IDs=*", "--notdef-outline"], check=True)
print(f"subset-font: {len(chars)} characters, {os.path.getsize(out)} bytes (from {os.path.getsize(font)})")
