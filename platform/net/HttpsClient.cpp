/*
 * Sends one blocking request at a time per call through libcurl, after checking that its address
 * may be used. isAcceptedRequestURL combines the scheme, read from the text, with the host, read
 * by libcurl's parser; a refused address never gets a transfer handle. Each perform builds and
 * frees its own handle and header list, so calls share no transfer state.
 */
#include "platform/net/HttpsClient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Schemes ignore case, so "HTTPS" must compare equal to "https". Text without "://" gives an empty
// scheme, which isAcceptedRequestURL refuses.
std::string lowerScheme(const std::string& url)
{
    const auto colon = url.find("://");
    if (colon == std::string::npos)
        return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// The host of an absolute address, through libcurl's own parser so that what we check is what it
// connects to.
std::string hostOf(const std::string& url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    // Without flags the parser rejects an address that has no scheme. An empty result stands for
    // failure.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
        return {};
    // Copied because the parser's string has to be released with curl_free.
    std::string text(host);
    curl_free(host);
    return text;
}

// libcurl may call this many times for one answer, piece by piece. Returning anything but the full
// byte count would abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

class CurlClient : public HttpsClient {
public:
    CurlClient() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    HttpResponse perform(const HttpRequest& request) override
    {
        HttpResponse response;
        if (!isAcceptedRequestURL(request.url)) {
            response.error = "refused: only https, or http to the loopback host";
            return response;
        }
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) {
            response.error = "no transfer handle";
            return response;
        }
        CURL* handle = curl.get();
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // No "Expect: 100-continue" pause before the body.
        headers = curl_slist_append(headers, "Expect:");
        // libcurl keeps the pointer to the list, not a copy, so the list has to live until the
        // transfer ends.
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
        // A followed redirect would lead to an address that isAcceptedRequestURL has not checked.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for timeouts, which matters because requests run off
        // the main thread.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "POST") {
            // The body is not copied and must stay unchanged until the transfer ends. With its
            // size given, it may contain zero bytes. For other methods the body is not sent.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        // The proxy is ours to choose: $https_proxy for https, none for the loopback host (an empty
        // text turns libcurl's own environment lookup off).
        const char* proxy = std::getenv("https_proxy");
        const bool useProxy = proxy && *proxy && !isLoopbackURL(request.url) && lowerScheme(request.url) == "https";
        curl_easy_setopt(handle, CURLOPT_PROXY, useProxy ? proxy : "");
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);

        const CURLcode result = curl_easy_perform(handle);
        // Read even after a failure: an answer that times out halfway can have status 200 and an
        // error. A plain 404, by contrast, is a completed transfer with no error.
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
        if (result != CURLE_OK)
            response.error = curl_easy_strerror(result);
        return response;
    }
};

} // namespace

bool isLoopbackURL(const std::string& url)
{
    const std::string host = hostOf(url);
    // Whole names are compared, with port and path already split off: "localhost" on port 8080
    // matches, a longer name that starts with "localhost" does not.
    return host == "127.0.0.1" || host == "[::1]" || host == "::1" || host == "localhost";
}

bool isAcceptedRequestURL(const std::string& url)
{
    const std::string scheme = lowerScheme(url);
    if (hostOf(url).empty())
        return false;
    return scheme == "https" || (scheme == "http" && isLoopbackURL(url));
}

HttpsClient& HttpsClient::shared()
{
    // Built on the first call, which also runs curl_global_init before any handle exists.
    static CurlClient client;
    return client;
}

} // namespace platform
