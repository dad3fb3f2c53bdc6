#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A file system whose folder listings never answer, as a network share whose
# server has gone: hung_mount.py MOUNTPOINT (in the foreground).
import errno
import stat
import sys
import threading

import fusepy


class Hung(fusepy.Operations):
    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        raise fusepy.FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        threading.Event().wait()  # forever


if __name__ == "__main__":
    fusepy.FUSE(Hung(), sys.argv[1], foreground=True, nothreads=False)
