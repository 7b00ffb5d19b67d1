#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the mail test, Debian's aiosmtpd.

   smtp_server.py DIR

Listens on a port the system picks and writes it to DIR/port once it listens. Every message it
is given is written as it came to DIR/NNN.eml, its envelope's recipients one a line to
DIR/NNN.rcpt (first), each renamed into place whole. Runs until it is killed.
"""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


def write_whole(path, data):
    with open(path + ".tmp", "wb") as out:
        out.write(data)
    os.rename(path + ".tmp", path)


class Keep:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        write_whole(base + ".rcpt", "".join(r + "\n" for r in envelope.rcpt_tos).encode())
        write_whole(base + ".eml", envelope.original_content)
        return "250 OK"


async def main(folder):
    handler = Keep(folder)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(handler, hostname="localhost"),
                                      "127.0.0.1", 0)
    write_whole(os.path.join(folder, "port"), b"%d\n" % server.sockets[0].getsockname()[1])
    await server.serve_forever()


asyncio.run(main(sys.argv[1]))
