#!/usr/bin/python3
"""A second client of the test server, through Samba's Python bindings (Debian's python3-samba, so run
by Debian's own /usr/bin/python3): holds a person file as a client that shares it with nobody, or saves
one in steps while letting readers in, as many Windows programs save. Prints one line once the file is
open ("held", "saving"), and one when it is closed ("released", "saved"), so that a caller can run the
command in between.

Usage: client.py hold SHARE PATH SECONDS
       client.py save SHARE PATH CONTENT PAUSE   (truncated at the open; after PAUSE s the first half
                                                   of CONTENT's bytes, after PAUSE s more the rest)
PATH is relative to the share, with "/" between names (UTF-8). The logon comes from the credentials file
that VIREZIRIV_SMB_CREDENTIALS names, the form of smbclient --authentication-file."""
import os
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
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
