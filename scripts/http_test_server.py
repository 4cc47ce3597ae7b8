#!/usr/bin/env python3
"""The HTTP and HTTPS server of a test run (standard library only).

    http_test_server.py STATE_DIR CERT KEY CA

Serves the same paths over plain HTTP and over HTTPS (with CERT/KEY) on 127.0.0.1 at ports the
system picks, then writes STATE_DIR/http.env (host, both ports, the CA file that signed CERT and
this process's id) and serves until it is terminated.

Paths:
  /hello.csv        a small CSV file with a Content-Length
  /redirect         302 to /hello.csv
  /redirect-loop    302 to itself
  /chunked          a CSV file sent in several chunks (Transfer-Encoding: chunked)
  /large            LARGE_SIZE bytes with a Content-Length, sent in pieces
  /slow             a chunked body that trickles for about ten seconds
  /useragent        the request's User-Agent header as received (repr), as text
  anything else     404 Not Found
"""

import http.server
import os
import socketserver
import ssl
import sys
import threading
import time

HELLO = b"id,name\r\n1,alpha\r\n2,beta\r\n"
CHUNKS = [b"id,name\r\n", b"1,alpha\r\n", b"2,beta\r\n", b"3,gamma\r\n", b"4,delta\r\n"]
LARGE_SIZE = 1_000_000


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # keep the test output quiet
        pass

    def send_body(self, body, content_type="text/csv"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_chunked(self, pieces, pause):
        self.send_response(200)
        self.send_header("Content-Type", "text/csv")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for piece in pieces:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.flush()
            time.sleep(pause)
        self.wfile.write(b"0\r\n\r\n")

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        try:
            if self.path == "/hello.csv":
                self.send_body(HELLO)
            elif self.path == "/redirect":
                self.redirect("/hello.csv")
            elif self.path == "/redirect-loop":
                self.redirect("/redirect-loop")
            elif self.path == "/chunked":
                self.send_chunked(CHUNKS, 0.05)
            elif self.path == "/large":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(LARGE_SIZE))
                self.end_headers()
                piece = b"x" * 65536
                left = LARGE_SIZE
                while left > 0:
                    n = min(left, len(piece))
                    self.wfile.write(piece[:n])
                    self.wfile.flush()
                    left -= n
                    time.sleep(0.01)
            elif self.path == "/cut-short":
                # The connection closes before the body is as long as the header said.
                self.send_response(200)
                self.send_header("Content-Type", "text/csv")
                self.send_header("Content-Length", str(len(HELLO) * 10))
                self.end_headers()
                self.wfile.write(HELLO)
                self.wfile.flush()
                self.close_connection = True
            elif self.path == "/cut-chunked":
                # A chunked body whose closing chunk never comes.
                self.send_response(200)
                self.send_header("Content-Type", "text/csv")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for piece in CHUNKS[:3]:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                self.close_connection = True
            elif self.path == "/slow":
                self.send_chunked([b"line\r\n"] * 200, 0.05)
            elif self.path == "/useragent":
                self.send_body(repr(self.headers.get("User-Agent")).encode(), "text/plain")
            else:
                body = b"not here"
                self.send_response(404)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the client gave up (a stopped download)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    state, cert, key, ca = sys.argv[1:5]
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()

    env = os.path.join(state, "http.env")
    temp = env + ".tmp"
    with open(temp, "w") as out:
        out.write("KESTRIN_HTTP_HOST=127.0.0.1\n")
        out.write("KESTRIN_HTTP_PORT=%d\n" % plain.server_address[1])
        out.write("KESTRIN_HTTPS_PORT=%d\n" % secure.server_address[1])
        out.write("KESTRIN_HTTP_CA=%s\n" % ca)
        out.write("KESTRIN_HTTP_PID=%d\n" % os.getpid())
    os.replace(temp, env)
    threading.Event().wait()


if __name__ == "__main__":
    main()
