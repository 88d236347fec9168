#!/usr/bin/env python3
"""SKELDRIN killed by SIGKILL at random moments, each kill followed by a run.

Each round runs skeldrin on one of two large player files (their bulletin pairs differ),
kills it with SIGKILL after a random delay somewhere within its running time, then runs it
once more on a player file that fails (status 4) after the run has put right what the killed
one left. The bulletins must then be one run's whole pair (the one before the killed run, or
the killed run's), with nothing else in the game directory.

  tools/kill_soak.py build/bin/skeldrin [--rounds 1000] [--records 262144] [--seed 1]
"""
import argparse
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import time

CONFIGURATION = b"B\r\nS\r\nW\r\nN\r\n10\r\nD\r\nL\r\nHi\r\nTVBULL.ANS\r\nTVBULL.TXT\r\n"
GAME_FILES = {"player.dat", "tarnvex.cnf", "TVBULL.TXT", "TVBULL.ANS"}


def player_file(path, records, rng):
    with open(path, "wb") as out:
        for n in range(records):
            name = ("P%07d" % n).encode().ljust(30)
            record = bytearray(name.ljust(100))
            record[70:74] = struct.pack("<f", float(rng.randrange(1, 1 << 20)))
            out.write(record)


def run(binary, cwd):
    return subprocess.run([binary], cwd=cwd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode


def read(path):
    with open(path, "rb") as f:
        return f.read()


def use(game, source):
    target = os.path.join(game, "player.dat")
    if os.path.exists(target):
        os.unlink(target)
    os.link(source, target)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("skeldrin")
    parser.add_argument("--rounds", type=int, default=1000)
    parser.add_argument("--records", type=int, default=1 << 18)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    binary = os.path.abspath(args.skeldrin)
    rng = random.Random(args.seed)

    with tempfile.TemporaryDirectory() as work:
        game = os.path.join(work, "game")
        os.mkdir(game)
        with open(os.path.join(game, "tarnvex.cnf"), "wb") as f:
            f.write(CONFIGURATION)
        sources = [os.path.join(work, name) for name in ("a.dat", "b.dat")]
        for source in sources:
            player_file(source, args.records, rng)
        failing = os.path.join(work, "nan.dat")
        with open(failing, "wb") as f:
            f.write(b"X".ljust(70) + struct.pack("<f", float("nan")) + b" " * 26)

        pairs = []
        started = time.monotonic()
        for source in sources:
            use(game, source)
            if run(binary, game) != 0:
                sys.exit("a clean run failed")
            pairs.append((read(os.path.join(game, "TVBULL.TXT")),
                          read(os.path.join(game, "TVBULL.ANS"))))
        if pairs[0] == pairs[1]:
            sys.exit("the two player files give the same bulletins")
        run_time = (time.monotonic() - started) / 2

        killed = interrupted = mixed = leftovers = lost = 0
        current = pairs[1]
        for round_ in range(args.rounds):
            which = round_ % 2
            use(game, sources[which])
            child = subprocess.Popen([binary], cwd=game, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, run_time * 1.2))
            child.send_signal(signal.SIGKILL)
            if child.wait() == -signal.SIGKILL:
                killed += 1
            if set(os.listdir(game)) - GAME_FILES:
                interrupted += 1  # killed inside its replace of the pair
            use(game, failing)
            if run(binary, game) != 4:
                lost += 1
            pair = (read(os.path.join(game, "TVBULL.TXT")), read(os.path.join(game, "TVBULL.ANS")))
            if pair not in (current, pairs[which]):
                mixed += 1
            current = pair
            extra = set(os.listdir(game)) - GAME_FILES
            if extra:
                leftovers += 1
                print("round %d left %s" % (round_, sorted(extra)), file=sys.stderr)
        print("rounds %d, killed before their end %d, of which left files for the next run %d; "
              "after the next run: mixed pairs %d, rounds with leftovers %d, next runs that did "
              "not end as expected %d; a clean run %.1f ms"
              % (args.rounds, killed, interrupted, mixed, leftovers, lost, run_time * 1000))
        return 1 if mixed or leftovers or lost else 0


if __name__ == "__main__":
    sys.exit(main())
