#!/usr/bin/env python3
"""Writes a job file with one active item (sub-folders included) for the benchmarks.

    make_job.py JOBFILE SOURCE DESTINATION [--preserve-path] [--zip] [--encrypt] [--verify]

The file is the job record file: identifier "qvb", version 210.0, 200 reserved bytes, the column directory
of the fourteen job columns and its rows. Text fields are UTF-8, blank-padded to their width. Without
--verify the job has no properties row, so every job property has its default (only changed files, no
verify, no log); --verify adds the properties row with "CHK=1;".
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


def job_bytes(source, destination, preserve_path, zipped=False, encrypted=False, verify=False):
    row = {"IdBackup": 1, "BackupFrom": source, "BackupTo": destination, "IncludeSubFolders": True,
           "Checked": True, "bOption1": False, "bOption2": False, "sOption1": "", "sOption2": "",
           "iOption1": 0, "iOption2": 0, "bPreservePath": preserve_path, "bEncrypted": encrypted,
           "iZipFormat": 1 if zipped else 0}
    rows = [row]
    if verify:
        rows.insert(0, dict(row, IdBackup=-1, BackupFrom="", BackupTo="", sOption1="CHK=1;", Checked=False,
                            IncludeSubFolders=False, bEncrypted=False, iZipFormat=0))
    out = bytearray(b"qvb")
    out += struct.pack("<f", 210.0)
    out += bytes(200)
    out += struct.pack("<i", len(COLUMNS))
    for column, data_type, width in COLUMNS:
        out += column.encode("ascii").ljust(36, b" ")
        out += struct.pack("<ii", width, data_type)
    for r in rows:
        for column, data_type, width in COLUMNS:
            out += encode(r[column], data_type, width)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("jobfile")
    parser.add_argument("source", help="source folder, ending in /")
    parser.add_argument("destination", help="destination folder, ending in /")
    parser.add_argument("--preserve-path", action="store_true", help="recreate the whole source path")
    parser.add_argument("--zip", action="store_true", help="store the files zipped")
    parser.add_argument("--encrypt", action="store_true", help="store the files encrypted")
    parser.add_argument("--verify", action="store_true", help="verify the backup after the run (CHK)")
    args = parser.parse_args()
    with open(args.jobfile, "wb") as f:
        f.write(job_bytes(args.source, args.destination, args.preserve_path, args.zip, args.encrypt, args.verify))


if __name__ == "__main__":
    main()
