// The floor of the live server's fan-out, for its benchmark to measure
// against: the least a program can do to hand each change to every viewer
// of a text/event-stream, one send() a viewer, with nothing else around it.
//
//   bench_fanout_floor EVENT_BYTES
//
// Listens on 127.0.0.1 at a port of the system's choosing (said on the first
// line of standard output), answers each connection's request once its
// headers have come, and for each line read on standard input sends an
// event of EVENT_BYTES to every viewer, in the order they came. Ends at the
// end of its input.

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

namespace {

struct Viewer {
    int fd;
    std::string request;
    bool streaming = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_fanout_floor EVENT_BYTES\n");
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

    std::vector<Viewer> viewers;
    std::string input;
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
            if (got <= 0) return 0;
            for (ssize_t i = 0; i < got; ++i) {
                if (buffer[i] != '\n') continue;
                for (const Viewer& viewer : viewers) {
                    if (!viewer.streaming) continue;
                    [[maybe_unused]] ssize_t sent =
                        send(viewer.fd, event.data(), event.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                }
            }
        }
    }
}
