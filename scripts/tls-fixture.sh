#!/usr/bin/env bash
# An HTTPS server on loopback for the check of TLS through Schannel in the
# Windows build (under Wine):
#   tls-fixture.sh start|stop FOLDER PORT
# start makes, in FOLDER, an authority of the test's own (ca.pem), another one
# (other-ca.pem) and, from the first, a certificate for the name "localhost";
# then serves on 127.0.0.1:PORT, one answer ("hello") per connection, until
# stopped. It returns once the server answers, or fails after 15 s.
set -euo pipefail
# shellcheck source=scripts/loopback-fixture.sh
. "$(dirname "$0")/loopback-fixture.sh"
what=$1 folder=$2 port=$3
pidfile="$folder/server.pid"
case "$what" in
  start)
    mkdir -p "$folder"
    cd "$folder"
    # RSA, not ECDSA: an ECDSA signature whose r or s is short by a byte is
    # refused by Wine's certificate chain engine ("signature not valid"), and
    # one certificate in 80 or so drew such a signature.
    key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2> /dev/null; }
    key ca.key
    key other-ca.key
    key server.key
    openssl req -x509 -new -key ca.key -out ca.pem -days 2 -subj "/CN=Vantrel test authority"
    openssl req -x509 -new -key other-ca.key -out other-ca.pem -days 2 -subj "/CN=Another authority"
    openssl req -new -key server.key -out server.csr -subj "/CN=localhost"
    printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
      -out server.pem 2> /dev/null
    python3 -c '
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain("server.pem", "server.key")
listener = socket.create_server(("127.0.0.1", int(sys.argv[1])))
while True:
    connection, _ = listener.accept()
    connection.settimeout(10)
    try:
        with context.wrap_socket(connection, server_side=True) as tls:
            request = b""
            while b"\r\n\r\n" not in request:
                part = tls.recv(4096)
                if not part:
                    break
                request += part
            tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello")
    except (OSError, ssl.SSLError) as error:
        print("tls:", error, flush=True)
        connection.close()
' "$port" > server.log 2>&1 &
    echo $! > "$pidfile"
    wait_for_server "$port" "$pidfile" server.log
    ;;
  stop)
    stop_server "$pidfile"
    ;;
  *)
    echo "usage: $0 start|stop FOLDER PORT" >&2
    exit 2
    ;;
esac
