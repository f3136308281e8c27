// A stand-in of the menu application for tests. It offers the service "zamv4.halvern", writes
// every call it receives to its standard output ("called <method> <arguments>"), and runs the
// commands of its standard input, one per line:
//   didlaunch                                   posts "zamv4.quillan.didlaunch"
//   call <service> <method> [argument ...]      calls a method and writes "reply <method> <result>"
//                                               or "failed <method>"; arguments "true"/"false" are
//                                               booleans, all others strings
//   send <service> <method> [argument ...]      the same without waiting for the answer
//   quit                                        ends the program (and so its service)
// It writes "ready" once its service is offered. Its answers: zam_agentWillConnect its process
// identifier, zam_isHiddenHalvern whether zam_halvernhide came, zam_handleKeyEquivalent NO,
// zam_isScreenRecordingEnabled YES.

#include "platform/foundation/ProductIdentity.h"
#include "platform/ipc/DistributedNotificationCenter.h"
#include "platform/ipc/InterProcessService.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void say(const QString& line)
{
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString describe(const QVariantList& arguments)
{
    QStringList parts;
    for (const QVariant& argument : arguments)
        parts << argument.toString();
    return parts.join(' ');
}

QVariantList argumentsOf(const QStringList& words)
{
    QVariantList arguments;
    for (const QString& word : words) {
        if (word == "true" || word == "false")
            arguments << QVariant(word == "true");
        else
            arguments << QVariant(word);
    }
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    platform::InterProcessService service("zamv4.halvern");
    platform::DistributedNotificationCenter notifications;
    bool hidden = false;
    const auto record = [](const char* method) {
        return [method](const QVariantList& arguments) {
            say(QString("called %1 %2").arg(method, describe(arguments)).trimmed());
        };
    };
    const auto answer = [](const char* method, std::function<QVariant()> value) {
        return [method, value = std::move(value)](const QVariantList& arguments) {
            say(QString("called %1 %2").arg(method, describe(arguments)).trimmed());
            return platform::InterProcessReply::of(value());
        };
    };
    service.addMethod("zam_agentWillConnect", answer("zam_agentWillConnect", [] { return QVariant(int(::getpid())); }));
    service.addMethod("zam_orderKey", answer("zam_orderKey", [] { return QVariant(true); }));
    service.addNotification("zam_showMenuBarAndDock", record("zam_showMenuBarAndDock"));
    service.addMethod("zam_handleKeyEquivalent", answer("zam_handleKeyEquivalent", [] { return QVariant(false); }));
    service.addNotification("zam_safeCancelMenuTracking", record("zam_safeCancelMenuTracking"));
    service.addNotification("zam_halvernhide", [&hidden](const QVariantList&) {
        hidden = true;
        say("called zam_halvernhide");
    });
    service.addMethod("zam_isHiddenHalvern", answer("zam_isHiddenHalvern", [&hidden] { return QVariant(hidden); }));
    service.addMethod(
        "zam_isScreenRecordingEnabled", answer("zam_isScreenRecordingEnabled", [] { return QVariant(true); }));
    for (const char* cursor : {"setCursor_openHandCursor", "setCursor_closedHandCursor", "setCursor_arrowCursor"})
        service.addNotification(cursor, record(cursor));
    if (!service.registerService()) {
        say("failed register");
        return 1;
    }
    say("ready");

    const auto run = [&](const QString& line) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString command = words.front();
        if (command == "quit") {
            QCoreApplication::quit();
        } else if (command == "didlaunch") {
            notifications.postNotificationName(platform::makerIdentifier("zamv4.quillan.didlaunch"));
            say("posted didlaunch");
        } else if ((command == "call" || command == "send") && words.size() >= 3) {
            const platform::InterProcessProxy proxy(words[1].toStdString());
            const QVariantList arguments = argumentsOf(words.mid(3));
            if (command == "send") {
                say(QString(proxy.send(words[2].toStdString(), arguments) ? "sent %1" : "failed %1").arg(words[2]));
                return;
            }
            const std::optional<QVariant> reply = proxy.call(words[2].toStdString(), arguments);
            if (reply)
                say(QString("reply %1 %2").arg(words[2], reply->toString()).trimmed());
            else
                say(QString("failed %1").arg(words[2]));
        } else {
            say("unknown " + command);
        }
    };
    // Every complete line that has arrived runs, in order; the end of the input ends the program.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<qsizetype>(count));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            run(line);
        }
    });
    return QCoreApplication::exec();
}
