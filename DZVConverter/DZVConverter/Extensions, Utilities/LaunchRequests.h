#pragma once

// A later start of the converter that finds one running hands its launch to the running one over a
// local socket in the user's private temporary folder, and ends: the running one comes in front, as a
// launch of a running application does, and knows the launch by the startup identifier the later start
// was given. The request is one line, "activate" with the identifier after a space when there is one;
// the answer that it was taken is the line "ok". Anything else sent is refused (the connection closes
// without an answer), and so is a peer that sends no whole line in time: only the same user reaches the
// socket, but a confused or stuck program of that user must not hold the converter or reach its windows.

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace launch_requests {

constexpr std::string_view kRequestWord = "activate";
// The longest identifier a request carries, in bytes; the desktop's identifiers are far shorter.
constexpr std::size_t kMaximumIdentifierLength = 512;
// The longest request line: the word, a space, the identifier and the newline.
constexpr std::size_t kLongestRequestLine = kRequestWord.size() + 1 + kMaximumIdentifierLength + 1;

// Whether a request may carry the identifier: at most the longest, UTF-8 without control characters.
bool isValidIdentifier(std::string_view startupIdentifier);
// The request line of a launch with this identifier (empty: none), newline included.
std::string requestLine(std::string_view startupIdentifier);
// The identifier a request line carries (empty: none), its newline excluded; none when the line is not a
// request: another word, an identifier that is too long, not UTF-8 or holds a control character.
std::optional<std::string> identifierOfRequestLine(std::string_view line);

} // namespace launch_requests

// Listens for the launch requests of later starts and hands each request's identifier to the handler,
// on the main thread, before answering it.
class LaunchRequestServer {
public:
    using Handler = std::function<void(const std::string& startupIdentifier)>;

    // How long a peer has to send its whole request.
    static constexpr std::chrono::milliseconds kPeerTimeout {2000};

    explicit LaunchRequestServer(Handler handler);
    LaunchRequestServer(const LaunchRequestServer&) = delete;
    LaunchRequestServer& operator=(const LaunchRequestServer&) = delete;

    // Listens at the path, replacing what lies there: the caller holds the instance lock, so a socket
    // there is one a crashed instance left. Only the user reaches the socket, and only when its folder
    // is the user's own and closed to others (refused otherwise). Whether it listens; `error` says why
    // not.
    bool listen(const std::filesystem::path& socket, std::string* error);

private:
    void accept();
    void read(QLocalSocket& peer);

    Handler m_handler;
    // Removes its socket when it goes. Owns the peers as its children until each is released after its
    // connection ends.
    QLocalServer m_server;
};

// Hands a launch to the running converter and waits for its answer, at most a short while.
class LaunchRequestHandOver {
public:
    enum class Outcome { Taken, NoRunningInstance, Refused, NoAnswer };
    // Once, on the main thread; the hand-over must outlive the call.
    using Completion = std::function<void(Outcome outcome, const std::string& detail)>;

    static constexpr std::chrono::milliseconds kAnswerTimeout {3000};

    LaunchRequestHandOver() = default;
    LaunchRequestHandOver(const LaunchRequestHandOver&) = delete;
    LaunchRequestHandOver& operator=(const LaunchRequestHandOver&) = delete;

    // Sends the request for the identifier (empty: none) to the socket. The completion may run before
    // this returns (nothing listens there).
    void start(const std::filesystem::path& socket, const std::string& startupIdentifier, Completion completion);
    static std::string_view describe(Outcome outcome);

private:
    // The answer once its line is in, or the connection closed.
    void readAnswer(bool closed);
    void finish(Outcome outcome, const std::string& detail);

    QLocalSocket m_socket;
    QTimer m_answerTimeout;
    Completion m_completion;
    std::string m_request;
    bool m_connected = false;
};
