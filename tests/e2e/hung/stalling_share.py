#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A network share that serves the files of SOURCE, save that reading the
# file NAME past byte OFFSET never answers, as when its server goes in the
# middle of a large file; the first such read touches the file STALLED.
#   stalling_share.py SOURCE MOUNTPOINT NAME OFFSET STALLED   (in the foreground)
import errno
import os
import sys
import threading

import fusepy


class Share(fusepy.Operations):
    def __init__(self, source, name, offset, stalled):
        self.source = source
        self.name = "/" + name
        self.offset = offset
        self.stalled = stalled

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
        if path == self.name and offset + size > self.offset:
            open(self.stalled, "w").close()
            threading.Event().wait()  # forever
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    source, mountpoint, name, offset, stalled = sys.argv[1:6]
    fusepy.FUSE(Share(source, name, int(offset), stalled), mountpoint, foreground=True, nothreads=False, ro=True)
