"""The socket.io room of the local service: the chat host the client connects to."""
