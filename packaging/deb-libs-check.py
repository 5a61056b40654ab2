#!/usr/bin/env python3
"""Checks that programs run from an unpacked package loaded no shared library beyond the
package itself and what its Depends bring in.

    deb-libs-check.py DEPENDS PACKAGE_ROOT TRACE...

DEPENDS is the package's Depends field; each TRACE an strace log (-f) of successful openat and
mmap calls.
The packages a fresh system would install for DEPENDS are taken from this system's installed
packages: every dependency, recursively, with the first installed choice of each alternative
(as apt would install it) and the installed providers of a virtual package. Prints the
libraries that no such package owns and exits 1 when there are any."""
import os
import re
import subprocess
import sys


def installed_packages():
    fmt = "${Package}\t${Status}\t${Provides}\t${Depends}\t${Pre-Depends}\n"
    out = subprocess.run(["dpkg-query", "-W", "-f=" + fmt], capture_output=True, text=True,
                         check=True).stdout
    deps, providers = {}, {}
    for line in out.splitlines():
        name, status, provides, depends, predepends = (line.split("\t") + [""] * 5)[:5]
        if not status.endswith(" installed"):
            continue
        deps[name] = ", ".join(x for x in (predepends, depends) if x)
        for p in provides.split(","):
            p = bare(p)
            if p:
                providers.setdefault(p, []).append(name)
    return deps, providers


def bare(choice):
    """A package name without version, architecture qualifier or architecture list."""
    choice = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", choice).strip()
    return choice.split(":")[0]


def closure(depends, deps, providers):
    wanted, todo = set(), [depends]
    while todo:
        for group in todo.pop().split(","):
            if not group.strip():
                continue
            for choice in group.split("|"):
                name = bare(choice)
                found = [name] if name in deps else providers.get(name, [])
                if found:
                    for f in found:
                        if f not in wanted:
                            wanted.add(f)
                            todo.append(deps[f])
                    break
            else:
                sys.exit("deb-libs-check: nothing installed satisfies " + group.strip())
    return wanted


def loaded_libraries(traces, root):
    """Shared objects mapped executable: what the loader linked or dlopen() loaded, not the
    plugin files Qt only opens to read their metadata."""
    libs = set()
    opened = re.compile(r'^(\d+) +openat\([^"]*"([^"]+)".*?(?:= (\d+)|<unfinished \.\.\.>)$')
    resumed = re.compile(r'^(\d+) +<\.\.\. openat resumed>.*= (\d+)$')
    mapped = re.compile(r'^(\d+) +mmap\([^,]*, [^,]*, ([^,]*), [^,]*, (\d+),')
    inside = os.path.realpath(root) + "/"
    for trace in traces:
        files, pending = {}, {}
        with open(trace, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                m = opened.match(line)
                if m:
                    pid, path, fd = m.groups()
                    if fd is None:
                        pending[pid] = path
                    else:
                        files[(pid, fd)] = path
                    continue
                m = resumed.match(line)
                if m and m.group(1) in pending:
                    files[(m.group(1), m.group(2))] = pending.pop(m.group(1))
                    continue
                m = mapped.match(line)
                if m and "PROT_EXEC" in m.group(2):
                    path = files.get((m.group(1), m.group(3)))
                    if path and not os.path.realpath(path).startswith(inside):
                        libs.add(path)
    return libs


def owners(paths):
    """The packages that own each path, trying the /usr-merged and unmerged spellings."""
    spellings = {}
    for path in paths:
        candidates = {path, os.path.realpath(path)}
        for c in list(candidates):
            candidates.add(c[4:] if c.startswith("/usr/") else "/usr" + c)
        spellings[path] = candidates
    every = sorted(set().union(*spellings.values())) if spellings else []
    owned_by = {}
    if every:
        # One call for all: dpkg -S fails for the spellings nobody owns, and says so on stderr.
        r = subprocess.run(["dpkg", "-S"] + every, capture_output=True, text=True)
        for line in r.stdout.splitlines():
            pkgs, _, owned = line.partition(": ")
            owned_by.setdefault(owned.strip(), set()).update(bare(p) for p in pkgs.split(","))
    return {path: set().union(*(owned_by.get(c, set()) for c in candidates))
            for path, candidates in spellings.items()}


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    depends, root, traces = sys.argv[1], sys.argv[2], sys.argv[3:]
    deps, providers = installed_packages()
    wanted = closure(depends, deps, providers)
    libs = loaded_libraries(traces, root)
    outside = {p: o for p, o in owners(sorted(libs)).items() if not o & wanted}
    for path, own in sorted(outside.items()):
        print("not brought in by Depends: %s (%s)" % (path, ", ".join(sorted(own)) or "no package"))
    print("%d libraries loaded, from %d packages that Depends brings in" % (len(libs), len(wanted)))
    return 1 if outside else 0


if __name__ == "__main__":
    sys.exit(main())
