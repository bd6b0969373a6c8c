#!/usr/bin/python3
"""Mail server for the tests, on 127.0.0.1 only.

Every message it accepts is kept, parsed with Python's own e-mail parser, in a
folder DIR/NNN (001, 002, ... in arrival order):
  raw.eml        the message as received
  envelope.txt   "MAIL FROM <addr>" and one "RCPT TO <addr>" line per recipient
  headers.txt    "Name: value" per header, values decoded
  body.txt       the decoded text/plain part (UTF-8)
  attachments/   every attached file, decoded, under its file name
  defects.txt    parser defects, one per line (empty when the message is sound)
Options: --reply CODE refuses every message with that code at the end of DATA;
--drop closes the connection instead of answering the data; --swallow keeps
the message and then never answers the data; --silent takes every connection
and never says a word (not even the greeting).
The listening port goes to --port-file once the server is ready.
"""
import argparse
import asyncio
import email
import email.policy
import os
import signal


def save_message(folder, envelope):
    os.makedirs(folder + ".tmp/attachments")
    tmp = folder + ".tmp"
    raw = envelope.content
    with open(os.path.join(tmp, "raw.eml"), "wb") as f:
        f.write(raw)
    with open(os.path.join(tmp, "envelope.txt"), "w") as f:
        f.write("MAIL FROM %s\n" % envelope.mail_from)
        for rcpt in envelope.rcpt_tos:
            f.write("RCPT TO %s\n" % rcpt)
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = list(msg.defects)
    with open(os.path.join(tmp, "headers.txt"), "w", encoding="utf-8") as f:
        for name, value in msg.items():
            f.write("%s: %s\n" % (name, str(value)))
    body = msg.get_body(preferencelist=("plain",))
    with open(os.path.join(tmp, "body.txt"), "w", encoding="utf-8") as f:
        f.write(body.get_content() if body is not None else "")
    for part in msg.iter_attachments():
        defects += part.defects
        with open(os.path.join(tmp, "attachments", part.get_filename()), "wb") as f:
            f.write(part.get_payload(decode=True))
    with open(os.path.join(tmp, "defects.txt"), "w") as f:
        for d in defects:
            f.write("%s\n" % type(d).__name__)
    os.rename(tmp, folder)


class Handler:
    def __init__(self, folder, reply, drop, swallow):
        self.folder = folder
        self.reply = reply
        self.drop = drop
        self.swallow = swallow
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.drop:
            server.transport.close()
            return "421 closing"
        if self.reply != 250:
            return "%d refused by test server" % self.reply
        self.count += 1
        save_message(os.path.join(self.folder, "%03d" % self.count), envelope)
        if self.swallow:
            await asyncio.get_running_loop().create_future()  # never answered
        return "250 OK"


class Silent(asyncio.Protocol):
    """Takes the connection and reads whatever comes, answering nothing."""

    def data_received(self, data):
        pass


async def main(args):
    from aiosmtpd.smtp import SMTP

    handler = Handler(args.dir, args.reply, args.drop, args.swallow)
    loop = asyncio.get_running_loop()
    protocol = Silent if args.silent else lambda: SMTP(handler, hostname="test-smtp")
    server = await loop.create_server(protocol, "127.0.0.1", args.port)
    port = server.sockets[0].getsockname()[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write("%d\n" % port)
    os.rename(args.port_file + ".tmp", args.port_file)
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    await stop
    server.close()
    if not (args.silent or args.swallow):  # else connections stay open for ever
        await server.wait_closed()


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--port-file", required=True)
    p.add_argument("--reply", type=int, default=250)
    p.add_argument("--drop", action="store_true")
    p.add_argument("--swallow", action="store_true")
    p.add_argument("--silent", action="store_true")
    asyncio.run(main(p.parse_args()))
