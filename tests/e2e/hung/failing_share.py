#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A network share that serves the files of SOURCE, save while its server is
# gone: while the file GONE exists, requests wait unanswered (those sent
# before it goes away are answered then).
#   failing_share.py SOURCE MOUNTPOINT GONE   (in the foreground)
import os
import sys
import time

import fusepy

from passthrough import Passthrough


class Share(Passthrough):
    def __init__(self, source, gone):
        super().__init__(source)
        self.gone = gone

    def __call__(self, op, *args):
        while os.path.exists(self.gone):
            time.sleep(0.05)
        return super().__call__(op, *args)


if __name__ == "__main__":
    fusepy.FUSE(Share(sys.argv[1], sys.argv[3]), sys.argv[2], foreground=True, nothreads=False, ro=True)
