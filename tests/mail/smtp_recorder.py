#!/usr/bin/python3
"""A mail server for the tests: stores every message it receives as <n>.json (envelope, TLS and login state,
and the message as Python's email module parses it) in the output folder. Prints "PORT <n>" once it listens
on 127.0.0.1, and ends by itself after --lifetime seconds."""

import argparse
import asyncio
import email
import email.header
import email.policy
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte (SMTPS)")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--plain-login", action="store_true", help="accept a login without TLS")
    parser.add_argument("--drop", action="store_true", help="greet, then close every connection")
    parser.add_argument("--lifetime", type=float, default=120)
    return parser.parse_args()


def decoded(value):
    return str(email.header.make_header(email.header.decode_header(value))) if value is not None else None


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.compat32)
        payload = message.get_payload(decode=True) or b""
        charset = message.get_content_charset()
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
            "login": session.auth_data.login.decode() if session.authenticated else None,
            "from": decoded(message["From"]),
            "to": decoded(message["To"]),
            "subject": decoded(message["Subject"]),
            "date": message["Date"],
            "charset": charset,
            "transfer_encoding": message["Content-Transfer-Encoding"],
            "body": payload.decode(charset or "ascii"),
        }
        self.count += 1
        path = os.path.join(self.folder, "%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as stream:
            json.dump(record, stream, ensure_ascii=False)
        os.rename(path + ".tmp", path)
        return "250 OK"


class Dropper(asyncio.Protocol):
    def connection_made(self, transport):
        transport.write(b"220 test server\r\n")
        self.transport = transport

    def data_received(self, data):
        self.transport.close()


def main():
    arguments = parse_arguments()
    context = None
    if arguments.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(arguments.cert, arguments.key)

    def authenticator(server, session, envelope, mechanism, data):
        accepted = (isinstance(data, LoginPassword) and data.login.decode() == arguments.user
                    and data.password.decode() == arguments.password)
        return AuthResult(success=accepted, handled=False, auth_data=data)

    recorder = Recorder(arguments.out)

    def protocol():
        if arguments.drop:
            return Dropper()
        options = {"hostname": "localhost", "authenticator": authenticator if arguments.user else None,
                   "auth_require_tls": not (arguments.implicit_tls or arguments.plain_login)}
        if context and not arguments.implicit_tls:
            options["tls_context"] = context
        return SMTP(recorder, **options)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        protocol, "127.0.0.1", 0, ssl=context if arguments.implicit_tls else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.call_later(arguments.lifetime, loop.stop)
    loop.run_forever()


if __name__ == "__main__":
    main()
