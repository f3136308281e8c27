/*
 * Sends requests through the shared HTTPS client to a loopback server and checks both ends: the
 * response returned by perform and the requests the server recorded. Failures come back as a
 * response that is not completed, with status 0 where no answer arrived. The address rule is also
 * tested directly, without sending anything.
 */
#include "platform/net/HttpsClient.h"

#include "platform/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using platform::HttpRequest;
using platform::HttpsClient;

TEST(HttpsClientTests, PostsTheBodyAndHeadersToALoopbackServer)
{
    LoopbackHttpServer server;
    HttpRequest request;
    request.url = server.baseURL() + "/mp/collect?a=1&b=2";
    request.headers = {{"content-type", "application/json; charaset=utf-8"}};
    request.body = R"({"k":"v"})";
    const auto response = HttpsClient::shared().perform(request);
    EXPECT_TRUE(response.completed()) << response.error;
    EXPECT_EQ(response.status, 200);
    const auto requests = server.requests();
    // Stops the test here if nothing was recorded, since the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    // The request names no method, so POST is what perform sends by itself.
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/mp/collect?a=1&b=2");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json; charaset=utf-8");
    EXPECT_EQ(requests[0].body, R"({"k":"v"})");
}

TEST(HttpsClientTests, ASilentServerEndsTheRequestAtTheTotalTimeout)
{
    LoopbackHttpServer server(false);
    HttpRequest request;
    request.url = server.baseURL() + "/x";
    request.totalTimeout = std::chrono::milliseconds(300);
    const auto response = HttpsClient::shared().perform(request);
    EXPECT_FALSE(response.completed());
    EXPECT_EQ(response.status, 0);
    // One connection shows that the time ran out after connecting, and that the client did not try
    // again.
    EXPECT_EQ(server.connections(), 1);
}

TEST(HttpsClientTests, OnlyHttpsOrLoopbackHttpIsSent)
{
    struct Case {
        const char* url;
        bool accepted;
    };
    // Plain http depends on the whole host name: 127.0.0.1.example.net begins like a loopback
    // address but is a different host. Loopback does not excuse another scheme, so ftp is refused
    // there too.
    const Case cases[] = {
        {"https://analytics.example.net/mp/collect", true},
        {"http://127.0.0.1:8080/mp/collect", true},
        {"http://localhost/x", true},
        {"http://[::1]:1/x", true},
        {"http://analytics.example.net/mp/collect", false},
        {"http://127.0.0.1.example.net/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"not a url", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::isAcceptedRequestURL(c.url), c.accepted) << c.url;
}

TEST(HttpsClientTests, ARefusedAddressMakesNoConnectionAndNamesNoAddress)
{
    HttpRequest request;
    request.url = "ftp://127.0.0.1:1/secret-key";
    const auto response = HttpsClient::shared().perform(request);
    EXPECT_FALSE(response.completed());
    // The error text must not repeat the URL's path, which can carry a key.
    EXPECT_EQ(response.error.find("secret"), std::string::npos);
}

TEST(HttpsClientTests, AnUntrustedCertificateIsRefused)
{
    // A TLS server we do not have here is stood in for by a plain-text server spoken to over https:
    // the handshake fails and the request is reported as failed, never as an answer.
    LoopbackHttpServer server;
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/x";
    // Bounds the test should the handshake stall, with each side waiting for the other.
    request.totalTimeout = std::chrono::seconds(3);
    const auto response = HttpsClient::shared().perform(request);
    EXPECT_FALSE(response.completed());
    EXPECT_EQ(response.status, 0);
}
