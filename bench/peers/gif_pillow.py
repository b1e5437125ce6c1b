#!/usr/bin/python3
"""Pillow's GIF writing of the pictures bench/gif_write_bench.cpp writes.

Run beside `scripts/bench --benchmark_filter=writeGif` after bench/peer_images.py has written
photo.bmp (folder as TESSEL_BENCH_IMAGES, default /tmp/tessel-bench-images). Prints wall and
CPU milliseconds (best of three) and the file sizes: the photo saved as one GIF, and 60 frames of
640 x 480 cut at (50 i, 30 i) saved with save_all (loop 0, 100 ms per frame).
"""
import os
import sys
import tempfile
import time

from PIL import Image

folder = os.environ.get("TESSEL_BENCH_IMAGES", "/tmp/tessel-bench-images")
photo = Image.open(os.path.join(folder, "photo.bmp")).convert("RGB")
photo.load()
frames = [photo.crop((50 * i, 30 * i, 50 * i + 640, 30 * i + 480)) for i in range(60)]
out = tempfile.gettempdir()


def best(fn):
    wall = cpu = float("inf")
    for _ in range(3):
        w, c = time.perf_counter(), time.process_time()
        fn()
        wall = min(wall, time.perf_counter() - w)
        cpu = min(cpu, time.process_time() - c)
    return wall * 1000, cpu * 1000


single = os.path.join(out, "pillow-bench-photo.gif")
ani = os.path.join(out, "pillow-bench-animation.gif")
w, c = best(lambda: photo.save(single, "GIF"))
print("pillow save GIF photo %dx%d: %.0f ms wall, %.0f ms CPU, %d bytes" % (photo.size + (w, c, os.path.getsize(single))))
w, c = best(lambda: frames[0].save(ani, "GIF", save_all=True, append_images=frames[1:], loop=0, duration=100))
print("pillow save_all GIF 60 x 640x480: %.0f ms wall, %.0f ms CPU, %d bytes" % (w, c, os.path.getsize(ani)))
sys.exit(0)
