#!/usr/bin/python3
"""A second client of the test server, through Samba's Python bindings (Debian's python3-samba, so run
by Debian's own /usr/bin/python3): holds a person file as a client that shares it with nobody, or saves
one in steps while letting readers in, as many Windows programs save. Prints one line once the file is
open ("held", "saving"), and one when it is closed ("released", "saved"), so that a caller can run the
command in between.

Usage: client.py hold SHARE PATH SECONDS
       client.py save SHARE PATH CONTENT PAUSE   (truncated at the open; after PAUSE s the first half
                                                   of CONTENT's bytes, after PAUSE s more the rest)
       client.py soak SHARE DIR PERSONS TRANSIENT HOLD_MS SAVED STOP
                 (the soak's writer, see writer() below; prints "writing" once it has begun, and at
                  the end what it did)
PATH is relative to the share, with "/" between names (UTF-8). The logon comes from the credentials file
that VIREZIRIV_SMB_CREDENTIALS names, the form of smbclient --authentication-file."""
import os
import random
import sys
import time

from samba import NTSTATUSError, credentials
from samba.samba3 import libsmb_samba_internal as libsmb
from samba.samba3 import param

FILE_GENERIC_READ = 0x120089
FILE_GENERIC_WRITE = 0x120116
FILE_SHARE_READ = 1
FILE_OPEN = 1
FILE_OVERWRITE_IF = 5
NT_STATUS_SHARING_VIOLATION = 0xC0000043


def connect(share):
    lp = param.get_context()
    lp.load_default()
    creds = credentials.Credentials()
    creds.guess(lp)
    creds.set_kerberos_state(credentials.DONT_USE_KERBEROS)  # the test server knows no KDC
    with open(os.environ["VIREZIRIV_SMB_CREDENTIALS"]) as f:
        for line in f:
            name, _, value = line.partition("=")
            name, value = name.strip().lower(), value.strip()
            if name == "username":
                creds.set_username(value)
            elif name == "password":
                creds.set_password(value)
            elif name == "domain":
                creds.set_domain(value)
    return libsmb.Conn("127.0.0.1", share, lp, creds)


def create(conn, path, **how):
    """Opens `path`, waiting up to 5 s while another client's open of it stands in the way (the server
    lets a client's files go a moment after the client has gone)."""
    deadline = time.monotonic() + 5
    while True:
        try:
            return conn.create(path, **how)
        except NTSTATUSError as e:
            if e.args[0] != NT_STATUS_SHARING_VIOLATION or time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def retried(call, *args):
    """As create(): a file that a reader holds open refuses a removal for that moment."""
    deadline = time.monotonic() + 5
    while True:
        try:
            return call(*args)
        except NTSTATUSError as e:
            if e.args[0] != NT_STATUS_SHARING_VIOLATION or time.monotonic() > deadline:
                raise
            time.sleep(0.005)


def person_text(pid, version):
    """A person file of tests/soak/share.sh's tagged form: every listed field carries "ID.VERSION."
    and VERSION % 17 x's, so that a torn read shows."""
    tag = f"{pid}.{version}." + "x" * (version % 17)
    return "".join(f + "\r\n" for f in (tag, tag, tag, tag, "", "", "", tag, tag, "0")).encode()


def writer(conn, folder, persons, transient, hold_ms, saved, stop):
    """One client saving a live board as its PCs do, one file after another, while readers list it:
    persons p00.. are removed for a while and written anew (the first TRANSIENT of them), held sharing
    nothing while rewritten (the even ones of the rest), or saved in steps letting readers in (the odd
    ones): truncated, a pause, the first half, a pause, the rest. Every hold or save lasts HOLD_MS
    ("30 80": at random between). Each version is noted in SAVED ("save ID VERSION") before it is
    written, until the file STOP exists."""
    low, high = (int(x) for x in hold_ms.split())
    version, done = 0, {"holds": 0, "saves": 0, "removals": 0}
    held = [i for i in range(transient, persons) if (i - transient) % 2 == 0]
    saved_in_steps = [i for i in range(transient, persons) if (i - transient) % 2 == 1]
    access = FILE_GENERIC_READ | FILE_GENERIC_WRITE
    say("writing")
    with open(saved, "a") as log:
        while not os.path.exists(stop):
            kind = random.choice(["remove", "hold", "hold", "save", "save"] if transient else ["hold", "save"])
            i = random.randrange(transient) if kind == "remove" else random.choice(held if kind == "hold" else saved_in_steps)
            pid = f"p{i:02d}"
            path = f"{folder}\\{pid}.vlt"
            seconds = random.randint(low, high) / 1000
            version += 1
            log.write(f"save {pid} {version}\n")
            log.flush()
            content = person_text(pid, version)
            if kind == "remove":
                retried(conn.unlink, path)
                time.sleep(seconds)
                share = 0
            else:
                share = 0 if kind == "hold" else FILE_SHARE_READ
            fnum = create(conn, path, DesiredAccess=access, ShareAccess=share, CreateDisposition=FILE_OVERWRITE_IF)
            if kind == "save":
                half = len(content) // 2
                time.sleep(seconds / 2)
                conn.write(fnum, content[:half], 0)
                time.sleep(seconds / 2)
                conn.write(fnum, content[half:], half)
            else:
                conn.write(fnum, content, 0)
                time.sleep(seconds if kind == "hold" else low / 1000)
            conn.close(fnum)
            done[{"remove": "removals", "hold": "holds", "save": "saves"}[kind]] += 1
    say(f"{done['holds']} holds, {done['saves']} saves in steps, {done['removals']} removals")


def say(line):
    print(line, flush=True)


def main():
    what, share, path = sys.argv[1], sys.argv[2], sys.argv[3].replace("/", "\\")
    conn = connect(share)
    access = FILE_GENERIC_READ | FILE_GENERIC_WRITE
    if what == "hold":
        fnum = create(conn, path, DesiredAccess=access, ShareAccess=0, CreateDisposition=FILE_OPEN)
        say("held")
        time.sleep(float(sys.argv[4]))
        conn.close(fnum)
        say("released")
    elif what == "save":
        with open(sys.argv[4], "rb") as f:
            content = f.read()
        pause = float(sys.argv[5])
        fnum = create(conn, path, DesiredAccess=access, ShareAccess=FILE_SHARE_READ,
                      CreateDisposition=FILE_OVERWRITE_IF)
        say("saving")
        time.sleep(pause)
        half = len(content) // 2
        conn.write(fnum, content[:half], 0)
        time.sleep(pause)
        conn.write(fnum, content[half:], half)
        conn.close(fnum)
        say("saved")
    elif what == "soak":
        writer(conn, path, int(sys.argv[4]), int(sys.argv[5]), sys.argv[6], sys.argv[7], sys.argv[8])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
