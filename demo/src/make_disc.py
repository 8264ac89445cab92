#!/usr/bin/env python3
"""Writes the sample disc's content files from their readable sources.

menu.txt -> Dane/Menu.vnlm and skin.txt -> Dane/Skin.vnls, in Windows-1250, with the
marker bytes and the 04/05 separators of the content format.
"""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
DISC = HERE.parent / "disc"
FIELD = b"\x04"
LINE = b"\x05"


def enc(text):
    return text.encode("cp1250")


def entries(src):
    """Yields each source line that is not blank or a comment, as (line, first word, rest)."""
    for raw in src.read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if line and not line.startswith("#"):
            word, _, rest = line.partition(" ")
            yield raw, word, rest


def menu(src):
    out = []
    for raw, word, rest in entries(src):
        if word == "version":
            out.append(enc(rest))
        elif word == "number":
            out.append(enc(rest))
        elif word == "title":
            out.append(b"\x01" + enc(rest))
        elif word == "item":
            level, caption, target, shot, desc = [p.strip() for p in rest.split("|")]
            lines = [d.strip() for d in desc.split(" / ")] if desc else []
            description = b"".join(enc(d) + LINE for d in lines)
            out.append(b"\x02" + enc(level) + FIELD + enc(caption) + FIELD + enc(target) + FIELD
                       + enc(shot) + FIELD + description + FIELD)
        elif word == "music":
            out.append(b"\x06" + enc(rest))
        elif word == "end":
            out.append(b"\x03")
        else:
            sys.exit(f"menu.txt: unknown line: {raw}")
    return b"\r\n".join(out) + b"\r\n"


def skin(src):
    out = []
    for _, word, rest in entries(src):
        fields = [p.strip() for p in rest.split("|")]
        marker = {"window": b"\x01", "box": b"\x01", "button": b"\x02", "fonts": b"\x03"}[word]
        out.append(marker + b"".join(enc(f) + FIELD for f in fields))
    return b"\r\n".join(out) + b"\r\n"


def main():
    data = DISC / "Dane"
    data.mkdir(parents=True, exist_ok=True)
    (data / "Menu.vnlm").write_bytes(menu(HERE / "menu.txt"))
    (data / "Skin.vnls").write_bytes(skin(HERE / "skin.txt"))


if __name__ == "__main__":
    main()
