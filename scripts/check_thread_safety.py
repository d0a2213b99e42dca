#!/usr/bin/env python3
"""Runs clang's thread-safety analysis over every source file of a build.

The default preset compiles with g++, which has no -Wthread-safety; this
check compiles each of its translation units again with clang++
-fsyntax-only -Wthread-safety -Werror, with the same include paths and
definitions, so that a lock annotation that does not hold fails that
preset's test suite as well.

Usage: check_thread_safety.py <clang++> <compile_commands.json> <source dir>
           [<shard> <shards>]
       check_thread_safety.py <clang++> --self-test <source dir>

With a shard, it checks every <shards>-th file from the <shard>-th (from 0),
so that the test runner can run the shards side by side.
"""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

CHECK_FLAGS = ["-fsyntax-only", "-Wthread-safety", "-Werror"]

# Fails the analysis: a guarded field written without its lock.
VIOLATION = """
#include "base/mutex.h"
#include "base/thread_annotations.h"
class Counter {
 public:
  void Increment() { ++count_; }
 private:
  Mutex mutex_;
  int count_ GUARDED_BY(mutex_) = 0;
};
"""


def clang_command(clang, entry):
    words = (shlex.split(entry["command"])
             if "command" in entry else list(entry["arguments"]))
    command = [clang]
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word == "-o":
            skip = True
            continue
        if word == "-c":
            continue
        command.append(word)
    return command + CHECK_FLAGS


def check(clang, entry):
    result = subprocess.run(clang_command(clang, entry),
                            cwd=entry["directory"], capture_output=True,
                            text=True)
    return entry["file"], result.returncode, result.stderr


def self_test(clang, source_dir):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "violation.cc")
        with open(path, "w") as out:
            out.write(VIOLATION)
        entry = {"directory": work, "file": path,
                 "command": f"c++ -std=c++20 -I{shlex.quote(source_dir)} "
                            f"-c {shlex.quote(path)}"}
        _, code, err = check(clang, entry)
    if code == 0 or "-Wthread-safety" not in err:
        print("the analysis let a violation through:\n" + err)
        return 1
    print("the analysis refuses a write without the lock")
    return 0


def main(argv):
    if len(argv) == 4 and argv[2] == "--self-test":
        return self_test(argv[1], argv[3])
    if len(argv) not in (4, 6):
        print(__doc__)
        return 2
    clang, database, source_dir = argv[1], argv[2], os.path.realpath(argv[3])
    shard, shards = (int(argv[4]), int(argv[5])) if len(argv) == 6 else (0, 1)
    with open(database) as file:
        entries = sorted((entry for entry in json.load(file)
                          if os.path.realpath(entry["file"]).startswith(
                              source_dir + os.sep)),
                         key=lambda entry: entry["file"])[shard::shards]
    if not entries:
        print("no source files in " + database)
        return 1
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for file, code, err in pool.map(lambda e: check(clang, e), entries):
            if code != 0:
                failures += 1
                print(f"{file}:\n{err}")
    print(f"{len(entries) - failures} of {len(entries)} files pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
