#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A phone on the remote page, for the benchmarks.

    remote_latency.py next http://127.0.0.1:PORT/?pair=CODE FRAME_LOG COUNT

pairs with the code, then sends POST /api/next COUNT times and prints, for
each, the milliseconds from the request's sending to the first frame the
page view drew after it (its frame log, CLOCK_MONOTONIC in microseconds),
then their median and highest.

    remote_latency.py phone http://127.0.0.1:PORT/?pair=CODE

pairs, then keeps the event stream open and fetches the thumbnail at each
event, as the page does, until it is killed.
"""
import http.client
import json
import statistics
import sys
import time
import urllib.parse


def frames_after(log, since_us):
    with open(log) as lines:
        for line in lines:
            kind, _, stamp = line.partition(" ")
            if kind in ("S", "T") and int(stamp) > since_us:
                return int(stamp)
    return None


def pair(address):
    url = urllib.parse.urlsplit(address)
    code = urllib.parse.parse_qs(url.query)["pair"][0]
    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=10)
    connection.request("POST", "/api/pair", json.dumps({"code": code}), {"Content-Type": "application/json"})
    answer = connection.getresponse()
    token = json.loads(answer.read())["token"]
    return url, connection, {"Authorization": "Bearer " + token}


def phone(address):
    url, connection, headers = pair(address)
    stream = http.client.HTTPConnection(url.hostname, url.port, timeout=None)
    stream.request("GET", "/api/events", headers=headers)
    events = stream.getresponse()
    while True:
        line = events.fp.readline()
        if not line:
            return
        if line.startswith(b"data:"):
            connection.request("GET", "/api/thumbnail", headers=headers)
            connection.getresponse().read()


def next_latency(address, log, count):
    _, connection, headers = pair(address)
    delays = []
    for _ in range(count):
        # The next picture is read ahead meanwhile, as between two changes.
        time.sleep(1.5)
        sent = time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000
        connection.request("POST", "/api/next", headers=headers)
        connection.getresponse().read()
        deadline = time.monotonic() + 5
        drawn = None
        while drawn is None and time.monotonic() < deadline:
            drawn = frames_after(log, sent)
            if drawn is None:
                time.sleep(0.002)
        if drawn is None:
            sys.exit("no frame within 5 s of a next")
        delays.append((drawn - sent) / 1000)
    print(" ".join(f"{d:.1f}" for d in delays))
    print(f"median {statistics.median(delays):.1f} ms, highest {max(delays):.1f} ms over {count}")


if __name__ == "__main__":
    if sys.argv[1] == "phone":
        phone(sys.argv[2])
    else:
        next_latency(sys.argv[2], sys.argv[3], int(sys.argv[4]))
