#!/usr/bin/env python3
"""Writes the seed inputs of the line and config fuzz targets.

The targets read their input through FuzzedDataProvider: byte strings from
the front, integers from the back (high byte first). Seeds written here spell
out whole conversations, so the fuzzer starts from calls that reach the
capture instead of finding every prompt by chance.

    tests/fuzz/make_seeds.py tests/fuzz/corpus DEMO.cfg DEFAULT.cfg
"""
import os
import sys


class Provider:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the target consumes it

    def integer(self, low, high, value):
        span, offset, digits = high - low, 0, []
        v = value - low
        while offset < 8 and (span >> (8 * offset)) > 0:
            offset += 1
        for i in reversed(range(offset)):
            digits.append((v >> (8 * i)) & 0xFF)
        self.back.extend(digits)

    def byte(self, value):
        self.integer(0, 255, value)

    def text(self, data):
        self.front.extend(data)

    def data(self):
        return bytes(self.front) + bytes(reversed(self.back))


def line_seed(bureau, report_type, pieces, capture=1, debug=0, postscript=0, dials=1, faults=0,
              fault_values=()):
    """fault_values: (low, high, value) of each number the fault byte asks for."""
    p = Provider()
    p.integer(0, 2, bureau)
    p.integer(1, 4, report_type)
    p.byte(capture)
    p.byte(debug)
    p.byte(postscript)
    p.integer(1, 3, dials)
    p.byte(faults)
    for low, high, value in fault_values:
        p.integer(low, high, value)
    for delta, delay, data in pieces:
        p.integer(0, 2, delta)
        p.integer(0, 400, int(delay * 10))
        p.byte(2)  # carrier unchanged
        p.byte(0)  # raw bytes follow
        p.integer(1, 64, len(data))
        p.text(data)
    return p.data()


REPORT = [b"CREDIT REPORT LINE ONE\r\n", b"LINE \x00TWO\x0c\r\n", b"\x1b[31mRED\x07?\r\n"]

MODEM = [(1, 0.2, b"OK\r\n"), (1, 0.2, b"OK\r\n"), (2, 3, b"CONNECT 2400\r\n")]

LINES = {
    "equifax": line_seed(0, 1, MODEM + [(1, 0.5, b"-ON"), (2, 0.5, b"PROCEED\r\n"),
                                         (1, 2, REPORT[0]), (0, 0, REPORT[1]),
                                         (0, 0, REPORT[2]), (0, 0, b"END OF REPORT\r\n")]),
    "trw": line_seed(2, 2, MODEM + [(1, 0.5, b"Name:"), (2, 0.5, b"UIC:"), (1, 0.5, b"\x0c"),
                                     (1, 2, REPORT[0]), (0, 0, REPORT[1]),
                                     (0, 0, b"END -- \r\n")]),
    "transunion": line_seed(1, 4, MODEM + [(1, 0.5, b"GO-"), (1, 1.5, b"GO\r\n"),
                                            (1, 2, REPORT[0]), (0, 0, REPORT[2]),
                                            (0, 0, b"\x07")], capture=0),
    "equifax-busy": line_seed(0, 3, [(1, 0.2, b"OK\r\n"), (1, 0.2, b"OK\r\n"),
                                     (2, 2, b"BUSY\r\n")], dials=2, debug=1),
    # The printer fails after 100 bytes with error 25: "Credit.rpt" takes its part.
    "equifax-printer-fails": line_seed(0, 1, MODEM + [(1, 0.5, b"-ON"), (2, 0.5, b"PROCEED\r\n"),
                                                       (1, 2, REPORT[0]), (0, 0, REPORT[1]),
                                                       (0, 0, REPORT[2]), (0, 0, b"END OF REPORT\r\n")],
                                       capture=0, faults=4, fault_values=[(0, 3000, 100), (0, 4, 1)]),
    # A termination signal in the middle of the capture, with a printout going.
    "trw-ended": line_seed(2, 2, MODEM + [(1, 0.5, b"Name:"), (2, 0.5, b"UIC:"), (1, 0.5, b"\x0c"),
                                           (1, 2, REPORT[0]), (0, 20, REPORT[1]),
                                           (0, 20, b"END -- \r\n")],
                           capture=0, faults=5, fault_values=[(0, 7000, 200)]),
}


def config_seed(cfg, run_calls=1, report_type=1, capture=1):
    p = Provider()
    p.integer(0, 1300, len(cfg))
    p.text(cfg)
    p.byte(run_calls)
    p.integer(1, 4, report_type)
    p.byte(capture)
    p.integer(0, 60, 0)
    p.integer(0, 60, 0)
    return p.data()


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "line"), exist_ok=True)
    for name, data in LINES.items():
        with open(os.path.join(out, "line", name), "wb") as f:
            f.write(data)
    if len(sys.argv) < 4:
        return  # the line seeds alone
    demo, default = sys.argv[2], sys.argv[3]
    os.makedirs(os.path.join(out, "config"), exist_ok=True)
    demo_cfg = open(demo, "rb").read()
    default_cfg = open(default, "rb").read()
    seeds = {
        "demo": config_seed(demo_cfg),
        "demo-ssn-printer": config_seed(demo_cfg, report_type=4, capture=0),
        "default": config_seed(default_cfg),
        "short": config_seed(demo_cfg[:300]),
        "empty": config_seed(b""),
        "long": config_seed(demo_cfg + b"\xff" * 100),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, "config", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
