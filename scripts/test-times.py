#!/usr/bin/env python3
"""Runs every test of a build folder once, as CTest would (its command, folder and
environment), and prints per test its wall seconds and its processor seconds (user and
system of the test and of every process it waited for), most wall time first.

The processor figures hold on a loaded machine; the wall figures do not. Tests that spend
far more wall than processor time wait (on the simulated module's delays, on a browser);
whether one of them may share the processor is for its code to say (does it assert a
duration?), not for these figures.

    python3 scripts/test-times.py build [-j N] [-R REGEX] [-o results.tsv]

Fixture set-ups run first, clean-ups last, the rest N at a time (default 2).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor


def tests_of(build):
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                         capture_output=True, text=True).stdout
    tests = []
    for test in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests.append({"name": test["name"], "command": test.get("command", []),
                      "props": props})
    return tests


def run_one(test, build):
    props = test["props"]
    env = dict(os.environ)
    for item in props.get("ENVIRONMENT", []):
        name, _, value = item.partition("=")
        env[name] = value
    cwd = props.get("WORKING_DIRECTORY", build)
    timeout = float(props.get("TIMEOUT", 1500))
    start = time.monotonic()
    process = subprocess.Popen(test["command"], cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = start + timeout
    status, usage = None, None
    while status is None:
        pid, raw, ru = os.wait4(process.pid, os.WNOHANG)
        if pid:
            status, usage = os.waitstatus_to_exitcode(raw), ru
            break
        if time.monotonic() > deadline:
            os.killpg(process.pid, 9)
        time.sleep(0.05)
    process.returncode = status
    wall = time.monotonic() - start
    cpu = usage.ru_utime + usage.ru_stime
    passed = status == 0
    if "PASS_REGULAR_EXPRESSION" in props:
        passed = None  # decided by its output, which is not kept here
    return test["name"], wall, cpu, passed, props.get("LABELS", [])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=2)
    parser.add_argument("-R", default="")
    parser.add_argument("-o", default="")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tests = tests_of(build)
    chosen = [t for t in tests if re.search(args.R, t["name"])]
    setups = [t for t in chosen if "FIXTURES_SETUP" in t["props"]]
    cleanups = [t for t in chosen if "FIXTURES_CLEANUP" in t["props"]]
    rest = [t for t in chosen if t not in setups and t not in cleanups]
    results = []
    for group, slots in ((setups, 1), (rest, args.j), (cleanups, 1)):
        with ThreadPoolExecutor(slots) as pool:
            for result in pool.map(lambda t: run_one(t, build), group):
                results.append(result)
                name, wall, cpu, passed, _ = result
                print(f"{wall:8.1f} {cpu:8.1f}  {name}", file=sys.stderr, flush=True)
    results.sort(key=lambda r: -r[1])
    lines = ["wall_s\tcpu_s\tcpu/wall\tpassed\tlabels\ttest"]
    for name, wall, cpu, passed, labels in results:
        lines.append(f"{wall:.1f}\t{cpu:.2f}\t{cpu / wall if wall else 0:.2f}\t"
                     f"{'?' if passed is None else passed}\t{','.join(labels)}\t{name}")
    total_wall = sum(r[1] for r in results)
    total_cpu = sum(r[2] for r in results)
    lines.append(f"# {len(results)} tests: {total_wall:.0f} test-seconds, "
                 f"{total_cpu:.0f} processor-seconds")
    text = "\n".join(lines) + "\n"
    if args.o:
        with open(args.o, "w") as out:
            out.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
