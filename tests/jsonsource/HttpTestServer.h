#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for the download tests.
// It serves one connection at a time and closes each after its response.
#include "support/LoopbackListener.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    std::string Url(const std::string& path) const;
    // The User-Agent header of the last request.
    std::string LastUserAgent() const;

    // Paths served:
    //   /data.json      200 with Content-Length, body DataBody
    //   /chunked.json   200 with chunked transfer encoding, body DataBody in pieces
    //   /redirect       302 to /data.json;  /loop  302 to itself
    //   /missing        404 with an HTML error page
    //   /big            200 with 4 MiB of "x", sent in pieces
    //   /short          200 announcing more bytes than it sends
    //   /stall          200 sending a first piece, then nothing until the client closes
    //   /gzip.json      200, body DataBody gzip-compressed (Content-Encoding: gzip)
    //   /bomb           200, 16 KiB of gzip that decode to BombSize zero bytes
    static const std::string DataBody;
    static constexpr std::size_t BombSize = 16 << 20;

private:
    void Run();
    void Serve(int client);

    LoopbackListener Listener;
    std::thread Thread;
    mutable std::mutex Lock;
    std::string UserAgent;
};

} // namespace tarnwick::test
