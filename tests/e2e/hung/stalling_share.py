#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A network share that serves the files of SOURCE, save that reading the
# file NAME past byte OFFSET never answers, as when its server goes in the
# middle of a large file; the first such read touches the file STALLED.
#   stalling_share.py SOURCE MOUNTPOINT NAME OFFSET STALLED   (in the foreground)
import sys
import threading

import fusepy

from passthrough import Passthrough


class Share(Passthrough):
    def __init__(self, source, name, offset, stalled):
        super().__init__(source)
        self.name = "/" + name
        self.offset = offset
        self.stalled = stalled

    def read(self, path, size, offset, fh):
        if path == self.name and offset + size > self.offset:
            open(self.stalled, "w").close()
            threading.Event().wait()  # forever
        return super().read(path, size, offset, fh)


if __name__ == "__main__":
    source, mountpoint, name, offset, stalled = sys.argv[1:6]
    fusepy.FUSE(Share(source, name, int(offset), stalled), mountpoint, foreground=True, nothreads=False, ro=True)
