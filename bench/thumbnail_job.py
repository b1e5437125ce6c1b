#!/usr/bin/python3
"""The thumbnail job, whole processes side by side: 16 JPEG photos (8 of 4000 x 3000, 8 of
2000 x 1500, quality 90) to 160-wide JPEG thumbnails, by

  tessel      tessel-run examples/thumbnails.tss OUT 160 jpg FILES
  vips        VIPS_CONCURRENCY=1 vipsthumbnail -s 160x100000 -o OUT/%s.jpg[Q=85] FILES
  pillow      Image.open, draft('RGB', size), thumbnail(size), save(quality=85), per file
  decoder     jpeg-scaled-decode: libjpeg-turbo alone, every file in one process, at the DCT
              scale tessel decodes it at (the job's limit: the entropy decoding every JPEG
              decoder must do)
  start-up    tessel-run of an empty script, and python3 importing PIL.Image: what each
              process costs before its first picture

Runs every command ROUNDS times (default 5), interleaved, and prints the minimum wall time and
the minimum CPU time (user + system) of each: the machine is shared, and the minimum is the
figure its noise leaves alone (on a busy machine the CPU time is the one to trust). Then peak
RSS of each tool on one 4000 x 3000 photo (the largest of its rounds' minimum), and the mean
absolute difference per channel between ts_ToDIBex and ts_ToDIB + ts_ResizeDIB on every photo.

    scripts/bench job [ROUNDS]        (builds everything, installs libvips-tools)
    bench/thumbnail_job.py BUILD_DIR [ROUNDS]   (tessel-run and thumbnails.tss of that build's
                                                tree; the decoder from this tree's build-bench)

The photos are made from bench/peer_images.py's photograph (enlarged, with light sensor-like
noise, each with its own noise) into $TESSEL_BENCH_IMAGES/job (default
/tmp/tessel-bench-images/job) the first time. Needs Debian's python3-pil and python3-numpy.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import peer_images  # noqa: E402

WIDTH = 160
PILLOW_JOB = r"""
import os, sys
from PIL import Image
out, width = sys.argv[1], int(sys.argv[2])
for f in sys.argv[3:]:
    im = Image.open(f)
    size = (width, max(1, round(width * im.height / im.width)))
    im.draft('RGB', size)
    im.thumbnail(size)
    im.save(os.path.join(out, os.path.splitext(os.path.basename(f))[0] + '.jpg'), quality=85)
"""


def make_photos(folder):
    os.makedirs(folder, exist_ok=True)
    names = [f"{tag}-{i}.jpg" for i in range(8) for tag in ("large", "small")]
    paths = [os.path.join(folder, n) for n in names]
    if all(os.path.exists(p) for p in paths):
        return paths
    src = peer_images.photo_source()
    for i in range(8):
        for w, h, tag, seed in ((4000, 3000, "large", i), (2000, 1500, "small", 100 + i)):
            im = peer_images.noisy(src.resize((w, h), Image.BICUBIC), 2.0, seed)
            if i % 2:
                im = im.transpose(Image.FLIP_LEFT_RIGHT)
            im.save(os.path.join(folder, f"{tag}-{i}.jpg"), quality=90)
    return paths


def scale_for(width, height, target_width):
    """The numerator n of the DCT scale n/8 tessel's reader picks for a resize to target_width
    wide, the height following (src/codecs/jpeg_read.cpp, coversInPlace)."""
    target_height = max(1, (height * target_width + width // 2) // width)

    def serves(source, target, n):
        reduced = -(-source * n // 8)
        excess = 8 * reduced - n * source
        return source >= 64 and reduced >= 2 * target and 16 * excess * target <= n * source and 128 * excess <= n * source

    for n in range(1, 8):
        if serves(width, target_width, n) and serves(height, target_height, n):
            return n
    return 8


def run(command, env=None):
    """Wall and CPU (user + system) seconds of one process."""
    start = time.perf_counter()
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    err = p.stderr.read().decode()
    p.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {err}")
    return wall, usage.ru_utime + usage.ru_stime


def peak_rss(command, env, out):
    """Peak RSS (MB) of one process, through /usr/bin/time: a child forked from this (large)
    interpreter would report the interpreter's own peak as its own."""
    report = os.path.join(out, "rss.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        return int(f.read().split()[-1]) / 1024


def source_dir(build):
    """The source tree a build folder was configured from (its examples/thumbnails.tss is run)."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    return ROOT


def commands(build, photos, out):
    tessel_run = os.path.join(build, "bin", "tessel-run")
    decoder = os.path.join(ROOT, "build-bench", "bin", "jpeg-scaled-decode")
    empty = os.path.join(out, "empty.tss")
    open(empty, "w").close()
    vips_env = dict(os.environ, VIPS_CONCURRENCY="1")
    scaled = [f"{scale_for(*Image.open(p).size, WIDTH)}:{p}" for p in photos]
    return {
        "tessel": lambda files, o: ([tessel_run, os.path.join(source_dir(build), "examples", "thumbnails.tss"), o, str(WIDTH), "jpg"] + files, None),
        "vips": lambda files, o: (["vipsthumbnail", "-s", f"{WIDTH}x100000", "-o", os.path.join(o, "%s.jpg[Q=85]")] + files, vips_env),
        "pillow": lambda files, o: (["/usr/bin/python3", "-c", PILLOW_JOB, o, str(WIDTH)] + files, None),
        "decoder": lambda files, o: ([decoder] + [s for s in scaled if s.split(":", 1)[1] in files], None),
        "tessel start-up": lambda files, o: ([tessel_run, empty], None),
        "python+PIL start-up": lambda files, o: (["/usr/bin/python3", "-c", "import PIL.Image"], None),
    }


def mean_differences(build, photos, out):
    tessel_run = os.path.join(build, "bin", "tessel-run")
    script = os.path.join(out, "compare.tss")
    with open(script, "w") as f:
        f.write('ts_ToDIB argv(0), a : ts_ResizeDIB a, int(argv(2), 0), -1 : ts_DIBtoBMP argv(1) + "/whole.bmp", a\n'
                'ts_ToDIBex argv(0), int(argv(2), 0), -1, b : ts_DIBtoBMP argv(1) + "/atsize.bmp", b\n')
    worst = {}
    for width in (WIDTH, 600, 1100):
        for p in photos:
            subprocess.run([tessel_run, script, p, out, str(width)], check=True)
            a = np.asarray(Image.open(os.path.join(out, "whole.bmp")).convert("RGB"), dtype=np.int32)
            b = np.asarray(Image.open(os.path.join(out, "atsize.bmp")).convert("RGB"), dtype=np.int32)
            assert a.shape == b.shape
            d = np.abs(a - b).mean(axis=(0, 1))
            key = (width, "4000x3000" if "large" in p else "2000x1500")
            worst[key] = np.maximum(worst.get(key, 0), d)
    return worst


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-bench")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    folder = os.path.join(os.environ.get("TESSEL_BENCH_IMAGES", "/tmp/tessel-bench-images"), "job")
    photos = make_photos(folder)
    one = [p for p in photos if "large" in p][:1]
    with tempfile.TemporaryDirectory() as out:
        cmds = commands(build, photos, out)
        wall = {name: 1e9 for name in cmds}
        cpu = {name: 1e9 for name in cmds}
        rss = {name: 1e9 for name in cmds}
        for _ in range(rounds):
            for name, make in cmds.items():
                cmd, env = make(photos, out)
                w, c = run(cmd, env)
                wall[name], cpu[name] = min(wall[name], w), min(cpu[name], c)
                cmd, env = make(one, out)
                rss[name] = min(rss[name], peak_rss(cmd, env, out))
        print(f"16 photos to {WIDTH}-wide JPEG thumbnails, minimum of {rounds} interleaved rounds:")
        print(f"| {'tool':<20} | wall, 16 photos | CPU, 16 photos | peak RSS, one 4000 x 3000 photo |")
        print(f"|{'-' * 22}|{'-' * 17}|{'-' * 16}|{'-' * 33}|")
        for name in cmds:
            print(f"| {name:<20} | {wall[name]:13.3f} s | {cpu[name]:12.3f} s | {rss[name]:26.1f} MB  |")
        for label, t in (("wall", wall), ("CPU", cpu)):
            faster = min(t["vips"], t["pillow"])
            print(f"{label}: tessel / faster peer {t['tessel'] / faster:.2f} (goal <= 0.9), "
                  f"tessel / decoder {t['tessel'] / t['decoder']:.2f} (goal <= 1.1)")
        print(f"tessel RSS / Pillow RSS: {rss['tessel'] / rss['pillow']:.2f} (goal <= 1.2)")
        print("ts_ToDIBex against ts_ToDIB + ts_ResizeDIB, worst mean absolute difference per channel (R, G, B):")
        for (width, size), d in sorted(mean_differences(build, photos, out).items()):
            print(f"  {size} to {width} wide: {d[0]:.3f} {d[1]:.3f} {d[2]:.3f}")


if __name__ == "__main__":
    main()
