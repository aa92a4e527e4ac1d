// The floor of the live server's fan-out, for its benchmark to measure
// against: the least a program can do to hand each change to every viewer
// of a text/event-stream, with nothing else around it. By default it sends
// as the server does: each event to every viewer in one `hosts::SendBatch`
// (one io_uring submission), what the batch leaves sent one send() at a
// time. With --one-send-a-viewer it makes one send() a viewer, the
// server's way where the kernel gives no io_uring.
//
//   bench_fanout_floor EVENT_BYTES [--one-send-a-viewer]
//
// Listens on 127.0.0.1 at a port of the system's choosing (said on the first
// line of standard output), answers each connection's request once its
// headers have come, and for each line read on standard input sends an
// event of EVENT_BYTES to every viewer, in the order they came. At the end
// of its input it says on standard output how many sends went through the
// batch's ring and how many one at a time, and ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/serve/send_batch.h"

namespace {

struct Viewer {
    int fd;
    std::string request;
    bool streaming = false;
};

// Sends one event to every viewer that is streaming, counting the ways.
class FanOut {
public:
    explicit FanOut(bool batched) : batched_(batched) {}

    void Send(const std::vector<Viewer>& viewers, const std::string& event) {
        sockets_.clear();
        for (const Viewer& viewer : viewers) {
            if (viewer.streaming) sockets_.push_back(viewer.fd);
        }
        taken_.assign(sockets_.size(), hosts::SendBatch::kUnsent);
        if (batched_) batch_.Send(sockets_, event, taken_);
        for (size_t i = 0; i < sockets_.size(); ++i) {
            if (taken_[i] != hosts::SendBatch::kUnsent) {
                ++by_ring_;
                continue;
            }
            [[maybe_unused]] ssize_t sent = send(sockets_[i], event.data(), event.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            ++one_at_a_time_;
        }
    }

    void Say() const { std::printf("sends: %lu by the ring, %lu one at a time\n", by_ring_, one_at_a_time_); }

private:
    const bool batched_;
    hosts::SendBatch batch_;
    std::vector<hosts::SendBatch::Socket> sockets_;
    std::vector<ptrdiff_t> taken_;
    unsigned long by_ring_ = 0, one_at_a_time_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const bool one_send_a_viewer = argc == 3 && std::string(argv[2]) == "--one-send-a-viewer";
    if (argc != 2 && !one_send_a_viewer) {
        std::fprintf(stderr, "usage: bench_fanout_floor EVENT_BYTES [--one-send-a-viewer]\n");
        return 2;
    }
    const size_t event_bytes = std::strtoul(argv[1], nullptr, 10);
    std::string event = "event: change\ndata: ";
    event.resize(event_bytes > event.size() + 2 ? event_bytes - 2 : event.size(), 'x');
    event += "\n\n";
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n\r\n";

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 512) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("bench_fanout_floor");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    FanOut fan_out(!one_send_a_viewer);
    std::vector<Viewer> viewers;
    for (;;) {
        std::vector<pollfd> watched = {{STDIN_FILENO, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const Viewer& viewer : viewers) {
            if (!viewer.streaming) watched.push_back({viewer.fd, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[1].revents & POLLIN) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                const int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                viewers.push_back({fd, {}});
            }
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (!(watched[i].revents & (POLLIN | POLLHUP))) continue;
            for (Viewer& viewer : viewers) {
                if (viewer.fd != watched[i].fd) continue;
                char buffer[4096];
                const ssize_t got = read(viewer.fd, buffer, sizeof buffer);
                if (got > 0) viewer.request.append(buffer, static_cast<size_t>(got));
                if (viewer.request.find("\r\n\r\n") != std::string::npos) {
                    viewer.streaming = true;
                    [[maybe_unused]] ssize_t sent = send(viewer.fd, header.data(), header.size(), MSG_NOSIGNAL);
                }
            }
        }
        if (watched[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                fan_out.Say();
                return 0;
            }
            for (ssize_t i = 0; i < got; ++i) {
                if (buffer[i] == '\n') fan_out.Send(viewers, event);
            }
        }
    }
}
