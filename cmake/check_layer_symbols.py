#!/usr/bin/env python3
"""Fails when a strong symbol is defined twice: in two libraries, or in a program and a library.

  check_layer_symbols.py --nm NM --list FILE name=library...
      checks the libraries against each other and writes their symbols to FILE
  check_layer_symbols.py --nm NM --against FILE program
      checks a program that links shared libraries against the symbols listed in FILE

A function defined in two shared layers links without a word, and the first definition loaded
then serves every caller (a program's own comes first of all); a static link of the same code
stops with "duplicate symbol". Weak definitions (inline functions, templates, vague-linkage
tables) may be repeated and are left out.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

# nm's letters for strong definitions: text, data, bss, read-only, small data.
STRONG = set("TDBRGS")
LINE = re.compile(r"^(\S+) ([A-Za-z]) ")
# What the linker itself defines in every library and program.
LINKER_DEFINED = {"__bss_start", "_edata", "_end", "_init", "_fini"}


def defined_symbols(nm, path):
    shared = path.endswith(".so") or ".so." in path
    # a shared library's dynamic table is what can be interposed; a program's or an archive's own
    # table lists what it defines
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


def report(owners):
    twice = sorted(owners)
    names = demangled(twice)
    for symbol in twice:
        print(f"duplicate symbol: {names[symbol]}: defined in {' and '.join(owners[symbol])}",
              file=sys.stderr)
    print(f"{len(twice)} symbol(s) defined twice: keep one definition, in the lowest layer that "
          "needs it", file=sys.stderr)
    return 1


def check_libraries(nm, listing, libraries):
    owners = {}
    for entry in libraries:
        name, path = entry.split("=", 1)
        for symbol in defined_symbols(nm, path):
            owners.setdefault(symbol, []).append(name)
    twice = {s: libs for s, libs in owners.items() if len(libs) > 1}
    if twice:
        return report(twice)
    with open(listing, "w") as out:
        out.writelines(f"{symbol} {libs[0]}\n" for symbol, libs in sorted(owners.items()))
    return 0


def check_program(nm, listing, program):
    owner = {}
    with open(listing) as f:
        for line in f:
            symbol, library = line.split()
            owner[symbol] = library
    twice = {s: [os.path.basename(program), owner[s]] for s in defined_symbols(nm, program) if s in owner}
    return report(twice) if twice else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--list")
    mode.add_argument("--against")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.list:
        return check_libraries(args.nm, args.list, args.files)
    return check_program(args.nm, args.against, args.files[0])


if __name__ == "__main__":
    sys.exit(main())
