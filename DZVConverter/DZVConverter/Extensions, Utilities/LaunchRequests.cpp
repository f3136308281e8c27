/*
 * Carries a launch from a second process to the running one as a single text line over a local
 * socket. The free functions build and parse that line, so both ends share one format. On the
 * server side accept() takes each connection and read() waits for a whole line, runs the handler
 * and answers. On the client side the socket's signals and a timer all lead to finish(), which
 * reports one outcome and ignores later events.
 */
#include "DZVConverter/DZVConverter/Extensions, Utilities/LaunchRequests.h"

#include "platform/foundation/Utf8.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace launch_requests {

// The newline counts as a control character, so an accepted identifier cannot end the request line
// early. The cast to unsigned keeps UTF-8 bytes from 0x80 up from comparing as negative, and so
// below 0x20, where char is signed.
bool isValidIdentifier(std::string_view startupIdentifier)
{
    const bool control = std::any_of(startupIdentifier.begin(), startupIdentifier.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return startupIdentifier.size() <= kMaximumIdentifierLength && !control && platform::isValidUtf8(startupIdentifier);
}

std::string requestLine(std::string_view startupIdentifier)
{
    std::string line(kRequestWord);
    if (!startupIdentifier.empty()) {
        line += ' ';
        line += startupIdentifier;
    }
    line += '\n';
    return line;
}

std::optional<std::string> identifierOfRequestLine(std::string_view line)
{
    if (!line.starts_with(kRequestWord))
        return std::nullopt;
    // What follows the word decides: "activate" gives an empty identifier, "activate abc" gives
    // "abc", while "activate " and "activatex" give none.
    line.remove_prefix(kRequestWord.size());
    if (line.empty())
        return std::string();
    if (line.front() != ' ' || line.size() == 1)
        return std::nullopt;
    line.remove_prefix(1);
    if (!isValidIdentifier(line))
        return std::nullopt;
    return std::string(line);
}

} // namespace launch_requests

namespace {

constexpr auto kLongestLine = static_cast<qint64>(launch_requests::kLongestRequestLine);

// Whether the folder is a real folder (not a link) of this user that no one else may enter or list.
bool isPrivateFolder(const std::filesystem::path& folder, std::string* why)
{
    struct stat info {};
    // lstat does not follow a link, so a link to a private folder fails the folder test below.
    if (::lstat(folder.c_str(), &info) != 0) {
        *why = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // The mask 077 covers the group and other bits: mode 0700 passes, 0750 leaves 050 and is
    // refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        *why = folder.string() + " is not a folder of this user closed to others";
        return false;
    }
    return true;
}

} // namespace

LaunchRequestServer::LaunchRequestServer(Handler handler) : m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] { accept(); });
}

bool LaunchRequestServer::listen(const std::filesystem::path& socket, std::string* error)
{
    // The folder is checked first, so nothing is removed from one that fails the test.
    if (!isPrivateFolder(socket.parent_path(), error))
        return false;
    const QString name = QFile::decodeName(socket.c_str());
    QLocalServer::removeServer(name);
    if (m_server.listen(name))
        return true;
    *error = socket.string() + ": " + m_server.errorString().toStdString();
    return false;
}

void LaunchRequestServer::accept()
{
    while (QLocalSocket* peer = m_server.nextPendingConnection()) {
        // The socket holds no more than the longest request and one byte over it: what is longer is
        // refused without being read.
        peer->setReadBufferSize(kLongestLine + 1);
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] { read(*peer); });
        // The time runs from the accept and is not extended by arriving bytes. With the peer as
        // context, the timer does nothing once the peer is deleted.
        QTimer::singleShot(kPeerTimeout, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
        // Bytes taken in with the connection, before the signal was connected, are read now.
        if (peer->bytesAvailable() > 0)
            read(*peer);
    }
}

void LaunchRequestServer::read(QLocalSocket& peer)
{
    // Without a newline the bytes stay buffered for the next readyRead, unless they already exceed
    // the longest request.
    if (!peer.canReadLine()) {
        if (peer.bytesAvailable() > kLongestLine) {
            peer.abort();
            peer.deleteLater();
        }
        return;
    }
    // The read buffer holds the line whole: it is no longer than the buffer.
    QByteArray line = peer.readLine();
    line.chop(1);
    const std::optional<std::string> identifier = launch_requests::identifierOfRequestLine(
        std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    // One request per connection: the connection ends here, answered or not.
    QObject::disconnect(&peer, &QLocalSocket::readyRead, nullptr, nullptr);
    if (!identifier) {
        peer.abort();
        peer.deleteLater();
        return;
    }
    // The handler returns before "ok" is written, so the answer means the launch was already
    // handled.
    m_handler(*identifier);
    peer.write("ok\n");
    // Pending bytes are sent before the socket closes; the disconnected signal then releases the
    // peer.
    peer.disconnectFromServer();
}

void LaunchRequestHandOver::start(
    const std::filesystem::path& socket, const std::string& startupIdentifier, Completion completion)
{
    // The completion is stored before connecting, because a failing connectToServer may reach
    // finish() before it returns.
    m_completion = std::move(completion);
    m_request = launch_requests::requestLine(startupIdentifier);
    m_answerTimeout.setSingleShot(true);
    QObject::connect(&m_answerTimeout, &QTimer::timeout, &m_socket,
        [this] { finish(Outcome::NoAnswer, "no answer within " + std::to_string(kAnswerTimeout.count()) + " ms"); });
    QObject::connect(&m_socket, &QLocalSocket::connected, &m_socket, [this] {
        m_connected = true;
        m_socket.write(m_request.data(), static_cast<qint64>(m_request.size()));
    });
    QObject::connect(&m_socket, &QLocalSocket::readyRead, &m_socket, [this] { readAnswer(false); });
    // Before the connection: nothing listens (no socket, or one a crashed instance left). After it: the
    // running one closed the connection, with its answer or without one.
    QObject::connect(&m_socket, &QLocalSocket::errorOccurred, &m_socket, [this](QLocalSocket::LocalSocketError) {
        if (m_connected)
            readAnswer(true);
        else
            finish(Outcome::NoRunningInstance, m_socket.errorString().toStdString());
    });
    QObject::connect(&m_socket, &QLocalSocket::disconnected, &m_socket, [this] { readAnswer(true); });
    // Started before connecting, so that a finish() from within connectToServer stops it and no
    // timer is left running.
    m_answerTimeout.start(kAnswerTimeout);
    m_socket.connectToServer(QFile::decodeName(socket.c_str()));
}

void LaunchRequestHandOver::readAnswer(bool closed)
{
    // An empty completion marks the hand-over as ended, so late signals stop here.
    if (!m_completion)
        return;
    // Three bytes are the length of "ok\n": "ok" alone waits for more, while a shorter whole line
    // or a closed connection is judged at once.
    if (!m_socket.canReadLine() && m_socket.bytesAvailable() < 3 && !closed)
        return;
    const QByteArray answer = m_socket.read(3);
    if (answer == "ok\n")
        finish(Outcome::Taken, "");
    else
        finish(Outcome::Refused,
            answer.isEmpty() ? "the connection closed without an answer" : "an answer other than \"ok\"");
}

void LaunchRequestHandOver::finish(Outcome outcome, const std::string& detail)
{
    if (!m_completion)
        return;
    m_answerTimeout.stop();
    // Taken out before abort(), which may emit disconnected and re-enter readAnswer(); that call
    // then finds no completion. The explicit null is needed because a moved-from std::function has
    // an unspecified state.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    m_socket.abort();
    completion(outcome, detail);
}

std::string_view LaunchRequestHandOver::describe(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Taken: return "the running converter took the launch";
    case Outcome::NoRunningInstance: return "no running converter listens";
    case Outcome::Refused: return "the running converter refused the launch";
    case Outcome::NoAnswer: return "the running converter did not answer";
    }
    return "";
}
