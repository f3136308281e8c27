#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One HTTP request. Only https addresses are sent, besides plain http to the loopback host (a
// server that a test starts).
struct HttpRequest {
    std::string url;
    std::string method = "POST";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds connectTimeout {std::chrono::seconds(3)};
    std::chrono::milliseconds totalTimeout {std::chrono::seconds(5)};
};

// What came back: the status of an answer (0 when none came) and a short description of a
// failure. The description never holds the address, which may carry keys.
struct HttpResponse {
    long status = 0;
    std::string body;
    std::string error;
    bool completed() const { return error.empty(); }
};

// The network behind the usage reports and other posts: sends one request and waits for its end on
// the calling thread (never call it from the main thread).
class HttpsClient {
public:
    virtual ~HttpsClient() = default;
    virtual HttpResponse perform(const HttpRequest& request) = 0;

    // The client on libcurl: TLS peers verified against the system's certificates, no redirects,
    // the proxy of $https_proxy (never for the loopback host).
    static HttpsClient& shared();
};

// Whether `url` may be sent: https, or http to 127.0.0.1, [::1] or localhost.
bool isAcceptedRequestURL(const std::string& url);
// Whether the host of `url` is the loopback host.
bool isLoopbackURL(const std::string& url);

} // namespace platform
