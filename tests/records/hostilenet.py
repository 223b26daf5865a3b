#!/usr/bin/env python3
"""A hostile network for the sync's tests, on a free loopback port (printed on the first line).

  hostilenet.py rogue CERT KEY
      A rogue PostgreSQL server: it answers the SSL request with a TLS handshake under CERT
      (self-signed), takes the startup message and asks for the password in clear text.
      It prints "CAPTURED PASSWORD" and the password when a client sends one, else
      "NO PASSWORD" when the client goes away.
  hostilenet.py stall HOST PORT BYTES
      A proxy to HOST:PORT that forwards BYTES bytes from the client and then nothing more,
      while it keeps the connection open and reads on (the server's side stays silent).
"""
import socket
import ssl
import struct
import sys
import threading


def listen():
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(server.getsockname()[1], flush=True)
    return server


def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def rogue(cert, key):
    server = listen()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    while True:
        conn, _ = server.accept()
        try:
            length, code = struct.unpack("!II", read_exactly(conn, 8))
            if code == 80877103:  # the SSL request
                conn.sendall(b"S")
                conn = context.wrap_socket(conn, server_side=True)
                length = struct.unpack("!I", read_exactly(conn, 4))[0]
                read_exactly(conn, length - 4)  # the startup message
            else:
                read_exactly(conn, length - 8)
            conn.sendall(b"R" + struct.pack("!II", 8, 3))  # a password in clear text, please
            kind = read_exactly(conn, 1)
            length = struct.unpack("!I", read_exactly(conn, 4))[0]
            body = read_exactly(conn, length - 4)
            if kind == b"p":
                print("CAPTURED PASSWORD", body.rstrip(b"\0").decode(errors="replace"), flush=True)
            else:
                print("NO PASSWORD", flush=True)
        except (EOFError, OSError, ssl.SSLError):
            print("NO PASSWORD", flush=True)
        finally:
            conn.close()


def stall(host, port, limit):
    server = listen()

    def pump(source, target, budget):
        sent = 0
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if budget is not None:
                    data = data[: max(0, budget - sent)]
                sent += len(data)
                if data:
                    target.sendall(data)
        except OSError:
            pass

    while True:
        client, _ = server.accept()
        upstream = socket.create_connection((host, port))
        threading.Thread(target=pump, args=(client, upstream, limit), daemon=True).start()
        threading.Thread(target=pump, args=(upstream, client, None), daemon=True).start()


if __name__ == "__main__":
    if sys.argv[1] == "rogue":
        rogue(sys.argv[2], sys.argv[3])
    else:
        stall(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
