#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A network share that serves the files of SOURCE, save while its server is
# gone: while the file GONE exists, requests wait unanswered (those sent
# before it goes away are answered then).
#   failing_share.py SOURCE MOUNTPOINT GONE   (in the foreground)
import errno
import os
import sys
import time

import fusepy

class Share(fusepy.Operations):
    def __init__(self, source, gone):
        self.source = source
        self.gone = gone

    def __call__(self, op, *args):
        while os.path.exists(self.gone):
            time.sleep(0.05)
        return super().__call__(op, *args)

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise fusepy.FuseOSError(e.errno)
        return {key: getattr(st, key) for key in
                ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise fusepy.FuseOSError(errno.EROFS)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    fusepy.FUSE(Share(sys.argv[1], sys.argv[3]), sys.argv[2], foreground=True, nothreads=False, ro=True)
