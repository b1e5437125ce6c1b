#!/usr/bin/python3
"""Pillow's equivalents of the geometry benchmarks (bench/geometry_bench.cpp), same image size.

Prints CPU milliseconds per operation, best of five, single-threaded: compare with the
benchmarks' CPU column.
"""
import time

import numpy
from PIL import Image

W, H = 4000, 3000
rng = numpy.random.default_rng(7)
ramp = (numpy.arange(W * H * 3, dtype=numpy.int64) // 3 % W) // 16
photo = Image.fromarray((ramp + rng.integers(0, 32, W * H * 3)).astype(numpy.uint8).reshape(H, W, 3), "RGB")
small = photo.crop((0, 0, 2000, 1500))
mask = Image.new("L", (2000, 1500), 128)
# Pastes go onto one copy again and again, as the benchmark's destination does: timing a fresh
# copy with each paste and subtracting a separately timed copy left mostly noise.
target = photo.copy()


def best(fn):
    times = []
    for _ in range(5):
        t = time.process_time()
        fn()
        times.append(time.process_time() - t)
    return min(times) * 1000


cells = {
    "resize to 1000x750 (BOX)": lambda: photo.resize((1000, 750), Image.BOX),
    "resize to 8000x6000 (BILINEAR)": lambda: photo.resize((8000, 6000), Image.BILINEAR),
    "resize to 1234x987 (BOX)": lambda: photo.resize((1234, 987), Image.BOX),
    "turn by 45 (rotate BILINEAR expand)": lambda: photo.rotate(-45, Image.BILINEAR, expand=True),
    "quarter turn (transpose)": lambda: photo.transpose(Image.Transpose.ROTATE_270),
    "paste copy": lambda: target.paste(small, (500, 500)),
    "paste blend (Image.blend)": lambda: Image.blend(photo.crop((500, 500, 2500, 2000)), small, 0.6),
    "paste alpha mask": lambda: target.paste(small, (500, 500), mask),
}
for name, fn in cells.items():
    ms = best(fn)
    print(f"pillow {name:38s} {ms:8.2f} ms")
