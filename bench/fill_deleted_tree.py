#!/usr/bin/env python3
"""Fills a mounted benchmark volume: FOLDERS folders of FILES small text files
each, named by NAME_FORMAT (a %-format of the file's number), then deletes
every fourth file and every folder numbered 7 more than a multiple of 20
(7, 27, 47, ...), so the scan has live and deleted files and deleted folders.

usage: fill_deleted_tree.py ROOT FOLDERS FILES NAME_FORMAT
"""
import os
import shutil
import sys

root, folders, files, name_format = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
for folder in range(folders):
    path = os.path.join(root, "folder-%03d" % folder)
    os.mkdir(path)
    for n in range(files):
        with open(os.path.join(path, name_format % n), "wb") as f:
            f.write(b"benchmark file %d/%d\n" % (folder, n) * (1 + n % 40))
for folder in range(folders):
    path = os.path.join(root, "folder-%03d" % folder)
    if folder % 20 == 7:
        shutil.rmtree(path)
        continue
    for n in range(0, files, 4):
        os.remove(os.path.join(path, name_format % n))
