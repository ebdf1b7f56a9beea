// The reference the fan-out benchmark measures the server against: a WebSocket server that sends
// every text message it receives to all connected clients, framed once per message.
//     node broadcaster.js PORT     listens on 127.0.0.1:PORT and prints "listening" once it does
"use strict";
const { WebSocketServer, WebSocket } = require("ws");

const port = Number(process.argv[2]);
if (!Number.isInteger(port) || port <= 0 || port > 65535) {
  console.error("usage: node broadcaster.js PORT");
  process.exit(2);
}

const server = new WebSocketServer({ host: "127.0.0.1", port, perMessageDeflate: false });
server.on("connection", (socket) => {
  socket.on("message", (data, isBinary) => {
    if (isBinary) return;
    for (const client of server.clients) {
      if (client.readyState === WebSocket.OPEN) client.send(data, { binary: false });
    }
  });
});
server.on("listening", () => console.log("listening"));
