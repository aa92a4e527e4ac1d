// Any bytes as one connection's whole input to the live server, through its
// own parser, limits and routes: it must never crash, hang or leak, and
// whatever it answers begins with a status line of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/serve/live_server.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool OneOfItsAnswers(std::string_view answer) {
    if (answer.substr(0, 9) != "HTTP/1.1 " && answer.substr(0, 9) != "HTTP/1.0 ") return false;
    for (const std::string_view status : {"200 ", "304 ", "400 ", "404 ", "405 ", "421 ", "431 "}) {
        if (answer.substr(9, 4) == status) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the rules: a server on loopback, or on every address.
    hosts::ServeAddress rules;
    rules.address = data[0] % 2 == 0 ? "127.0.0.1" : "0.0.0.0";
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string answer = hosts::LiveServer::AnswerConnection(input, rules);
    // Nothing said to a connection that ended before its first request did,
    // or that was answered before it had sent it whole.
    Check(answer.empty() || OneOfItsAnswers(answer));
    return 0;
}
