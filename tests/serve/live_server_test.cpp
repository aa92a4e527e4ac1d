#include <gtest/gtest.h>

#include <boost/beast/zlib/inflate_stream.hpp>
#include <boost/crc.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "hosts/serve/live_events.h"
#include "hosts/serve/live_page.h"
#include "hosts/serve/live_routes.h"
#include "hosts/serve/live_server.h"
#include "hosts/serve/screen_feed.h"
#include "hosts/serve/send_batch.h"

namespace hosts {
namespace {

TEST(RouteOf, OnlyThreeResourcesAndTwoMethods) {
    const std::tuple<const char*, const char*, LiveRoute> cases[] = {
        {"GET", "/", LiveRoute::Page},
        {"HEAD", "/", LiveRoute::Page},
        {"GET", "/screen", LiveRoute::Screen},
        {"GET", "/screen?now=1", LiveRoute::Screen},
        {"GET", "/events", LiveRoute::Events},
        {"HEAD", "/events", LiveRoute::Events},
        {"GET", "/events/", LiveRoute::NotFound},
        {"GET", "/Screen", LiveRoute::NotFound},
        {"GET", "/../etc/passwd", LiveRoute::NotFound},
        {"GET", "/screen/../../etc/passwd", LiveRoute::NotFound},
        {"GET", "//screen", LiveRoute::NotFound},
        {"GET", "", LiveRoute::NotFound},
        {"GET", "http://example.com/", LiveRoute::NotFound},
        {"POST", "/", LiveRoute::MethodNotAllowed},
        {"get", "/", LiveRoute::MethodNotAllowed},
        {"OPTIONS", "*", LiveRoute::MethodNotAllowed},
    };
    for (const auto& [method, target, route] : cases) EXPECT_EQ(RouteOf(method, target), route) << method << " " << target;
}

TEST(HostAllowed, OnLoopbackOnlyThisMachinesNames) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"localhost", "127.0.0.1", true},
        {"LocalHost:8025", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1:8025", "127.0.0.1", true},
        {"127.4.5.6:8025", "127.0.0.1", true},  // any loopback address
        {"[::1]", "127.0.0.1", true},
        {"[::1]:8025", "::1", true},
        {"localhost:8026", "127.0.0.1", false},  // another port is another server
        {"localhost:", "127.0.0.1", false},
        {"localhost.", "127.0.0.1", false},
        {"scoreboard.example", "127.0.0.1", false},  // a name made to resolve here
        {"scoreboard.example:8025", "::1", false},
        {"127.0.0.1.example", "127.0.0.1", false},
        {"10.0.0.5:8025", "127.0.0.1", false},
        {"[::1", "127.0.0.1", false},
        {"::1", "::1", false},  // IPv6 only in brackets
        {"[::ffff:127.0.0.1]", "::1", true},
        {"", "127.0.0.1", false},
        {"scoreboard.example", "0.0.0.0", true},  // every address: every name
        {"scoreboard.example", "::", true},
        {"anything", "192.168.1.5", true},
    };
    for (const auto& [host, bound, allowed] : cases) {
        EXPECT_EQ(HostAllowed(host, bound, 8025), allowed) << host << " on " << bound;
    }
}

TEST(AcceptsGzip, WeightsAndTheWildcard) {
    const std::pair<const char*, bool> cases[] = {
        {"gzip, deflate, br", true}, {"GZIP", true},         {"x-gzip", true},          {"br;q=1.0, gzip;q=0.8", true},
        {"gzip;q=0", false},         {"gzip; q=0.000", false}, {"*", true},             {"*;q=0", false},
        {"gzip;q=0, *", false},      {"identity", false},     {"", false},               {"deflate, br", false},
        {"gzipx", false},
    };
    for (const auto& [field, accepts] : cases) EXPECT_EQ(AcceptsGzip(field), accepts) << field;
}

TEST(NamesEntityTag, WeakComparisonAndLists) {
    const std::pair<const char*, bool> cases[] = {
        {"\"abc\"", true}, {"W/\"abc\"", true}, {"\"x\", \"abc\"", true}, {"*", true},
        {"\"abcd\"", false}, {"abc", false},     {"", false},
    };
    for (const auto& [field, names] : cases) EXPECT_EQ(NamesEntityTag(field, "\"abc\""), names) << field;
}

// The status of each answer in a connection's output, in order.
std::vector<int> Statuses(const std::string& answer) {
    std::vector<int> statuses;
    for (size_t at = answer.find("HTTP/1."); at != std::string::npos; at = answer.find("HTTP/1.", at + 1)) {
        statuses.push_back(std::stoi(answer.substr(at + 9, 3)));
    }
    return statuses;
}

std::string Field(const std::string& answer, const std::string& name) {
    const size_t at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    const size_t start = at + 4 + name.size();
    return answer.substr(start, answer.find("\r\n", start) - start);
}

TEST(LiveServerAnswers, TheHostRuleOnLoopbackAndOnEveryAddress) {
    struct Case {
        const char* request;
        int loopback;
        int everywhere;
    };
    const Case cases[] = {
        {"GET /screen HTTP/1.1\r\nHost: localhost:8025\r\n\r\n", 200, 200},
        {"GET /screen HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, 200},
        {"GET /screen HTTP/1.1\r\nHost: rebound.example\r\n\r\n", 421, 200},
        {"GET /events HTTP/1.1\r\nHost: rebound.example:8025\r\n\r\n", 421, 200},
        {"GET /nothing HTTP/1.1\r\nHost: rebound.example\r\n\r\n", 421, 404},
        {"GET /screen HTTP/1.1\r\n\r\n", 400, 400},  // RFC 9112: HTTP/1.1 names its host
        {"GET /screen HTTP/1.1\r\nHost: localhost\r\nHost: localhost\r\n\r\n", 400, 400},
        {"GET /screen HTTP/1.1\r\nHost: localhost\r\nHost: rebound.example\r\n\r\n", 400, 400},
        {"GET /screen HTTP/1.0\r\n\r\n", 200, 200},  // before Host was required
    };
    for (const auto& c : cases) {
        ServeAddress loopback{"127.0.0.1", 8025};
        ServeAddress everywhere{"0.0.0.0", 8025};
        EXPECT_EQ(Statuses(LiveServer::AnswerConnection(c.request, loopback)), std::vector<int>{c.loopback}) << c.request;
        EXPECT_EQ(Statuses(LiveServer::AnswerConnection(c.request, everywhere)), std::vector<int>{c.everywhere})
            << c.request;
    }
}

// The bytes a gzip member (RFC 1952) holds, its header as the server's
// own (no optional fields) and its check and length verified.
std::string Gunzip(std::string_view bytes) {
    namespace zlib = boost::beast::zlib;
    if (bytes.size() < 18 || bytes.substr(0, 4) != std::string_view("\x1f\x8b\x08\x00", 4)) return "not gzip";
    zlib::inflate_stream inflate;
    std::string out(1 << 20, '\0');
    zlib::z_params stream;
    stream.next_in = bytes.data() + 10;
    stream.avail_in = bytes.size() - 18;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    boost::beast::error_code error;
    inflate.write(stream, zlib::Flush::finish, error);
    EXPECT_TRUE(!error || error == zlib::error::end_of_stream) << error.message();
    out.resize(stream.total_out);
    boost::crc_32_type crc;
    crc.process_bytes(out.data(), out.size());
    const auto little_endian = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return value;
    };
    EXPECT_EQ(little_endian(bytes.size() - 8), crc.checksum());
    EXPECT_EQ(little_endian(bytes.size() - 4), out.size());
    return out;
}

TEST(LiveServerAnswers, ThePageCompressedWhereGzipIsTakenAndNotSentTwice) {
    const ServeAddress where{"127.0.0.1", 8025};
    const std::string plain = LiveServer::AnswerConnection("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", where);
    const std::string packed = LiveServer::AnswerConnection(
        "GET / HTTP/1.1\r\nHost: localhost\r\nAccept-Encoding: gzip, deflate, br\r\n\r\n", where);
    ASSERT_EQ(Statuses(plain.substr(0, 20)), std::vector<int>{200});
    ASSERT_EQ(Statuses(packed.substr(0, 20)), std::vector<int>{200});
    EXPECT_EQ(Field(plain, "Content-Encoding"), "");
    EXPECT_EQ(Field(packed, "Content-Encoding"), "gzip");
    for (const std::string* answer : {&plain, &packed}) EXPECT_EQ(Field(*answer, "Vary"), "Accept-Encoding");
    const std::string plain_body = plain.substr(plain.find("\r\n\r\n") + 4);
    const std::string packed_body = packed.substr(packed.find("\r\n\r\n") + 4);
    EXPECT_EQ(plain_body, kLivePage);
    EXPECT_LE(packed_body.size(), 25u * 1024);  // on the wire
    EXPECT_EQ(Gunzip(packed_body), kLivePage);

    // A repeat visit names the tag of the form it has: 304 and nothing more,
    // on the same connection; the other form's tag is not this one's.
    const std::string tag = Field(packed, "ETag");
    ASSERT_NE(tag, Field(plain, "ETag"));
    const std::string repeat = "GET / HTTP/1.1\r\nHost: localhost\r\nAccept-Encoding: gzip\r\nIf-None-Match: " + tag +
                               "\r\n\r\nHEAD / HTTP/1.1\r\nHost: localhost\r\nIf-None-Match: " + tag + "\r\n\r\n";
    const std::string answers = LiveServer::AnswerConnection(repeat, where);
    EXPECT_EQ(Statuses(answers), (std::vector<int>{304, 200}));
    EXPECT_EQ(Field(answers, "ETag"), tag);
    EXPECT_EQ(answers.find("Content-Length: 0"), std::string::npos);
    EXPECT_LT(answers.size(), 1000u);
}

#ifndef _WIN32
// Each socket of a batch gets the bytes once, however many; a full one takes
// none and a closed one fails, neither holding up the rest. Where the kernel
// gives no ring, nothing is sent and every send is left to the caller.
TEST(SendBatch, EachSocketOnceAFullOneTakesNoneAClosedOneFails) {
    auto pair = [] {
        std::array<int, 2> ends{};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends.data()), 0);
        return ends;
    };
    // Two open ones, as a socket's buffer counts a small send as more.
    const std::array<std::array<int, 2>, 2> open = {pair(), pair()};
    const auto full = pair(), closed = pair();
    const std::string filler(4096, 'f');
    for (size_t size : {filler.size(), size_t{1}}) {
        while (send(full[0], filler.data(), size, MSG_NOSIGNAL) > 0) {
        }
    }
    close(closed[1]);
    const std::string event = "event: change\ndata: {}\n\n";
    // Past one submission's worth, the same sockets many times over.
    std::vector<SendBatch::Socket> sockets;
    for (int i = 0; i < 300; ++i) sockets.push_back(open[i % 2][0]);
    sockets[7] = full[0];
    sockets[8] = closed[0];
    std::vector<ptrdiff_t> taken(sockets.size());
    SendBatch batch;
    for (int round = 0; round < 2; ++round) {
        batch.Send(sockets, event, taken);
        std::array<std::string, 2> arrived;
        for (int end = 0; end < 2; ++end) {
            arrived[end].resize(sockets.size() * event.size());
            const ssize_t got = recv(open[end][1], arrived[end].data(), arrived[end].size(), MSG_DONTWAIT);
            arrived[end].resize(got > 0 ? size_t(got) : 0);
        }
        if (taken[0] == SendBatch::kUnsent) {
            EXPECT_EQ(std::count(taken.begin(), taken.end(), SendBatch::kUnsent), ptrdiff_t(taken.size()));
            EXPECT_EQ(arrived[0].size() + arrived[1].size(), 0u);
            continue;
        }
        EXPECT_EQ(taken[7], 0);
        EXPECT_EQ(taken[8], SendBatch::kFailed);
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (i != 7 && i != 8) {
                ASSERT_EQ(taken[i], ptrdiff_t(event.size())) << "send " << i;
            }
        }
        // 7 and 8 took the place of one send to each.
        for (const std::string& bytes : arrived) {
            ASSERT_EQ(bytes.size(), (sockets.size() / 2 - 1) * event.size());
            for (size_t at = 0; at < bytes.size(); at += event.size()) ASSERT_EQ(bytes.substr(at, event.size()), event);
        }
    }
    for (int end : {open[0][0], open[0][1], open[1][0], open[1][1], full[0], full[1], closed[0]}) close(end);
}
#endif

TEST(AppendBase64, StandardAlphabetAndPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\x01", "//4B"},
    };
    for (const auto& [bytes, text] : cases) {
        std::string out;
        AppendBase64(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(out, text) << bytes;
    }
}

ScreenCopy BlankScreen() {
    ScreenCopy screen;
    for (size_t i = 0; i < screen.cells.size(); i += 2) {
        screen.cells[i] = ' ';
        screen.cells[i + 1] = 0x07;
    }
    return screen;
}

TEST(EncodeChangeEvent, RunsOfChangedCellsJoinAcrossShortGaps) {
    const ScreenCopy before = BlankScreen();
    ScreenCopy after = before;
    EXPECT_EQ(EncodeChangeEvent(before, after), "");
    after.cells[0] = 'A';           // cell 0
    after.cells[2 * 4 + 1] = 0x0F;  // cell 4: within four cells, the same run
    after.cells[2 * 100] = 'B';     // cell 100: a run of its own
    std::string run1, run2;
    AppendBase64(run1, after.cells.data(), 10);
    AppendBase64(run2, after.cells.data() + 200, 2);
    EXPECT_EQ(EncodeChangeEvent(before, after),
              "event: change\ndata: {\"cursor\":[0,0,1,6,7],\"shape\":[6,8,8],\"mono\":0,\"runs\":[[0,\"" + run1 + "\"],[100,\"" + run2 +
                  "\"]]}\n\n");
}

TEST(EncodeChangeEvent, TheCursorAloneIsAChange) {
    const ScreenCopy before = BlankScreen();
    ScreenCopy after = before;
    after.shown.cursor_visible = false;
    after.shown.cursor_row = 24;
    EXPECT_EQ(EncodeChangeEvent(before, after), "event: change\ndata: {\"cursor\":[0,24,0,6,7],\"shape\":[6,8,8],\"mono\":0,\"runs\":[]}\n\n");
}

TEST(EncodeSoundEvent, MillisecondsAndTheTimersFrequency) {
    using namespace std::chrono_literals;
    console::ToneEvent on;
    on.time = 1'234'567ns;
    on.on = true;
    on.asked_hz = 1000;
    on.divisor = 1193;  // 1193182 / 1000
    console::ToneEvent off;
    off.time = 3'000'000ns;
    EXPECT_EQ(EncodeSoundEvent({on, off}), "event: sound\ndata: {\"tones\":[[1.234,1000.15],[3.000,0.00]]}\n\n");
}

TEST(ScreenFeed, GivesTheNewestScreenOnceAndEveryTone) {
    ScreenFeed feed;
    ScreenCopy taken;
    EXPECT_FALSE(feed.TakeScreen(taken));
    ScreenCopy first = BlankScreen(), second = BlankScreen();
    first.cells[0] = '1';
    second.cells[0] = '2';
    feed.Publish(first.View());
    feed.Publish(second.View());
    ASSERT_TRUE(feed.TakeScreen(taken));
    EXPECT_EQ(taken.cells[0], '2');
    EXPECT_FALSE(feed.TakeScreen(taken));

    std::vector<console::ToneEvent> tones;
    for (size_t i = 0; i < ScreenFeed::kToneCapacity + 10; ++i) {
        console::ToneEvent tone;
        tone.asked_hz = static_cast<int>(i);
        feed.PublishTone(tone);
    }
    feed.TakeTones(tones);
    ASSERT_EQ(tones.size(), ScreenFeed::kToneCapacity);  // the ones past a full ring are dropped
    EXPECT_EQ(tones.front().asked_hz, 0);
    EXPECT_EQ(tones.back().asked_hz, static_cast<int>(ScreenFeed::kToneCapacity - 1));
}

}  // namespace
}  // namespace hosts
