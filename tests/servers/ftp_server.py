#!/usr/bin/python3
"""A private FTP server on 127.0.0.1 for Ferrisk's integration tests and benchmarks.

Serves an anonymous root and, optionally, one user with a password, both read-only. Needs no
system user and answers a wrong password at once (no delay before "530"). Prints "ready" on
standard output once it listens. With --log, the start of every download is logged
("RETR /path started").

  ftp_server.py --port N [--anon-root DIR] [--user NAME --password TEXT --home DIR]
                [--throttle BYTES_PER_SECOND] [--hostile] [--pad N] [--hold FILE]
                [--log FILE] [--tls-cert FILE --tls-key FILE]

--throttle slows every download to the given rate (to stop a transfer in the middle).
--hostile makes the listing of every folder named "hostile" also hold entries whose names
try to climb out of the folder ("../../x", "..", ".", "../up", "/etc/evil") and an entry
whose name holds a backslash; files there whose names begin with "liar" are listed as 6 bytes
long, whatever they hold.
--pad N makes the listing of every folder whose name begins with "pad" end with N more
lines of invented files ("zz0000000.dat", 1000 bytes), which exist nowhere: big listings
without big folders on disk.
--hold FILE makes the listing of every folder named "hold" wait: the server writes
FILE.reached, then waits (the whole server, at most 60 s) until FILE exists.
--tls-cert and --tls-key make it an FTPS server with explicit TLS: every client must say
"AUTH TLS" before it logs on, and data connections are encrypted too (python3-openssl).
"""
import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

HOSTILE_LINES = [
    "-rw-r--r--   1 owner    group           6 Jan 01  2020 ../../x",
    "-rw-r--r--   1 owner    group           6 Jan 01  2020 ../x",
    "-rw-r--r--   1 owner    group           6 Jan 01  2020 /etc/evil",
    "-rw-r--r--   1 owner    group           6 Jan 01  2020 back\\slash",
    "drwxr-xr-x   2 owner    group        4096 Jan 01  2020 .",
    "drwxr-xr-x   2 owner    group        4096 Jan 01  2020 ..",
    "drwxr-xr-x   2 owner    group        4096 Jan 01  2020 ../up",
]


PAD_LINE = "-rw-r--r--   1 owner    group        1000 Jan 01  2020 zz%07d.dat\r\n"


class TestFS(AbstractedFS):
    """Listings as the options above change them."""

    hostile = False
    pad = 0
    hold = None

    def format_list(self, basedir, listing, ignore_err=True):
        name = os.path.basename(os.path.normpath(basedir))
        if self.hold and name == "hold":
            with open(self.hold + ".reached", "w"):
                pass
            deadline = time.monotonic() + 60
            while not os.path.exists(self.hold) and time.monotonic() < deadline:
                time.sleep(0.01)
        hostile = self.hostile and name == "hostile"
        for line in super().format_list(basedir, listing, ignore_err):
            if hostile and b" liar" in line:
                fields = line.split(None, 8)
                fields[4] = b"6"
                line = b" ".join(fields)
            yield line
        if hostile:
            for line in HOSTILE_LINES:
                yield (line + "\r\n").encode("utf8")
        if self.pad and name.startswith("pad"):
            for n in range(self.pad):
                yield (PAD_LINE % n).encode("ascii")


class TestHandler(FTPHandler):
    """Logs the start of every download, so that a test can act while one is under way."""

    def ftp_RETR(self, file):
        self.log("RETR %s started" % file)
        return super().ftp_RETR(file)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--anon-root")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--home")
    parser.add_argument("--throttle", type=int, default=0)
    parser.add_argument("--hostile", action="store_true")
    parser.add_argument("--pad", type=int, default=0)
    parser.add_argument("--hold")
    parser.add_argument("--log")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    if args.anon_root:
        authorizer.add_anonymous(args.anon_root)  # read-only: "elr"
    if args.user:
        authorizer.add_user(args.user, args.password, args.home, perm="elr")

    handler = TestHandler
    if args.tls_cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class TlsDataHandler(TLS_DTPHandler):
            """pyftpdlib closes a data connection that is readable before its command came,
            taking it for one the client dropped; a client that begins TLS on the data
            connection at once (libcurl does) is readable then. Its handshake goes on."""

            def readable(self):
                if self._ssl_accepting:
                    return True
                return super().readable()

        class TlsTestHandler(TLS_FTPHandler):
            dtp_handler = TlsDataHandler

            def ftp_RETR(self, file):
                self.log("RETR %s started" % file)
                return super().ftp_RETR(file)

        handler = TlsTestHandler
        handler.certfile = args.tls_cert
        handler.keyfile = args.tls_key
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.use_sendfile = False
    handler.auth_failed_timeout = 0  # the default waits 3 s before "530"
    if args.hostile or args.pad or args.hold:
        TestFS.hostile = args.hostile
        TestFS.pad = args.pad
        TestFS.hold = args.hold
        handler.abstracted_fs = TestFS
    if args.throttle > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.throttle
        handler.dtp_handler = dtp

    logging.basicConfig(level=logging.INFO if args.log else logging.ERROR,
                        filename=args.log)
    server = FTPServer(("127.0.0.1", args.port), handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
