#!/usr/bin/env python3
"""Prints source-package lines (deb822) for the machine's own Debian release.

Every active entry of the machine's apt sources whose suite belongs to the running release
(bookworm, bookworm-updates, bookworm-security, ...) is repeated with the type deb-src, keeping
its addresses, components and signing key. Third-party entries of other suites are left out:
they rarely carry sources, and the web build needs only Debian's.
"""
import glob
import os
import re
import sys


def codename():
    for line in open("/etc/os-release", encoding="utf-8"):
        if line.startswith("VERSION_CODENAME="):
            return line.split("=", 1)[1].strip().strip('"')
    sys.exit("no VERSION_CODENAME in /etc/os-release")


def ours(suite, release):
    return suite == release or suite.startswith(release + "-") or suite.startswith(release + "/")


def deb822_stanzas(text):
    stanza, key = {}, None
    for raw in text.splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if stanza:
                yield stanza
            stanza, key = {}, None
        elif raw[0].isspace() and key:
            stanza[key] += "\n" + raw.strip()
        else:
            key, _, value = raw.partition(":")
            key = key.strip()
            stanza[key] = value.strip()


def one_line_entries(text):
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line.startswith("deb "):
            continue
        options = ""
        rest = line[4:].strip()
        if rest.startswith("["):
            options, _, rest = rest[1:].partition("]")
        parts = rest.split()
        if len(parts) < 2:
            continue
        opts = dict(o.split("=", 1) for o in options.split() if "=" in o)
        yield {"URIs": parts[0], "Suites": parts[1], "Components": " ".join(parts[2:]),
               "Signed-By": opts.get("signed-by", "")}


def main():
    release = codename()
    entries = []
    main_list = "/etc/apt/sources.list"
    if os.path.exists(main_list):
        entries += one_line_entries(open(main_list, encoding="utf-8").read())
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        entries += one_line_entries(open(path, encoding="utf-8").read())
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for st in deb822_stanzas(open(path, encoding="utf-8").read()):
            if st.get("Enabled", "yes").lower() == "no" or "deb" not in st.get("Types", "").split():
                continue
            entries.append(st)
    seen = set()
    out = []
    for e in entries:
        suites = [s for s in e.get("Suites", "").split() if ours(s, release)]
        if not suites:
            continue
        key = (e["URIs"], tuple(suites), e.get("Components", ""))
        if key in seen:
            continue
        seen.add(key)
        lines = ["Types: deb-src", "URIs: " + e["URIs"], "Suites: " + " ".join(suites),
                 "Components: " + (e.get("Components") or "main")]
        signed = e.get("Signed-By", "")
        if signed:
            lines.append("Signed-By: " + re.sub(r"\n", "\n ", signed))
        out.append("\n".join(lines))
    if not out:
        sys.exit("no apt source of the release " + release + " found in /etc/apt")
    print("\n\n".join(out))


main()
