# The relay of a member of the suite's group that disguises a service attach as a database's
# attach (door tests, run as that member): it rewrites the database name of each client's first
# packet, which fbsvcmgr sends empty, into the database given, then passes everything on.
# Usage: disguised-relay.py <listening port> <door's port> <database path>
import socket, struct, sys, threading
listen, door, name = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3].encode()
server = socket.socket()
server.bind(("127.0.0.1", listen))
server.listen(8)
def relay(client):
    first = client.recv(65536)
    length = struct.unpack(">I", first[16:20])[0]
    padded = lambda n: n + (4 - n % 4) % 4
    first = first[:16] + struct.pack(">I", len(name)) + name + b"\0" * (padded(len(name)) - len(name)) + first[20 + padded(length):]
    engine = socket.create_connection(("127.0.0.1", door))
    engine.sendall(first)
    threading.Thread(target=pipe, args=(client, engine), daemon=True).start()
    pipe(engine, client)
def pipe(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
        b.shutdown(socket.SHUT_WR)
    except OSError:
        pass
while True:
    client, _ = server.accept()
    threading.Thread(target=relay, args=(client,), daemon=True).start()
