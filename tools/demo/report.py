#!/usr/bin/env python3
"""Prints the demo's report: what the driver found (findings.txt, GBK key=value lines), which
download host served which files (the hosts' nginx access logs), and the reports the statistics
and analytics hosts received (the recording server's request log, whose app_key values are
redacted already).

  report.py --findings FILE --release DIR --stats-log FILE [--stats-log ...] --screenshots DIR
            --host ROLE=ADDRESS=ACCESS_LOG [--host ...] [--rate RATE] [--outage SECONDS]

--release is the published release root (update.ini and <folder>/md5.txt). A host whose log is
missing was not started. --outage gives how long the secondary host was cut off.
"""

import argparse
import json
import os
import re
import sys
import urllib.parse

# The demo's nginx log format: remote [time] "request" status bytes msec request_time
ACCESS_LINE = re.compile(r'^\S+ \[[^\]]*\] "(\S+) (\S+)[^"]*" (\d+) (\d+) ([\d.]+) ([\d.]+)$')
STATISTICS = re.compile(r"^/tools/pustat2/product/statistics/(\d+)/(\d+)/([^/]+)/install$")


def read_findings(path):
    findings = []
    if os.path.exists(path):
        with open(path, encoding="gbk", errors="replace") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                findings.append((key, value))
    return findings


def values(findings, key):
    return [v for k, v in findings if k == key]


def value(findings, key, default=""):
    found = values(findings, key)
    return found[0] if found else default


def with_slashes(gbk_path):
    """A GBK relative path with "/" for its separators; a trail byte may be 0x5C and stays."""
    out = bytearray()
    i = 0
    while i < len(gbk_path):
        byte = gbk_path[i]
        if 0x81 <= byte <= 0xFE and i + 1 < len(gbk_path):
            out += gbk_path[i:i + 2]
            i += 2
            continue
        out.append(0x2F if byte == 0x5C else byte)
        i += 1
    return bytes(out)


def read_release(root):
    """The release folder and its files: GBK path bytes (with "/") -> (size, size of the
    compressed copy beside it or None)."""
    folder = ""
    with open(os.path.join(root, "update.ini"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("Folder="):
                folder = line.strip()[len("Folder="):]
    files = {}
    with open(os.path.join(root, folder, "md5.txt"), "rb") as f:
        for line in f.read().split(b"\r\n"):
            fields = line.split(b"\t")
            if len(fields) == 3:
                name = with_slashes(fields[2]).lstrip(b"/")
                copy = os.path.join(os.fsencode(root), os.fsencode(folder), name + b".gz")
                files[name] = (int(fields[1], 16), os.path.getsize(copy) if os.path.isfile(copy) else None)
    return folder, files


def request_path_bytes(logged):
    """A logged request path as the bytes it names: nginx's \\xHH escapes, then percent escapes."""
    raw = re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), logged.encode("latin-1"))
    return urllib.parse.unquote_to_bytes(raw.split(b"?")[0])


class HostLog:
    def __init__(self, role, address, path, folder, files):
        self.role, self.address = role, address
        self.started = os.path.exists(path)
        self.complete = {}  # file -> complete transfers
        self.interrupted = 0
        self.manifests = 0
        self.spans = []  # (start, end) of every answer
        self.compressed = 0  # complete transfers of a compressed copy
        self.wire = 0  # body bytes of the complete transfers
        self.decoded = 0  # the same files' sizes
        if not self.started:
            return
        prefix = ("/zentrix/update/%s/" % folder).encode()
        with open(path, encoding="latin-1") as f:
            for line in f:
                match = ACCESS_LINE.match(line.strip())
                if not match:
                    continue
                _, target, status, sent, end, duration = match.groups()
                self.spans.append((float(end) - float(duration), float(end)))
                path_bytes = request_path_bytes(target)
                if path_bytes in (b"/zentrix/update/update.ini", prefix + b"md5.txt"):
                    self.manifests += 1
                    continue
                name = path_bytes[len(prefix):] if path_bytes.startswith(prefix) else None
                if name not in files or status != "200":
                    continue
                size, copy = files[name]
                if int(sent) in (size, copy):
                    self.complete[name] = self.complete.get(name, 0) + 1
                    self.compressed += int(sent) == copy and copy != size
                    self.wire += int(sent)
                    self.decoded += size
                else:
                    self.interrupted += 1

    def describe(self):
        if not self.started:
            return "%s host %s: not running (down for the whole run), nothing served" % (self.role, self.address)
        text = "%s host %s: %d product file%s" % (self.role, self.address, sum(self.complete.values()),
                                                  "" if sum(self.complete.values()) == 1 else "s")
        text += ", %d manifest request%s" % (self.manifests, "" if self.manifests == 1 else "s")
        if self.interrupted:
            text += ", %d transfer%s cut off" % (self.interrupted, "" if self.interrupted == 1 else "s")
        if self.compressed:
            text += "; %d sent compressed: %d bytes on the wire for %d bytes of files (%.2f)" % (
                self.compressed, self.wire, self.decoded, self.wire / self.decoded)
        return text


def describe_report(entry):
    path, query = entry.get("path", ""), entry.get("query", "")
    match = STATISTICS.match(path)
    if match:
        product, kind, device = match.groups()
        what = {"0": "begin record (an earlier installation's campaign)",
                "1": "completion record"}.get(kind, "kind " + kind)
        return "statistics  %s of product %s, device %s" % (what, product, device)
    if path == "/i":
        fields = urllib.parse.parse_qs(query)
        described = []
        for event in json.loads(fields.get("events", ["[]"])[0]):
            segmentation = ", ".join("%s %s" % item for item in event.get("segmentation", {}).items())
            described.append("%s (%s)" % (event.get("key"), segmentation))
        return "analytics   event %s, device %s" % ("; ".join(described), fields.get("device_id", ["?"])[0])
    return "other       %s %s" % (entry.get("method"), path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--findings", required=True)
    parser.add_argument("--release", required=True)
    parser.add_argument("--stats-log", action="append", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--host", action="append", default=[])
    parser.add_argument("--rate", default="0")
    parser.add_argument("--outage", type=float)
    args = parser.parse_args()

    findings = read_findings(args.findings)
    folder, files = read_release(args.release)
    hosts = [HostLog(*(host_arg.split("=", 2) + [folder, files])) for host_arg in args.host]
    say = print

    say("")
    say("== Demo report ==")
    earlier = value(findings, "earlier_installation")
    fetched = sum(sum(h.complete.values()) for h in hosts)
    spans = [s for h in hosts for s in h.spans]
    over = " over the installation in %s" % earlier if earlier else ""
    if not spans:
        say("No installation ran: the download hosts were asked nothing.")
    elif fetched == 0:
        say("Re-install%s: every file on disk matched md5.txt, so nothing was downloaded (only update.ini "
            "and md5.txt were fetched)." % over)
    elif earlier:
        say("Re-install%s: %d file%s downloaded again." % (over, fetched, "" if fetched == 1 else "s"))
    elif value(findings, "removed_installation"):
        say("Fresh installation: the earlier one in %s was removed first." % value(findings, "removed_installation"))
    else:
        say("Fresh installation.")

    install_dir = value(findings, "install_dir")
    if install_dir:
        installed = values(findings, "installed_file")
        say("Installation in %s, version %s: %d files (%s)"
            % (install_dir, value(findings, "version", "?"), len(installed), ", ".join(installed)))
    say("Downloads (%d product files in release %s):" % (len(files), folder))
    for host in hosts:
        say("  " + host.describe())
    if spans:
        limit = "" if args.rate in ("0", "") else "; nginx sends at most %s/s per connection" % args.rate
        say("Download phase: %.2f s from the first request to the last answer on the download hosts%s"
            % (max(e for _, e in spans) - min(s for s, _ in spans), limit))
    if value(findings, "click_to_finished"):
        say("Installer: %s s from 快速安装 to the finished page; its own record UseTime=%s ms"
            % (value(findings, "click_to_finished"), value(findings, "use_time_ms", "?")))
    if args.outage is not None:
        say("Outage: the primary host was down for the whole run, so the installer fell back to the secondary;")
        say("  the secondary was cut off for %g s when the bar showed %s; the connection-failure line appeared"
            % (args.outage, value(findings, "cut_at", "?")))
        say("  %s s after 快速安装 and went after %s s, when the download resumed by itself."
            % (value(findings, "failure_line_after", "?"), value(findings, "failure_line_for", "?")))

    shortcuts = values(findings, "shortcut")
    if shortcuts:
        say("Shortcuts:")
        for line in shortcuts:
            place, path, target = line.split("|", 2)
            say("  %-12s %s -> %s" % (place, path, target or "(missing)"))
    for key in values(findings, "uninstall_key"):
        say("Uninstall entry: " + key)
        for line in values(findings, "uninstall_value"):
            name, _, data = line.partition("|")
            say("  %-16s %s" % (name, data))
    if value(findings, "product_window"):
        say("立即体验 started the product: window \"%s\"" % value(findings, "product_window"))

    say("Reports received by the statistics and analytics hosts:")
    entries = []
    for log in args.stats_log:
        if os.path.exists(log):
            with open(log, encoding="utf-8") as f:
                entries += [json.loads(line) for line in f if line.strip()]
    entries.sort(key=lambda entry: entry.get("time", 0))
    for entry in entries:
        say("  " + describe_report(entry))
    if not entries:
        say("  none")

    shots = values(findings, "shot")
    if shots:
        say("Screenshots:")
        for name in shots:
            say("  " + os.path.join(args.screenshots, name + ".png"))
    for name in values(findings, "missed"):
        say("Not captured: %s (the page did not last long enough to be painted)" % name)
    for error in values(findings, "error"):
        say("FAILED: " + error)
    return 1 if values(findings, "error") else 0


if __name__ == "__main__":
    sys.exit(main())
