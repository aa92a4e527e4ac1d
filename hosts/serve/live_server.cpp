#include "hosts/serve/live_server.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/common/host_thread.h"
#include "hosts/common/screen_text.h"
#include "hosts/serve/live_events.h"
#include "hosts/serve/live_page.h"
#include "hosts/serve/live_routes.h"
#include "hosts/serve/send_batch.h"

namespace hosts {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Message = std::shared_ptr<const std::string>;

namespace {

// The whole answer to a connection past the limit, made once.
const std::string& Refusal() {
    static const std::string answer = [] {
        const std::string body = "The scoreboard has all the viewers it can serve; try again shortly.\n";
        return "HTTP/1.1 503 Service Unavailable\r\n"
               "Content-Type: text/plain; charset=utf-8\r\n"
               "Content-Length: " + std::to_string(body.size()) + "\r\n"
               "Retry-After: 5\r\n"
               "Connection: close\r\n"
               "\r\n" + body;
    }();
    return answer;
}

// The page draws only what it carries and talks only to where it came from.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'";

constexpr int kViewerSocketBuffer = 32 * 1024;

// Changes this many in a row go out at once; past them, one every frame
// interval. So a change after a quiet moment (a point scored just after a
// tenth) never waits for the pacing, and a flood is still held to 60 a second.
constexpr int kFrameBurst = 3;

constexpr std::string_view kTextType = "text/plain; charset=utf-8";

class Connection;

}  // namespace

class LiveServer::Impl {
public:
    explicit Impl(const LiveServerLimits& chosen) : limits(chosen) {}
    ~Impl() {
        if (thread.joinable()) {
            io->context.stop();
            thread.join();
        }
        // io goes first, and with it every connection, while the lists that
        // their destructors leave are still here.
        io.reset();
    }

    void Begin();
    void Accept();
    // Makes room at the limit by closing the connection that has waited
    // longest for its request's headers; false when none is waiting.
    bool EvictLongestWaiting();
    void OnFeed();
    void Broadcast();
    void SendToEveryViewer(const Message& message);
    // An alive event for every viewer once a second has gone by with no
    // other; due is when the next may be.
    void KeepAlive(Clock::time_point due);
    // The whole-screen event for a viewer that comes in now.
    Message ScreenEvent();

    LiveServerLimits limits;
    ServeAddress where;  // as asked, for the Host rule
    ScreenFeed feed;
    ScreenCopy sent;  // the screen as every viewer has it
    Message screen_event;
    std::vector<console::ToneEvent> tones;
    std::vector<Connection*> viewers;
    std::vector<Connection*> broadcast_to;  // the viewers a broadcast goes to, kept to spare an allocation
    std::vector<Connection*> keeping_up;    // of those, the ones it goes to straight
    std::vector<SendBatch::Socket> keeping_up_sockets;
    std::vector<ptrdiff_t> taken;  // what each of those sockets took
    SendBatch send_batch;
    Clock::time_point last_broadcast{};  // when every viewer was last sent an event
    // Connections waiting for a request's headers, the longest waiting first.
    std::list<Connection*> awaiting_headers;
    int connections = 0;  // open ones
    int refusals = 0;
    // The pacing, a token bucket kept as a time (the generic cell rate
    // algorithm): a broadcast may go out once now has reached pace less
    // the burst, and moves pace on by one frame interval.
    Clock::time_point pace{};
    bool frame_pending = false;
    uint16_t port = 0;
    std::thread thread;

    struct Io {
        asio::io_context context{1};
        tcp::acceptor acceptor{context};
        asio::steady_timer frame_timer{context};
        asio::steady_timer keep_alive_timer{context};
        asio::steady_timer accept_retry{context};
    };
    // Last, so that it is destroyed first.
    std::unique_ptr<Io> io = std::make_unique<Io>();
};

namespace {

// One connection: requests read with a deadline, answered, and for /events
// a viewer with its own bounded queue of events.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, LiveServer::Impl& server) : stream_(std::move(socket)), server_(server) {
        ++server_.connections;
    }
    ~Connection() {
        if (!closed_) --server_.connections;
        StopAwaiting();
        Unlist();
    }

    void Start() { ReadRequest(); }

    // Sends an event, at once when the viewer is keeping up; queues what the
    // socket does not take. A viewer that has this much unread is dropped.
    void Send(const Message& message) {
        if (closed_) return;
        if (KeepingUp()) SendNow(*message);
        TakeUp(message);
    }

    // True when nothing waits for this viewer: an event may go straight
    // into its socket.
    bool KeepingUp() const { return !closed_ && listed_ && queue_.empty(); }

    SendBatch::Socket Socket() { return stream_.socket().native_handle(); }

    // One send() of the event on the nonblocking socket.
    void SendNow(const std::string& event) {
        beast::error_code error;
        const size_t written = stream_.socket().write_some(asio::buffer(event), error);
        const bool full = error == asio::error::would_block || error == asio::error::try_again;
        SentStraight(!error ? static_cast<ptrdiff_t>(written) : full ? 0 : SendBatch::kFailed);
    }

    // What a send straight into the socket left for TakeUp: the bytes it
    // took, or SendBatch::kFailed.
    void SentStraight(ptrdiff_t taken) {
        sent_now_ = taken > 0 ? static_cast<size_t>(taken) : 0;
        send_failed_ = taken == SendBatch::kFailed;
        sent_straight_ = true;
    }

    // Queues what was not sent straight (or the whole event, when the
    // viewer was behind), or drops the viewer.
    void TakeUp(const Message& message) {
        if (closed_) return;
        size_t written = 0;
        if (sent_straight_) {
            sent_straight_ = false;
            if (send_failed_) {
                Close();
                return;
            }
            written = sent_now_;
            if (written == message->size()) return;
        }
        if (queued_bytes_ + message->size() - written > server_.limits.viewer_buffer_bytes) {
            Close();
            return;
        }
        if (queue_.empty()) front_written_ = written;
        queued_bytes_ += message->size() - written;
        queue_.push_back(message);
        if (!writing_) WriteNext();
    }

    // Closes a connection that is only waiting for its headers, to make room.
    void Evict() { Close(); }

private:
    void ReadRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<uint32_t>(server_.limits.header_bytes));
        stream_.expires_after(server_.limits.header_deadline);
        StopAwaiting();
        awaiting_ = server_.awaiting_headers.insert(server_.awaiting_headers.end(), this);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, size_t) { self->OnRequest(error); });
    }

    void StopAwaiting() {
        if (!awaiting_) return;
        server_.awaiting_headers.erase(*awaiting_);
        awaiting_.reset();
    }

    void OnRequest(beast::error_code error) {
        StopAwaiting();
        if (closed_) return;
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            Answer(http::status::request_header_fields_too_large, "The request's header is too large.\n", false,
                   false);
            return;
        }
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::operation_aborted || error == asio::error::connection_reset ||
            error == asio::error::eof) {
            Close();
            return;
        }
        if (error) {
            Answer(http::status::bad_request, "Bad request.\n", false, false);
            return;
        }
        const auto& request = parser_->get();
        const bool head = request.method() == http::verb::head;
        const bool keep_alive = request.keep_alive();
        // RFC 9112, 3.2: an HTTP/1.1 request names its host exactly once.
        const auto hosts = request.equal_range(http::field::host);
        const auto host_fields = std::distance(hosts.first, hosts.second);
        if (host_fields > 1 || (host_fields == 0 && request.version() >= 11)) {
            Answer(http::status::bad_request, "A request names its host once.\n", false, false);
            return;
        }
        if (host_fields == 1 && !HostAllowed(std::string_view(hosts.first->value().data(), hosts.first->value().size()),
                                             server_.where.address, server_.port)) {
            Answer(http::status::misdirected_request, "This scoreboard answers only to this machine's own names.\n",
                   false, false);
            return;
        }
        switch (RouteOf(std::string_view(request.method_string().data(), request.method_string().size()),
                        std::string_view(request.target().data(), request.target().size()))) {
        case LiveRoute::Page: AnswerPage(head, keep_alive); break;
        case LiveRoute::Screen: {
            std::string text;
            const console::TextScreen screen = server_.sent.View();
            AppendScreenLines(text, screen);
            AppendAttrLines(text, screen);
            AppendCursorLine(text, screen);
            Answer(http::status::ok, std::move(text), head, keep_alive);
            break;
        }
        case LiveRoute::Events: StartEvents(head); break;
        case LiveRoute::NotFound: Answer(http::status::not_found, "Not found.\n", head, keep_alive); break;
        case LiveRoute::MethodNotAllowed:
            Answer(http::status::method_not_allowed, "Only GET and HEAD.\n", false, false);
            break;
        }
    }

    // The page from the program's one copy, compressed where the browser
    // takes gzip; a browser that has this form already is told so (304).
    void AnswerPage(bool head, bool keep_alive) {
        const auto& request = parser_->get();
        const auto accept = request[http::field::accept_encoding];
        const bool gzip = AcceptsGzip(std::string_view(accept.data(), accept.size()));
        const std::string_view tag = gzip ? kLivePageGzipTag : kLivePageTag;
        const auto known = request[http::field::if_none_match];
        const bool unchanged = NamesEntityTag(std::string_view(known.data(), known.size()), tag);
        auto& response = Prepare(unchanged ? http::status::not_modified : http::status::ok);
        // Kept, but asked for again at each visit: the page changes only
        // with the program, and then its tag does.
        response.set(http::field::cache_control, "no-cache");
        response.set(http::field::etag, beast::string_view(tag.data(), tag.size()));
        response.set(http::field::vary, "Accept-Encoding");
        if (unchanged) {
            Write(std::string_view{}, true, keep_alive, false);
            return;
        }
        response.set(http::field::content_type, "text/html; charset=utf-8");
        response.set("Content-Security-Policy", beast::string_view(kPagePolicy.data(), kPagePolicy.size()));
        if (gzip) response.set(http::field::content_encoding, "gzip");
        Write(gzip ? kLivePageGzip : kLivePage, head, keep_alive);
    }

    void Answer(http::status status, std::string body, bool head, bool keep_alive) {
        answer_text_ = std::move(body);
        auto& response = Prepare(status);
        response.set(http::field::content_type, beast::string_view(kTextType.data(), kTextType.size()));
        response.set(http::field::cache_control, "no-store");
        if (status == http::status::method_not_allowed) response.set(http::field::allow, "GET, HEAD");
        Write(answer_text_, head, keep_alive);
    }

    http::response<http::span_body<const char>>& Prepare(http::status status) {
        const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
        response_.emplace(status, version);
        response_->set("X-Content-Type-Options", "nosniff");
        return *response_;
    }

    // body stays put until the answer is written: the connection's own text,
    // or the page, which is served from the program's one copy and never
    // copied for each viewer.
    void Write(std::string_view body, bool head, bool keep_alive, bool with_length = true) {
        response_->keep_alive(keep_alive);
        if (!head) response_->body() = http::span_body<const char>::value_type(body.data(), body.size());
        if (with_length) response_->content_length(body.size());
        stream_.expires_after(server_.limits.header_deadline);
        http::async_write(stream_, *response_,
                          [self = shared_from_this(), keep_alive](beast::error_code error, size_t) {
                              self->response_.reset();
                              self->answer_text_.clear();
                              if (error || !keep_alive) {
                                  self->Close();
                                  return;
                              }
                              self->ReadRequest();
                          });
    }

    void StartEvents(bool head) {
        events_header_.emplace(http::status::ok, parser_->get().version());
        events_header_->set(http::field::content_type, "text/event-stream");
        events_header_->set(http::field::cache_control, "no-store");
        events_header_->set("X-Accel-Buffering", "no");  // proxies pass each event on at once
        // The stream ends when the connection does.
        events_header_->keep_alive(false);
        serializer_.emplace(*events_header_);
        stream_.expires_after(server_.limits.header_deadline);
        http::async_write_header(stream_, *serializer_,
                                 [self = shared_from_this(), head](beast::error_code error, size_t) {
                                     self->serializer_.reset();
                                     self->events_header_.reset();
                                     if (error || head) {
                                         self->Close();
                                         return;
                                     }
                                     self->BecomeViewer();
                                 });
    }

    void BecomeViewer() {
        if (closed_) return;
        // From here the viewer only reads; its deadline is its buffer.
        stream_.expires_never();
        // A fixed kernel buffer too, so a viewer that stops reading costs
        // no more there than here.
        beast::error_code ignored;
        stream_.socket().set_option(asio::socket_base::send_buffer_size(kViewerSocketBuffer), ignored);
        stream_.socket().non_blocking(true, ignored);
        // Each event goes out as it is written, never held for an earlier one's acknowledgement.
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        parser_.reset();
        buffer_.clear();
        buffer_.shrink_to_fit();
        server_.viewers.push_back(this);
        listed_ = true;
        static const Message start = std::make_shared<const std::string>(kEventStreamStart);
        Send(start);
        Send(server_.ScreenEvent());
        Drain();
    }

    // Reads and ignores what a viewer sends, to see at once when it leaves.
    void Drain() {
        stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code error, size_t) {
            if (error) {
                self->Close();
                return;
            }
            self->Drain();
        });
    }

    void WriteNext() {
        if (queue_.empty() || closed_) {
            writing_ = false;
            return;
        }
        writing_ = true;
        asio::async_write(stream_, asio::buffer(*queue_.front()) + front_written_,
                          [self = shared_from_this()](beast::error_code error, size_t) {
                              self->queued_bytes_ -= self->queue_.front()->size() - self->front_written_;
                              self->front_written_ = 0;
                              self->queue_.pop_front();
                              if (error) {
                                  self->Close();
                                  return;
                              }
                              self->WriteNext();
                          });
    }

    void Unlist() {
        if (!listed_) return;
        listed_ = false;
        auto& viewers = server_.viewers;
        viewers.erase(std::remove(viewers.begin(), viewers.end(), this), viewers.end());
    }

    void Close() {
        if (closed_) return;
        closed_ = true;
        --server_.connections;
        StopAwaiting();
        Unlist();
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    LiveServer::Impl& server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::response<http::span_body<const char>>> response_;
    std::string answer_text_;  // the body of an answer being written, when it is the connection's own
    std::optional<http::response<http::empty_body>> events_header_;
    std::optional<http::response_serializer<http::empty_body>> serializer_;
    std::optional<std::list<Connection*>::iterator> awaiting_;  // in the server's awaiting_headers
    std::deque<Message> queue_;
    size_t queued_bytes_ = 0;  // not yet in the socket
    size_t front_written_ = 0;  // of the first queued event, already in the socket
    bool writing_ = false;
    // What a send straight left: bytes taken by the socket, and whether it failed.
    size_t sent_now_ = 0;
    bool sent_straight_ = false;
    bool send_failed_ = false;
    bool listed_ = false;
    bool closed_ = false;
    std::array<char, 64> drain_{};
};

// A connection past the limit: told so in one write, then closed.
void Refuse(tcp::socket socket, LiveServer::Impl& server) {
    if (server.refusals >= server.limits.refusals_in_flight) return;  // closed as it goes
    ++server.refusals;
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    stream->expires_after(server.limits.header_deadline);
    asio::async_write(*stream, asio::buffer(Refusal()),
                      [stream, &server](beast::error_code, size_t) {
                          --server.refusals;
                          beast::error_code ignored;
                          stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
                          stream->close();
                      });
}

}  // namespace

void LiveServer::Impl::Begin() {
    // The program's thread wakes the server by posting to its loop.
    feed.SetWaker([this] { asio::post(io->context, [this] { OnFeed(); }); });
    Accept();
    KeepAlive(Clock::now() + limits.keep_alive);
}

void LiveServer::Impl::Accept() {
    io->acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) {
            // Out of descriptors, most likely: try again shortly rather than spin.
            io->accept_retry.expires_after(std::chrono::milliseconds(50));
            io->accept_retry.async_wait([this](beast::error_code wait_error) {
                if (!wait_error) Accept();
            });
            return;
        }
        // Connections that send their headers a byte at a time cannot keep
        // a viewer out: the one that has waited longest makes room.
        if (connections >= limits.connections) EvictLongestWaiting();
        if (connections >= limits.connections) {
            Refuse(std::move(socket), *this);
        } else {
            std::make_shared<Connection>(std::move(socket), *this)->Start();
        }
        Accept();
    });
}

bool LiveServer::Impl::EvictLongestWaiting() {
    if (awaiting_headers.empty()) return false;
    awaiting_headers.front()->Evict();
    return true;
}

void LiveServer::Impl::OnFeed() {
    feed.Rearm();
    if (frame_pending) return;
    const Clock::time_point due = pace - limits.frame_interval * (kFrameBurst - 1);
    if (Clock::now() >= due) {
        Broadcast();
        return;
    }
    // Past the burst, changes coalesce until the pacing lets the next go.
    frame_pending = true;
    io->frame_timer.expires_at(due);
    io->frame_timer.async_wait([this](beast::error_code error) {
        if (error) return;
        frame_pending = false;
        Broadcast();
    });
}

void LiveServer::Impl::Broadcast() {
    const Clock::time_point now = Clock::now();
    pace = std::max(pace, now) + limits.frame_interval;
    std::string events;
    ScreenCopy newest;
    if (feed.TakeScreen(newest)) {
        events = EncodeChangeEvent(sent, newest);
        sent = newest;
        if (!events.empty()) screen_event.reset();
    }
    tones.clear();
    feed.TakeTones(tones);
    if (!tones.empty()) events += EncodeSoundEvent(tones);
    if (events.empty() || viewers.empty()) return;
    // Encoded once, the same bytes for every viewer.
    SendToEveryViewer(std::make_shared<const std::string>(std::move(events)));
    last_broadcast = now;
}

void LiveServer::Impl::SendToEveryViewer(const Message& message) {
    // A viewer dropped on the way leaves the list; go over a copy. Those
    // keeping up get it straight into their sockets, all in one system call
    // where the system allows; the rest, and what a full socket left, after.
    broadcast_to = viewers;
    keeping_up.clear();
    keeping_up_sockets.clear();
    for (Connection* viewer : broadcast_to) {
        if (!viewer->KeepingUp()) continue;
        keeping_up.push_back(viewer);
        keeping_up_sockets.push_back(viewer->Socket());
    }
    taken.resize(keeping_up.size());
    send_batch.Send(keeping_up_sockets, *message, taken);
    for (size_t i = 0; i < keeping_up.size(); ++i) {
        if (taken[i] == SendBatch::kUnsent) {
            keeping_up[i]->SendNow(*message);
        } else {
            keeping_up[i]->SentStraight(taken[i]);
        }
    }
    for (Connection* viewer : broadcast_to) viewer->TakeUp(message);
}

void LiveServer::Impl::KeepAlive(Clock::time_point due) {
    io->keep_alive_timer.expires_at(due);
    io->keep_alive_timer.async_wait([this](beast::error_code error) {
        if (error) return;
        // While the board changes, its changes say the program is there; a
        // viewer that came in since the last had its screen then.
        const Clock::time_point now = Clock::now();
        if (now < last_broadcast + limits.keep_alive) {
            KeepAlive(last_broadcast + limits.keep_alive);
            return;
        }
        static const Message alive = std::make_shared<const std::string>(kKeepAliveEvent);
        SendToEveryViewer(alive);
        KeepAlive(now + limits.keep_alive);
    });
}

Message LiveServer::Impl::ScreenEvent() {
    if (!screen_event) screen_event = std::make_shared<const std::string>(EncodeScreenEvent(sent));
    return screen_event;
}

std::unique_ptr<LiveServer> LiveServer::Start(const ServeAddress& where, std::string& why_not,
                                              const LiveServerLimits& limits) {
    auto impl = std::make_unique<Impl>(limits);
    impl->where = where;
    const std::string place = where.address + ":" + std::to_string(where.port);
    beast::error_code error;
    const auto address = asio::ip::make_address(where.address, error);
    if (error) {
        why_not = "cannot serve on " + place + ": '" + where.address + "' is not an IP address";
        return nullptr;
    }
    const tcp::endpoint endpoint(address, where.port);
    auto& acceptor = impl->io->acceptor;
    acceptor.open(endpoint.protocol(), error);
#ifdef _WIN32
    // Windows lets a port be listened on again while the last run's
    // connections close; its SO_REUSEADDR would let this program take a
    // port that another one listens on, so the port is held exclusively.
    using ExclusiveAddressUse = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    if (!error) acceptor.set_option(ExclusiveAddressUse(true), error);
    // A port another program holds exclusively is refused as access denied.
    const bool port_taken_as_denied = true;
#else
    // Lets a restarted program listen again at once, past connections of
    // the last run still closing; a live listener still makes the port in use.
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
    const bool port_taken_as_denied = false;
#endif
    // On :: IPv4 too, whatever the system's default, as the addresses said at start promise.
    if (!error && address.is_v6() && address.to_v6().is_unspecified()) {
        acceptor.set_option(asio::ip::v6_only(false), error);
    }
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        if (error == asio::error::address_in_use ||
            (port_taken_as_denied && error == asio::error::access_denied)) {
            why_not = "cannot serve on " + place + ": the port is in use; choose another with --serve=ADDRESS:PORT";
        } else {
            why_not = "cannot serve on " + place + ": " + error.message();
        }
        return nullptr;
    }
    impl->port = acceptor.local_endpoint().port();
    impl->Begin();
    Impl* running = impl.get();
    impl->thread = StartHostThread([running] { running->io->context.run(); });
    return std::unique_ptr<LiveServer>(new LiveServer(std::move(impl)));
}

LiveServer::LiveServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LiveServer::~LiveServer() = default;

ScreenFeed& LiveServer::Feed() { return impl_->feed; }

uint16_t LiveServer::Port() const { return impl_->port; }

std::string LiveServer::AnswerConnection(std::string_view input, const ServeAddress& rules,
                                         const LiveServerLimits& limits) {
    Impl server(limits);
    server.where = rules;
    auto& context = server.io->context;
    beast::error_code error;
    // Listens on loopback whatever the rules say: nothing from outside reaches it.
    auto& acceptor = server.io->acceptor;
    acceptor.open(tcp::v4(), error);
    if (!error) acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), error);
    if (!error) acceptor.listen(1, error);
    if (error) throw beast::system_error(error);
    server.port = rules.port;
    tcp::socket client(context);
    client.connect(acceptor.local_endpoint());
    std::make_shared<Connection>(acceptor.accept(), server)->Start();
    acceptor.close();

    // The client writes everything, then ends its side, and reads all it is
    // sent, on the same thread as the server.
    std::string answer;
    std::array<char, 4096> chunk{};
    std::function<void()> read = [&] {
        client.async_read_some(asio::buffer(chunk), [&](beast::error_code read_error, size_t size) {
            answer.append(chunk.data(), size);
            if (!read_error) read();
        });
    };
    asio::async_write(client, asio::buffer(input.data(), input.size()), [&](beast::error_code, size_t) {
        beast::error_code ignored;
        client.shutdown(tcp::socket::shutdown_send, ignored);
    });
    read();
    context.run();
    return answer;
}

}  // namespace hosts
