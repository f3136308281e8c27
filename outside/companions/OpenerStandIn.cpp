// A stand-in of the desktop's opener and of the default application it starts, for tests.
//   xdg-open <url>          (run under that name) starts itself again as the application, detached, as
//                           desktop openers start a file's application, and ends
//   opener-standin <url>    shows a window titled "<file name> - Viewer" until it is closed or ended
// The application is another process than the opener: it is known as the program asked for by the
// startup identifier the opener was given (DESKTOP_STARTUP_ID), which it writes on its window
// (_NET_STARTUP_ID) before the window maps, as browsers' toolkits do.

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

void writeStartupIdentifier(QWidget& window, const std::string& identifier)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || identifier.empty())
        return;
    xcb_connection_t* connection = x11->connection();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
        atom(connection, "_NET_STARTUP_ID"), atom(connection, "UTF8_STRING"), 8,
        static_cast<std::uint32_t>(identifier.size()), identifier.data());
    xcb_flush(connection);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <url>\n", argv[0]);
        return 2;
    }
    if (std::filesystem::path(argv[0]).filename() == "xdg-open") {
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        return QProcess::startDetached(QString::fromStdString(self.string()), {QString::fromLocal8Bit(argv[1])}) ? 0
                                                                                                                 : 1;
    }
    // Qt takes the identifier out of the environment as it starts.
    const char* given = std::getenv("DESKTOP_STARTUP_ID");
    const std::string identifier = given ? given : "";
    QApplication application(argc, argv);
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).fileName();
    QLabel window(name);
    window.setWindowTitle(name + " - Viewer");
    window.setAlignment(Qt::AlignCenter);
    window.setStyleSheet("background: #f0f0f0; font-size: 24px;");
    window.resize(500, 320);
    writeStartupIdentifier(window, identifier);
    window.show();
    return application.exec();
}
