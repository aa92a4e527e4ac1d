#include "hosts/serve/live_server.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/common/host_thread.h"
#include "hosts/common/screen_text.h"
#include "hosts/serve/live_events.h"
#include "hosts/serve/live_page.h"
#include "hosts/serve/live_routes.h"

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
    void OnFeed();
    void Broadcast();
    void KeepAlive();
    // The whole-screen event for a viewer that comes in now.
    Message ScreenEvent();

    LiveServerLimits limits;
    ScreenFeed feed;
    ScreenCopy sent;  // the screen as every viewer has it
    Message screen_event;
    std::vector<console::ToneEvent> tones;
    std::vector<Connection*> viewers;
    int connections = 0;
    int refusals = 0;
    Clock::time_point last_broadcast{};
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
        --server_.connections;
        Unlist();
    }

    void Start() { ReadRequest(); }

    // Sends an event, at once when the viewer is keeping up; queues what the
    // socket does not take. A viewer that has this much unread is dropped.
    void Send(const Message& message) {
        if (closed_) return;
        size_t written = 0;
        if (queue_.empty()) {
            // Straight into the socket: no handler to make or run for each of
            // a few hundred viewers at every change.
            beast::error_code error;
            written = stream_.socket().write_some(asio::buffer(*message), error);
            if (error == asio::error::would_block || error == asio::error::try_again) {
                written = 0;
            } else if (error) {
                Close();
                return;
            }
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

private:
    void ReadRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<uint32_t>(server_.limits.header_bytes));
        stream_.expires_after(server_.limits.header_deadline);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, size_t) { self->OnRequest(error); });
    }

    void OnRequest(beast::error_code error) {
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            Answer(http::status::request_header_fields_too_large, "text/plain; charset=utf-8",
                   "The request's header is too large.\n", false, false);
            return;
        }
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::operation_aborted || error == asio::error::connection_reset ||
            error == asio::error::eof) {
            Close();
            return;
        }
        if (error) {
            Answer(http::status::bad_request, "text/plain; charset=utf-8", "Bad request.\n", false, false);
            return;
        }
        const auto& request = parser_->get();
        const bool head = request.method() == http::verb::head;
        const bool keep_alive = request.keep_alive();
        switch (RouteOf(std::string_view(request.method_string().data(), request.method_string().size()),
                        std::string_view(request.target().data(), request.target().size()))) {
        case LiveRoute::Page:
            AnswerWith(http::status::ok, "text/html; charset=utf-8", kLivePage, head, keep_alive);
            break;
        case LiveRoute::Screen: {
            std::string text;
            const console::TextScreen screen = server_.sent.View();
            AppendScreenLines(text, screen);
            AppendAttrLines(text, screen);
            AppendCursorLine(text, screen);
            Answer(http::status::ok, "text/plain; charset=utf-8", std::move(text), head, keep_alive);
            break;
        }
        case LiveRoute::Events: StartEvents(head); break;
        case LiveRoute::NotFound:
            Answer(http::status::not_found, "text/plain; charset=utf-8", "Not found.\n", head, keep_alive);
            break;
        case LiveRoute::MethodNotAllowed:
            Answer(http::status::method_not_allowed, "text/plain; charset=utf-8", "Only GET and HEAD.\n", false,
                   false);
            break;
        }
    }

    void Answer(http::status status, std::string_view type, std::string body, bool head, bool keep_alive) {
        answer_text_ = std::move(body);
        AnswerWith(status, type, answer_text_, head, keep_alive);
    }

    // body stays put until the answer is written: the connection's own text,
    // or the page, which is served from the program's one copy and never
    // copied for each viewer (it is about 100 KB).
    void AnswerWith(http::status status, std::string_view type, std::string_view body, bool head, bool keep_alive) {
        const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
        response_.emplace(status, version);
        response_->set(http::field::content_type, beast::string_view(type.data(), type.size()));
        response_->set(http::field::cache_control, "no-store");
        response_->set("X-Content-Type-Options", "nosniff");
        if (status == http::status::method_not_allowed) response_->set(http::field::allow, "GET, HEAD");
        if (type.substr(0, 9) == "text/html") response_->set("Content-Security-Policy", beast::string_view(kPagePolicy.data(), kPagePolicy.size()));
        response_->keep_alive(keep_alive);
        const size_t length = body.size();
        if (!head) response_->body() = http::span_body<const char>::value_type(body.data(), body.size());
        response_->content_length(length);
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
    std::deque<Message> queue_;
    size_t queued_bytes_ = 0;  // not yet in the socket
    size_t front_written_ = 0;  // of the first queued event, already in the socket
    bool writing_ = false;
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
    KeepAlive();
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
        if (connections >= limits.connections) {
            Refuse(std::move(socket), *this);
        } else {
            std::make_shared<Connection>(std::move(socket), *this)->Start();
        }
        Accept();
    });
}

void LiveServer::Impl::OnFeed() {
    feed.Rearm();
    if (frame_pending) return;
    const Clock::time_point due = last_broadcast + limits.frame_interval;
    if (Clock::now() >= due) {
        Broadcast();
        return;
    }
    // Changes coalesce: the next event goes out one frame after the last.
    frame_pending = true;
    io->frame_timer.expires_at(due);
    io->frame_timer.async_wait([this](beast::error_code error) {
        if (error) return;
        frame_pending = false;
        Broadcast();
    });
}

void LiveServer::Impl::Broadcast() {
    last_broadcast = Clock::now();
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
    const Message message = std::make_shared<const std::string>(std::move(events));
    // A viewer dropped on the way leaves the list; go over a copy.
    const std::vector<Connection*> now_viewing = viewers;
    for (Connection* viewer : now_viewing) viewer->Send(message);
}

void LiveServer::Impl::KeepAlive() {
    io->keep_alive_timer.expires_after(limits.keep_alive);
    io->keep_alive_timer.async_wait([this](beast::error_code error) {
        if (error) return;
        static const Message alive = std::make_shared<const std::string>(kKeepAliveEvent);
        const std::vector<Connection*> now_viewing = viewers;
        for (Connection* viewer : now_viewing) viewer->Send(alive);
        KeepAlive();
    });
}

Message LiveServer::Impl::ScreenEvent() {
    if (!screen_event) screen_event = std::make_shared<const std::string>(EncodeScreenEvent(sent));
    return screen_event;
}

std::unique_ptr<LiveServer> LiveServer::Start(const ServeAddress& where, std::string& why_not,
                                              const LiveServerLimits& limits) {
    auto impl = std::make_unique<Impl>(limits);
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

}  // namespace hosts
