#!/usr/bin/python3
"""Checks that every shared object a running process has mapped belongs to a package that the given
package depends on, directly or through other packages (alternatives and virtual packages count when
one that is installed satisfies them): a library or plugin loaded at run time but reached through no
dependency would be missing on a machine that installs only the package.
   closure.py PACKAGE PID"""
import glob
import os
import re
import subprocess
import sys

# Loaded when present, never needed: GIO loads every module in its folder, and Qt's X11 plugin opens
# libXcursor (with libXrender) by itself for cursor themes and falls back without it.
OPTIONAL = {"dconf-gsettings-backend", "libxcursor1", "libxrender1"}


def installed_packages():
    query = subprocess.run(
        ["dpkg-query", "-W", "-f", "${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}\t${Pre-Depends}\n"],
        check=True, capture_output=True, text=True).stdout
    depends, provides = {}, {}
    for line in query.splitlines():
        status, name, provided, deps, predeps = line.split("\t")
        if not status.startswith("ii"):
            continue
        depends[name] = ", ".join(d for d in (deps, predeps) if d)
        for item in filter(None, (p.strip() for p in provided.split(","))):
            provides.setdefault(bare(item), set()).add(name)
    return depends, provides


def bare(item):
    return re.split(r"[\s(:]", item.strip(), maxsplit=1)[0]


def closure(root, depends, provides):
    seen, todo = set(), [root]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for clause in filter(None, (c.strip() for c in depends.get(name, "").split(","))):
            for alternative in clause.split("|"):
                wanted = bare(alternative)
                todo += [wanted] if wanted in depends else []
                todo += sorted(provides.get(wanted, ()))
    return seen


def owners(paths):
    wanted = {}
    for path in paths:
        # Merged /usr: the loader maps /usr/lib/…, a package may list /lib/….
        for key in (path, path[4:] if path.startswith("/usr/") else None):
            if key:
                wanted[key] = path
    found = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-len(".list")].split(":")[0]
        with open(listing, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                path = wanted.get(line.rstrip("\n"))
                if path:
                    found.setdefault(path, set()).add(package)
    return found


def main():
    package, pid = sys.argv[1], sys.argv[2]
    mapped = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split(None, 5)
            if len(fields) == 6 and fields[5].startswith("/") and re.search(r"\.so(\.|$)", fields[5].strip()):
                mapped.add(fields[5].strip())
    depends, provides = installed_packages()
    reachable = closure(package, depends, provides)
    found = owners(mapped)
    problems = []
    for path in sorted(mapped):
        if path not in found:
            problems.append(f"{path}: no installed package owns it")
        elif not found[path] & (reachable | OPTIONAL):
            problems.append(f"{path}: from {', '.join(sorted(found[path]))}, which {package} does not depend on")
    print(f"closure: {len(mapped)} shared objects mapped, {len(reachable)} packages reachable from {package}")
    for problem in problems:
        print("closure: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
