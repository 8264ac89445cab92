#!/usr/bin/env python3
"""Writes the sample disc's background music into demo/disc/Muzyka.

Two MIDI tunes written event by event, one piece synthesised sample by sample and
encoded to Ogg Vorbis with oggenc (vorbis-tools), and a short chime kept as plain WAV. The outputs are committed; run this
again only after changing a tune.
"""
import math
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

OUT = Path(__file__).resolve().parents[2] / "disc" / "Muzyka"

NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'C4' is middle C (60); a '#' or 'b' after the letter raises or lowers it."""
    value = NOTE[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        value, rest = value + 1, rest[1:]
    elif rest[0] == "b":
        value, rest = value - 1, rest[1:]
    return 12 * (int(rest) + 1) + value


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(channel, program, notes, volume=100, meta=b""):
    """notes: (name or None for a rest, length in ticks, velocity); a chord is names joined by '+'."""
    data = bytearray(meta)
    data += vlq(0) + bytes([0xC0 | channel, program])
    data += vlq(0) + bytes([0xB0 | channel, 7, volume])
    for name, length, velocity in notes:
        if name is None:
            data += vlq(length) + bytes([0xB0 | channel, 0x7B, 0])  # a rest: all notes off
            continue
        keys = [pitch(n) for n in name.split("+")]
        for k in keys:
            data += vlq(0) + bytes([0x90 | channel, k, velocity])
        data += vlq(length) + bytes([0x80 | channel, keys[0], 0])
        for k in keys[1:]:
            data += vlq(0) + bytes([0x80 | channel, k, 0])
    data += vlq(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def midi(path, tracks, ticks_per_quarter=96):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), ticks_per_quarter)
    path.write_bytes(header + b"".join(tracks))


def tempo(bpm, numerator, denominator_power):
    us = round(60_000_000 / bpm)
    return (vlq(0) + b"\xFF\x51\x03" + us.to_bytes(3, "big")
            + vlq(0) + b"\xFF\x58\x04" + bytes([numerator, denominator_power, 24, 8]))


def poranek():
    """A morning song in 4/4 on a piano over a plucked bass."""
    q, h, e = 96, 192, 48
    phrase_a = [("E5", q), ("G5", e), ("A5", e), ("G5", q), ("E5", q),
                ("D5", e), ("E5", e), ("G5", q), ("C5", h),
                ("E5", q), ("G5", e), ("A5", e), ("C6", q), ("A5", q),
                ("G5", e), ("A5", e), ("G5", e), ("E5", e), ("D5", h)]
    phrase_b = [("A5", q), ("G5", e), ("E5", e), ("D5", q), ("E5", q),
                ("G5", q), ("E5", e), ("D5", e), ("C5", h),
                ("D5", q), ("E5", e), ("G5", e), ("A5", q), ("G5", q),
                ("E5", e), ("D5", e), ("C5", q), ("C5", h)]
    melody = [(n, l, 120) for n, l in phrase_a + phrase_b + phrase_a + phrase_b]
    bars = ["C3", "C3", "A2", "G2", "F2", "G2", "C3", "G2"] * 2
    bass = []
    for root in bars:
        fifth = pitch(root) + 7
        fifth_name = [k for k in ("G2", "D3", "E3", "C3", "A2", "B2") if pitch(k) == fifth]
        bass += [(root, q, 100), (fifth_name[0] if fifth_name else root, q, 90), (root, q, 100), (None, q, 0)]
    midi(OUT / "Poranek.mid", [
        track(0, 0, melody, 127, tempo(112, 4, 2)),
        track(1, 32, bass, 110),
    ])


def walc():
    """A short waltz in 3/4: flute tune, strings on the second and third beat."""
    q, h, dh = 96, 192, 288
    tune = [("G5", q), ("B5", q), ("D6", q), ("C6", h), ("A5", q),
            ("F#5", q), ("A5", q), ("C6", q), ("B5", dh),
            ("G5", q), ("B5", q), ("D6", q), ("E6", h), ("D6", q),
            ("C6", q), ("A5", q), ("F#5", q), ("G5", dh)]
    melody = [(n, l, 90) for n, l in tune * 3]
    chords = ["G3+B3+D4", "A3+C4+E4", "D3+F#3+C4", "G3+B3+D4",
              "G3+B3+D4", "C4+E4+G4", "D3+F#3+C4", "G3+B3+D4"] * 3
    accompaniment = []
    for chord in chords:
        root = chord.split("+")[0]
        accompaniment += [(root, q, 70), (chord, q, 55), (chord, q, 55)]
    midi(OUT / "Walc.mid", [
        track(0, 73, melody, 110, tempo(132, 3, 2)),
        track(1, 48, accompaniment, 80),
    ])


def fale(path, seconds=16.0, rate=22050):
    """Slow waves of plucked chords with a soft drone, mono."""
    frames = int(seconds * rate)
    out = [0.0] * frames
    chords = [["A3", "C4", "E4", "A4"], ["F3", "A3", "C4", "F4"],
              ["C3", "G3", "C4", "E4"], ["G3", "B3", "D4", "G4"]]
    step = 0.25
    t = 0.0
    index = 0
    while t < seconds - 1.5:
        chord = chords[int(t // 4) % len(chords)]
        note = chord[index % len(chord)] if index % 8 < 4 else chord[(3 - index) % len(chord)]
        freq = 440.0 * 2 ** ((pitch(note) + 12 - 69) / 12)
        start = int(t * rate)
        length = int(1.4 * rate)
        for i in range(min(length, frames - start)):
            x = i / rate
            env = math.exp(-3.2 * x) * min(1.0, i / 60)
            out[start + i] += 0.22 * env * (math.sin(2 * math.pi * freq * x)
                                            + 0.3 * math.sin(4 * math.pi * freq * x))
        t += step
        index += 1
    drone = 2 * math.pi * 110.0 / rate
    for i in range(frames):
        swell = 0.5 - 0.5 * math.cos(2 * math.pi * i / (4 * rate))
        fade = min(1.0, i / rate, (frames - i) / (1.5 * rate))
        out[i] = fade * (out[i] + 0.08 * swell * math.sin(drone * i))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(v * 26000)))) for v in out))


def dzwonki(path, seconds=6.0, rate=11025):
    """A few bell strokes, mono, 8 bits: small enough to keep uncompressed."""
    frames = int(seconds * rate)
    out = [0.0] * frames
    for n, note in enumerate(["E5", "C5", "D5", "G4", "G4", "D5", "E5", "C5"]):
        freq = 440.0 * 2 ** ((pitch(note) - 69) / 12)
        start = int(n * 0.6 * rate)
        for i in range(min(int(2.0 * rate), frames - start)):
            x = i / rate
            env = math.exp(-2.5 * x) * min(1.0, i / 30)
            out[start + i] += 0.3 * env * (math.sin(2 * math.pi * freq * x)
                                           + 0.4 * math.sin(2 * math.pi * 2.76 * freq * x))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(max(0, min(255, 128 + int(v * 120))) for v in out))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    poranek()
    walc()
    dzwonki(OUT / "Dzwonki.wav")
    if not shutil.which("oggenc"):
        sys.exit("oggenc (vorbis-tools) is needed for Fale.ogg")
    with tempfile.TemporaryDirectory() as tmp:
        source = Path(tmp) / "fale.wav"
        fale(source)
        subprocess.run(["oggenc", "-Q", "-q", "0", "-o", str(OUT / "Fale.ogg"), str(source)], check=True)


if __name__ == "__main__":
    main()
