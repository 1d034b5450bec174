#!/usr/bin/env python3
"""The host's resident memory as it reads an environment report of many containers again and
again: the real kxbagent with every library of the report configuration, on its own MariaDB
in a state folder of its own. Prints VmRSS after the first load, after each rewrite (the same
report, or one with a container's status changed when --change is given) and after a report
without containers, with the ratio of the last rewrite to the first load and the aim (1.3).

    bench/report_memory.py --build build --containers 10000 --rewrites 10

Each read is waited for by the host's log line that ends it, then for VmRSS to stay put a
while (what the operators do with the read's events settles too). Never part of the tests.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MANAGEMENT_NODE = "0a1b2c3d-0000-4000-8000-000000000001"
LIBRARIES = ["MNRelay", "KXBDiskImageLibrary", "KXBSampleManager", "KXBIPPoolManager", "KXBPolicyManager"]
PER_NODE = 1000  # containers below one hardware node


def eid(kind, number):
    return "00000000-0000-%04x-8000-%012x" % (kind, number)


def node(eid_text, name, parent=None, status=6, extra=""):
    parent_text = "<parent>%s</parent>" % parent if parent else ""
    kind = "taluvenco" if parent else "hwnode"
    return ("<environment><type>%s</type><eid>%s</eid>%s<status>%d</status><configuration>%s"
            "</configuration></environment>\n" % (kind, eid_text, parent_text, status, name + extra))


def report(containers, changed=-1):
    parts = ["<environments>\n",
             node(MANAGEMENT_NODE, "<Name>management node</Name><OS><Platform>Linux</Platform><Name>rhel</Name>"
                  "</OS><_2153>taluvenco</_2153>")]
    nodes = (containers + PER_NODE - 1) // PER_NODE
    for n in range(nodes):
        parts.append(node(eid(1, n), "<Name>node %d</Name><OS><Platform>Linux</Platform><Name>rhel</Name></OS>"
                          "<Addresses><Item><Address>10.%d.%d.1</Address><Netmask>255.255.0.0</Netmask></Item>"
                          "</Addresses><_2153>taluvenco</_2153>" % (n, n // 256, n % 256)))
    for c in range(containers):
        parts.append(node(
            eid(2, c), "<Name>ct%d</Name><Veid>%d</Veid><Disabled>false</Disabled>" % (c, 100 + c),
            parent=eid(1, c // PER_NODE), status=3 if c == changed else 6,
            extra="<Architecture>x86_64</Architecture><OS><Platform>Linux</Platform><Name>centos</Name></OS>"
                  "<OsTemplate><Name>centos-7-x86_64</Name><Version>20200101</Version></OsTemplate>"
                  "<NetVEths><Item><Name>venet0</Name><IPv4Addresses><Item>10.%d.%d.%d</Item></IPv4Addresses>"
                  "</Item></NetVEths>" % (100 + c // 65536, (c // 256) % 256, c % 256)))
    parts.append("</environments>\n")
    return "".join(parts)


def replace(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.rename(path + ".new", path)


def status_kb(pid, field="VmRSS"):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no " + field)


def rss_kb(pid):
    return status_kb(pid)


def reads_done(log_path):
    try:
        with open(log_path, errors="replace") as f:
            return len(re.findall(r"environment report .*: \d+ environments, updaters gave", f.read()))
    except FileNotFoundError:
        return 0


def wait_for(condition, what, pid):
    while not condition():
        if os.waitpid(pid, os.WNOHANG) != (0, 0):
            raise RuntimeError("the host ended while waiting for " + what)
        time.sleep(0.2)


def settled_rss(pid):
    """VmRSS once it changed by less than 1 % over two seconds."""
    last = rss_kb(pid)
    while True:
        time.sleep(2)
        now = rss_kb(pid)
        if abs(now - last) <= last // 100:
            return now
        last = now


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--containers", type=int, default=10000)
    parser.add_argument("--rewrites", type=int, default=10)
    parser.add_argument("--change", action="store_true", help="each rewrite changes one container's status")
    parser.add_argument("--keep", action="store_true", help="keep the state folder")
    args = parser.parse_args()

    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    examples = os.path.join(source, "host", "agent", "examples")
    folder = tempfile.mkdtemp(prefix="kxbreportmemory")
    for name in ("kxbvocabulary.xml", "kxgbasicfunctionality.xml"):
        shutil.copy(os.path.join(examples, name), folder)
    with open(os.path.join(examples, "kxbagent-report.xml")) as f:
        config = f.read()
    config_path = os.path.join(folder, "kxbagent.xml")
    with open(config_path, "w") as f:
        f.write(config)
    report_path = os.path.join(folder, "envs.xml")
    state = os.path.join(folder, "state")
    log_path = os.path.join(state, "kxbagent.log")
    replace(report_path, report(args.containers))

    agent = os.path.join(os.path.abspath(args.build), "bin", "kxbagent")
    out = open(os.path.join(folder, "kxbagent.out"), "w")
    host = subprocess.Popen([agent, "--config", config_path, "--state", state], stdout=out, stderr=out)
    try:
        wait_for(lambda: os.path.exists(os.path.join(state, "kxbagent.sock")) and reads_done(log_path) >= 1,
                 "the first read", host.pid)
        first = settled_rss(host.pid)
        print("%d containers, load %s" % (args.containers, open("/proc/loadavg").read().split()[0]))
        print("  %-22s %8.1f MB" % ("first load", first / 1024))
        last = first
        for i in range(1, args.rewrites + 1):
            done = reads_done(log_path)
            # The same size and modification time could pass for the old file: a new one each time.
            replace(report_path, report(args.containers, changed=i if args.change else -1))
            wait_for(lambda: reads_done(log_path) > done, "rewrite %d" % i, host.pid)
            last = settled_rss(host.pid)
            print("  %-22s %8.1f MB" % ("rewrite %d" % i, last / 1024))
        done = reads_done(log_path)
        replace(report_path, report(0))
        wait_for(lambda: reads_done(log_path) > done, "the report without containers", host.pid)
        print("  %-22s %8.1f MB" % ("without containers", settled_rss(host.pid) / 1024))
        print("  %-22s %8.1f MB" % ("peak (VmHWM)", status_kb(host.pid, "VmHWM") / 1024))
        print("  last rewrite / first load: %.2f (aim: at most 1.3), load %s"
              % (last / first, open("/proc/loadavg").read().split()[0]))
    finally:
        host.send_signal(signal.SIGTERM)
        host.wait()
        if args.keep:
            print("state folder:", folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
