#!/usr/bin/env python3
"""Fails when two libraries define the same strong symbol.

Usage: check_layer_symbols.py --nm NM --stamp FILE name=library...

A function defined in two shared layers links without a word, and the first library loaded then
serves every caller; a static link of the same layers stops with "duplicate symbol". Weak
definitions (inline functions, templates, vague-linkage tables) may be repeated and are left out.
"""
import argparse
import re
import shutil
import subprocess
import sys

# nm's letters for strong definitions: text, data, bss, read-only, small data.
STRONG = set("TDBRGS")
LINE = re.compile(r"^(\S+) ([A-Za-z]) ")
# What the linker itself defines in every shared library.
LINKER_DEFINED = {"__bss_start", "_edata", "_end", "_init", "_fini"}


def defined_symbols(nm, path):
    shared = path.endswith(".so") or ".so." in path
    args = [nm, "-P", "-g", "--defined-only"] + (["-D"] if shared else []) + [path]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    symbols = set()
    for line in out.splitlines():
        m = LINE.match(line)
        if m and m.group(2) in STRONG and m.group(1) not in LINKER_DEFINED:
            symbols.add(m.group(1))
    return symbols


def demangled(names):
    tool = shutil.which("c++filt") or shutil.which("llvm-cxxfilt-14") or shutil.which("llvm-cxxfilt")
    if not tool:
        return dict(zip(names, names))
    out = subprocess.run([tool], input="\n".join(names), check=True, capture_output=True,
                         text=True).stdout.splitlines()
    return dict(zip(names, out))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args()

    owners = {}
    for entry in args.libraries:
        name, path = entry.split("=", 1)
        for symbol in defined_symbols(args.nm, path):
            owners.setdefault(symbol, []).append(name)
    twice = sorted(s for s, libs in owners.items() if len(libs) > 1)
    if twice:
        names = demangled(twice)
        for symbol in twice:
            print(f"duplicate symbol: {names[symbol]}: defined in {' and '.join(owners[symbol])}",
                  file=sys.stderr)
        print(f"{len(twice)} symbol(s) defined in more than one library: keep one definition, in the "
              "lowest layer that needs it", file=sys.stderr)
        return 1
    with open(args.stamp, "w") as stamp:
        stamp.write(f"{len(owners)} symbols, each defined once\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
