/*
 * Runs a small server on a thread of its own, from construction to destruction. The constructor
 * opens the listening socket and a pipe, then starts the thread, which waits on both and handles
 * connections one after another. The destructor writes to the pipe to end that loop. The test's
 * thread sees the results through an atomic connection count and a copy of the request list taken
 * under a mutex.
 */
#pragma once

// A plain HTTP server on 127.0.0.1 started by a test: it takes one request per connection, records
// it and answers 200 (or, when told to, holds the connection without answering until it stops).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string target; // path and query
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };

    explicit LoopbackHttpServer(bool answers = true) : m_answers(answers)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // The port stays zero, which lets the system choose a free one; getsockname below then
        // fills in the number that port() reports.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::pipe(m_stopPipe);
        // Started last, because serve() uses the socket and the pipe as soon as it runs.
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        ::write(m_stopPipe[1], "x", 1);
        // Joining before the descriptors are closed keeps the thread from polling or accepting on
        // a closed one.
        m_thread.join();
        ::close(m_socket);
        ::close(m_stopPipe[0]);
        ::close(m_stopPipe[1]);
    }

    std::uint16_t port() const { return m_port; }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int connections() const { return m_connections.load(); }
    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        std::vector<int> held;
        for (;;) {
            pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
            ::poll(watched, 2, -1);
            // The pipe is looked at first, so a connection still waiting when the stop arrives is
            // not accepted.
            if (watched[1].revents)
                break;
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                continue;
            // Counted before the request is read, so connections() can briefly be ahead of the
            // number of recorded requests.
            ++m_connections;
            Request request = readRequest(connection);
            {
                // The request is recorded before the answer goes out, so a client that has its
                // answer will find its request in requests().
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            if (m_answers) {
                // The zero length and the close tell the client that nothing follows. MSG_NOSIGNAL
                // keeps a client that has already hung up from raising SIGPIPE in the test
                // process.
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
                ::close(connection);
            } else {
                held.push_back(connection);
            }
        }
        for (int connection : held)
            ::close(connection);
    }

    static Request readRequest(int connection)
    {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        std::size_t bodyLength = 0;
        for (;;) {
            // The 4 is the length of the blank-line mark: with the mark at 60 and a Content-Length
            // of 5, reading stops once 69 bytes are in.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + bodyLength)
                break;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            data.append(buffer, static_cast<std::size_t>(got));
            // Searches all the data so far, so a mark split between two reads is still found.
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const Request head = parseHead(data.substr(0, headerEnd));
                if (auto length = head.headers.find("content-length"); length != head.headers.end())
                    bodyLength = std::stoul(length->second);
            }
        }
        Request request = parseHead(data.substr(0, headerEnd));
        if (headerEnd != std::string::npos)
            request.body = data.substr(headerEnd + 4);
        return request;
    }

    static Request parseHead(const std::string& head)
    {
        Request request;
        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart < head.size()) {
            std::size_t lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = head.size();
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            if (first) {
                const auto space = line.find(' ');
                request.method = line.substr(0, space);
                // The target lies between the first and last space: in "POST /a?b=1 HTTP/1.1"
                // these are at 4 and 11, which gives the 6 characters "/a?b=1".
                request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
                first = false;
            } else if (const auto colon = line.find(':'); colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // A header that is repeated keeps its last value.
                request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            lineStart = lineEnd + 2;
        }
        return request;
    }

    bool m_answers;
    int m_socket = -1;
    int m_stopPipe[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::atomic<int> m_connections {0};
    // Mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::thread m_thread;
};
