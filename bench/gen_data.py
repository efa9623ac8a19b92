#!/usr/bin/env python3
"""Deterministic test data for the backup benchmarks.

Set "small": many small files (default 100,000, 0..4 KiB) in a deep folder tree.
Set "mixed": files of mixed sizes (default 20,000, about 1 GiB in total), from a few bytes to tens of MiB.
Set "large": one large file (default 4 GiB).

Names contain spaces and non-ASCII letters. The same seed and arguments always give the same names, sizes,
contents and modification times, so runs on different machines compare.

    gen_data.py small OUT [--files N] [--seed S]
    gen_data.py mixed OUT [--files N] [--total-mib M] [--seed S]
    gen_data.py large OUT [--total-mib M] [--seed S]
"""

import argparse
import os
import random
import sys

WORDS = ["Bericht", "Übersicht", "Grüße", "Straße", "Äpfel", "Öl", "café", "naïve", "Åsa", "Ωmega", "日本",
         "report", "data", "photo 2021", "Rechnung Nr", "notes", "Backup", "Ärger", "façade", "Smørrebrød"]
EXTENSIONS = [".txt", ".doc", ".jpg", ".pdf", ".dat", ".xlsx", ".tar", ""]
BASE_TIME = 1_600_000_000  # fixed epoch for the modification times
POOL_SIZE = 8 << 20        # random bytes that file contents are cut from


def name(rng, index):
    """A file or folder name: one or two words, sometimes with spaces, always unique by its index."""
    words = rng.sample(WORDS, rng.randint(1, 2))
    return " ".join(words) + f" {index:06d}"


def make_tree(rng, root, folders, max_depth):
    """Creates `folders` folders below root; each new folder hangs below a random earlier one whose depth is
    below max_depth, which gives a deep and uneven tree. Returns the list of folders (root included)."""
    tree = [(root, 0)]
    for i in range(folders):
        while True:
            parent, depth = tree[rng.randrange(len(tree))]
            if depth < max_depth:
                break
        # Favour going deeper: half of the time continue from the newest folder.
        if rng.random() < 0.5 and tree[-1][1] < max_depth:
            parent, depth = tree[-1]
        path = os.path.join(parent, name(rng, i))
        os.makedirs(path, exist_ok=True)
        tree.append((path, depth + 1))
    return [p for p, _ in tree]


def write_files(rng, folders, sizes, pool):
    written = 0
    for i, size in enumerate(sizes):
        folder = folders[rng.randrange(len(folders))]
        path = os.path.join(folder, name(rng, i) + rng.choice(EXTENSIONS))
        offset = rng.randrange(POOL_SIZE)
        with open(path, "wb") as f:
            remaining = size
            while remaining > 0:
                chunk = pool[offset:offset + remaining]
                f.write(chunk)
                remaining -= len(chunk)
                offset = 0
        mtime = BASE_TIME + rng.randrange(86400 * 365)
        os.utime(path, (mtime, mtime))
        written += size
    return written


def mixed_sizes(rng, count, total):
    """Log-uniform sizes from 16 bytes to 64 MiB, scaled so that they add up to about `total`."""
    raw = [int(2 ** rng.uniform(4, 26)) for _ in range(count)]
    scale = total / sum(raw)
    return [max(0, int(s * scale)) for s in raw]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("set", choices=["small", "mixed", "large"])
    parser.add_argument("out")
    parser.add_argument("--files", type=int)
    parser.add_argument("--total-mib", type=int, help="mixed set: total size (default 1024); large: the file's")
    parser.add_argument("--seed", type=int, default=20240601)
    args = parser.parse_args()

    if os.path.exists(args.out) and os.listdir(args.out):
        sys.exit(f"{args.out} exists and is not empty")
    os.makedirs(args.out, exist_ok=True)

    rng = random.Random(args.seed)
    pool = rng.randbytes(POOL_SIZE)
    if args.set == "small":
        count = args.files or 100_000
        folders = make_tree(rng, args.out, max(1, count // 20), max_depth=14)
        sizes = [rng.randrange(4096) for _ in range(count)]
    elif args.set == "mixed":
        count = args.files or 20_000
        folders = make_tree(rng, args.out, max(1, count // 50), max_depth=8)
        sizes = mixed_sizes(rng, count, (args.total_mib or 1024) << 20)
    else:
        count = 1
        folders = [args.out]
        sizes = [(args.total_mib or 4096) << 20]
    total = write_files(rng, folders, sizes, pool)
    print(f"{args.set}: {count} files in {len(folders)} folders, {total / (1 << 20):.1f} MiB in {args.out}")


if __name__ == "__main__":
    main()
