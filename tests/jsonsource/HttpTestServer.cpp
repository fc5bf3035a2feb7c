/*
 * Implements the loopback HTTP server for the download tests. The constructor starts a thread that
 * accepts one connection at a time and answers it from a fixed table of paths. The destructor
 * shuts the listening socket down so that accept fails and the thread can be joined. The last
 * User-Agent is the only state shared with the test thread, and Lock guards it.
 */
#include "HttpTestServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <strings.h>
#include <zlib.h>

namespace tarnwick::test {

// The id exceeds 2^53 and p has a trailing zero, so the saved body matches only if its bytes are
// copied unchanged and never passed through a double.
const std::string HttpTestServer::DataBody = "[{\"id\":505874924095815681,\"p\":1.50},{\"id\":2,\"p\":\"x\"}]\n";

namespace {

void SendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE in the test process; an
        // error or a zero-byte send abandons the rest.
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// Every response closes the connection and states its length.
std::string Response(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string HexSize(std::size_t size) {
    char text[32];
    // Chunk sizes are written in hexadecimal, for example a 10-byte piece as a.
    std::snprintf(text, sizeof text, "%zx", size);
    return text;
}

// The bytes in gzip form.
std::string Gzip(const std::string& bytes) {
    z_stream stream{};
    // A window of 15 + 16 makes zlib write a gzip header and trailer instead of a zlib one.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("test HTTP server cannot compress");
    // deflateBound gives room for the whole output, so a single deflate call with Z_FINISH is
    // expected to reach Z_STREAM_END.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("test HTTP server cannot compress");
    return out;
}

} // namespace

HttpTestServer::HttpTestServer() {
    if (!Listener.listening())
        throw std::runtime_error("test HTTP server cannot listen");
    // The thread starts only after the listener is known to be open.
    Thread = std::thread([this] { Run(); });
}

HttpTestServer::~HttpTestServer() {
    // Shutting the socket down makes the blocked accept return an error, which ends Run, so join
    // returns.
    shutdown(Listener.fd(), SHUT_RDWR);
    Thread.join();
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Listener.port()) + path;
}

std::string HttpTestServer::LastUserAgent() const {
    std::lock_guard<std::mutex> guard(Lock);
    return UserAgent;
}

void HttpTestServer::Run() {
    for (;;) {
        const int client = accept(Listener.fd(), nullptr, nullptr);
        if (client < 0)
            return;
        Serve(client);
        close(client);
    }
}

void HttpTestServer::Serve(int client) {
    std::string request;
    char buffer[4096];
    // Only the request head is read; any request body is ignored.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // The path is the text between the first and second spaces of the request line, for example
    // /data.json from GET /data.json HTTP/1.1.
    const std::size_t pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    {
        const std::size_t agent = request.find("User-Agent: ");
        std::lock_guard<std::mutex> guard(Lock);
        // 12 is the length of "User-Agent: "; a request without that header records an empty
        // string.
        UserAgent = agent == std::string::npos ? "" : request.substr(agent + 12, request.find("\r\n", agent) - agent - 12);
        // Leading blanks of a header value are not part of it.
        UserAgent.erase(0, UserAgent.find_first_not_of(" \t"));
    }

    if (path == "/data.json") {
        SendAll(client, Response("200 OK", "Content-Type: application/json\r\n", DataBody));
    } else if (path == "/chunked.json") {
        std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Pieces are 10 bytes each with a shorter last one, and the zero-size chunk ends the body.
        for (std::size_t at = 0; at < DataBody.size(); at += 10) {
            const std::string piece = DataBody.substr(at, 10);
            reply += HexSize(piece.size()) + "\r\n" + piece + "\r\n";
        }
        SendAll(client, reply + "0\r\n\r\n");
    } else if (path == "/redirect") {
        SendAll(client, Response("302 Found", "Location: /data.json\r\n", "moved"));
    } else if (path == "/loop") {
        SendAll(client, Response("302 Found", "Location: /loop\r\n", ""));
    } else if (path == "/big") {
        // 64 pieces of 64 KiB make 4 MiB, announced up front and sent as separate writes.
        const std::string piece(65536, 'x');
        SendAll(client, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(64 * piece.size()) +
                            "\r\n\r\n");
        for (int i = 0; i < 64; ++i)
            SendAll(client, piece);
    } else if (path == "/gzip.json") {
        SendAll(client, Response("200 OK", "Content-Encoding: gzip\r\n", Gzip(DataBody)));
    } else if (path == "/bomb") {
        // Static, so the 16 MiB of zeros is compressed only at the first /bomb request.
        static const std::string bomb = Gzip(std::string(BombSize, '\0'));
        SendAll(client, Response("200 OK", "Content-Encoding: gzip\r\n", bomb));
    } else if (path == "/stall") {
        SendAll(client, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n[{\"a\":1}");
        // Sends nothing more until the client gives up.
        while (recv(client, buffer, sizeof buffer, 0) > 0) {
        }
    } else if (path == "/short") {
        // Announces 1000 bytes but sends only a few before the connection closes, so the client
        // gets a short body.
        SendAll(client, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n[{\"a\":1}");
    } else {
        SendAll(client, Response("404 Not Found", "Content-Type: text/html\r\n", "<html>no such page</html>"));
    }
}

} // namespace tarnwick::test
