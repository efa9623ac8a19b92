#!/usr/bin/env python3
"""A backup folder for the prune benchmark: FILES files in folders of 100, of which every tenth is a
historized copy ("Datei 00012_15.03.2024 14-30-05.txt") of a current file of the same folder, changed a year
before the current copies. Deterministic; small contents, so that the walk and the deletions are measured."""
import argparse
import os

parser = argparse.ArgumentParser()
parser.add_argument("--files", type=int, default=100000)
parser.add_argument("target")
args = parser.parse_args()

PER_FOLDER = 100
OLD = 1678890605  # 15 March 2023
NEW = 1710509405  # 15 March 2024
n = 0
folder_index = 0
while n < args.files:
    folder = os.path.join(args.target, "Ordner %03d" % (folder_index // 10), "Teil %d" % (folder_index % 10))
    os.makedirs(folder, exist_ok=True)
    for i in range(min(PER_FOLDER, args.files - n)):
        number = n + i
        if i % 10 == 9:  # a version of the file just before it
            name = "Datei %05d_15.03.2024 14-30-05.txt" % (number - 1)
            stamp = OLD
        else:
            name = "Datei %05d.txt" % number
            stamp = NEW
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(b"x" * (number % 64))
        os.utime(path, (stamp, stamp))
    n += PER_FOLDER
    folder_index += 1
