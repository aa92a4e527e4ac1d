#pragma once

// The live server: the board for any browser, read-only, beside the PC.
//
//  - GET / : the self-contained live page (font, colours and script in it)
//  - GET /screen : text/plain, the hall's screen in the bench's forms
//  - GET / : gzip-compressed for browsers that take it, 304 for a repeat
//    visit that names its entity tag
//  - GET /events : text/event-stream, a screen event, then each change at
//    once after a quiet moment and at most 60 a second, the speaker's
//    changes, and an alive event after each second with no other
//  - HEAD as GET without the body; other methods 405; other paths 404
//  - on a loopback address only this machine's names as Host (421 for
//    others); one Host in an HTTP/1.1 request (400 otherwise)
//  - at most 256 connections: past that a newcomer closes the connection
//    that has waited longest for its headers, or gets 503 when every one
//    is served; headers within 5 s; a viewer whose bounded buffer fills is
//    dropped
//
// Boost.Beast on Asio, all viewers served from one thread of its own, an
// event's sends to all of them in one system call where the kernel allows. It
// takes the screen from its ScreenFeed by copy and hands the program
// nothing, so no viewer can hold the program up.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/serve/screen_feed.h"
#include "hosts/serve/serve_address.h"

namespace hosts {

struct LiveServerLimits {
    int connections = 256;
    int refusals_in_flight = 64;  // 503s being written; past that a newcomer is closed at once
    std::chrono::milliseconds header_deadline{5000};
    size_t header_bytes = 8192;
    size_t viewer_buffer_bytes = 48 * 1024;  // events queued for one viewer before it is dropped
    std::chrono::milliseconds keep_alive{1000};
    std::chrono::microseconds frame_interval{16667};  // 1/60 s
};

class LiveServer {
public:
    // Binds and starts serving on a thread of its own; nullptr and one line
    // saying why when it cannot listen there.
    static std::unique_ptr<LiveServer> Start(const ServeAddress& where, std::string& why_not,
                                             const LiveServerLimits& limits = {});
    // Stops serving and closes every connection.
    ~LiveServer();

    // Where the program hands its screens and tones.
    ScreenFeed& Feed();
    // The port listened on (the chosen one when 0 was asked for).
    uint16_t Port() const;

    // What a server with these rules (its address and port as asked) answers
    // when input is one connection's whole input: the real parser, limits
    // and routes, run on this thread over a loopback connection of its
    // own, with a blank screen. For the fuzz target and the tests.
    static std::string AnswerConnection(std::string_view input, const ServeAddress& rules,
                                        const LiveServerLimits& limits = {});

    class Impl;

private:
    explicit LiveServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace hosts
