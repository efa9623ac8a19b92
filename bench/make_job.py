#!/usr/bin/env python3
"""Writes a job file with one active item (sub-folders included) for the benchmarks.

    make_job.py JOBFILE SOURCE DESTINATION [--preserve-path]

The file is the job record file: identifier "qvb", version 210.0, 200 reserved bytes, the column directory
of the fourteen job columns and one row. Text fields are UTF-8, blank-padded to their width. The job has no
properties row, so every job property has its default (only changed files, no verify, no log).
"""

import argparse
import struct

SMALLINT, BOOLEAN, TINYINT, INTEGER, VARCHAR = 3, 11, 16, 20, 200
PATH_WIDTH = 255

# Column order, types and widths as the program creates them for a new job.
COLUMNS = [
    ("IdBackup", INTEGER, 0),
    ("BackupFrom", VARCHAR, PATH_WIDTH),
    ("BackupTo", VARCHAR, PATH_WIDTH),
    ("IncludeSubFolders", BOOLEAN, 0),
    ("Checked", BOOLEAN, 0),
    ("bOption1", BOOLEAN, 0),
    ("bOption2", BOOLEAN, 0),
    ("sOption1", VARCHAR, PATH_WIDTH),
    ("sOption2", VARCHAR, PATH_WIDTH),
    ("iOption1", INTEGER, 0),
    ("iOption2", INTEGER, 0),
    ("bPreservePath", BOOLEAN, 0),
    ("bEncrypted", BOOLEAN, 0),
    ("iZipFormat", TINYINT, 0),
]


def encode(value, data_type, width):
    if data_type == INTEGER:
        return struct.pack("<i", value)
    if data_type == SMALLINT:
        return struct.pack("<h", value)
    if data_type == BOOLEAN:
        return struct.pack("<h", -1 if value else 0)
    if data_type == TINYINT:
        return struct.pack("<B", value)
    if data_type == VARCHAR:
        raw = value.encode("utf-8")
        if len(raw) > width:
            raise SystemExit(f"text longer than {width} bytes: {value}")
        return raw.ljust(width, b" ")
    raise ValueError(data_type)


def job_bytes(source, destination, preserve_path):
    row = {"IdBackup": 1, "BackupFrom": source, "BackupTo": destination, "IncludeSubFolders": True,
           "Checked": True, "bOption1": False, "bOption2": False, "sOption1": "", "sOption2": "",
           "iOption1": 0, "iOption2": 0, "bPreservePath": preserve_path, "bEncrypted": False, "iZipFormat": 0}
    out = bytearray(b"qvb")
    out += struct.pack("<f", 210.0)
    out += bytes(200)
    out += struct.pack("<i", len(COLUMNS))
    for column, data_type, width in COLUMNS:
        out += column.encode("ascii").ljust(36, b" ")
        out += struct.pack("<ii", width, data_type)
    for column, data_type, width in COLUMNS:
        out += encode(row[column], data_type, width)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("jobfile")
    parser.add_argument("source", help="source folder, ending in /")
    parser.add_argument("destination", help="destination folder, ending in /")
    parser.add_argument("--preserve-path", action="store_true", help="recreate the whole source path")
    args = parser.parse_args()
    with open(args.jobfile, "wb") as f:
        f.write(job_bytes(args.source, args.destination, args.preserve_path))


if __name__ == "__main__":
    main()
