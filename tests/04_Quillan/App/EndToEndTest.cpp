// The whole program on the private X server and a private session bus: it starts with every
// controller and shows the whiteboard, a stroke dragged with the system mouse appears on it, and
// the menu application's terminate brings the close question, whose Return saves the whiteboard,
// sends the quit-time usage records and ends the program with status 0. Files named on the command
// line open; a second start hands its files to the running program and ends, and a file that cannot
// be opened leaves the board that is open as it was. A text being typed when the tool bar's exit
// button is pressed is kept: the close question comes and the saved file holds the text. After
// every kind of window the program has was open, each quit road ends the program with status 0.

#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ScreenRows.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"
#include "04_Quillan/Window/ZAMMenuWindow.h"

#include "platform/LoopbackHttpServer.h"
#include "platform/input/XTestInputInjector.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/AttributeText.h"
#include "conversion/testkit/ZipBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_end_to_end_tests");

using namespace std::chrono_literals;
using screen_rows::darkPixelsAlong;

// Runs the event loop until the condition holds or the time is up (the tests' shared wait).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    return testkit::processEventsUntil(condition, static_cast<int>(limit.count()));
}

// A program whose output lines are kept.
class Program {
public:
    Program(const std::string& path, QProcessEnvironment environment, const QStringList& arguments = {})
    {
        m_process.setProgram(QString::fromStdString(path));
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void command(const std::string& line) { m_process.write((line + "\n").c_str()); }
    bool waitForText(const std::string& text)
    {
        return waitUntil([&] {
            m_output += m_process.readAll().toStdString();
            return m_output.find(text) != std::string::npos;
        });
    }
    // The text stands in the output as many times.
    bool waitForCount(const std::string& text, int count)
    {
        return waitUntil([&] {
            m_output += m_process.readAll().toStdString();
            int found = 0;
            for (std::size_t at = m_output.find(text); at != std::string::npos; at = m_output.find(text, at + 1))
                ++found;
            return found >= count;
        });
    }
    bool waitForEnd()
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 30s);
    }
    void terminate() { m_process.terminate(); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    std::string output()
    {
        m_output += m_process.readAll().toStdString();
        return m_output;
    }

private:
    QProcess m_process;
    std::string m_output;
};

QImage screenPicture()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The menu application's stand-in is up, announces its launch and the program links to it.
bool menuLinked(Program& menu)
{
    if (!menu.waitForText("ready"))
        return false;
    menu.command("didlaunch");
    return menu.waitForText("called zam_agentWillConnect");
}

// The horizontal tool bar of standard size (894 x 50) stands at the bottom centre, 10 points above
// the screen's bottom edge: its text button (x 614, y 5, 40 x 40) and exit button (x 823, y 19,
// 40 x 26), in the X server's coordinates (1280 x 1024, y down).
constexpr int kToolBarLeft = (1280 - 894) / 2;
const QPoint kTextButton(kToolBarLeft + 614 + 20, 1024 - 10 - 5 - 20);
const QPoint kExitButton(kToolBarLeft + 823 + 20, 1024 - 10 - 19 - 13);

// A click of the system mouse's left button.
void click(platform::XTestInputInjector& mouse, QPoint at)
{
    mouse.postMouseEvent(platform::MouseEventType::Moved, at.x(), at.y());
    mouse.postMouseEvent(platform::MouseEventType::LeftDown, at.x(), at.y());
    mouse.postMouseEvent(platform::MouseEventType::LeftUp, at.x(), at.y());
}

// A key pressed and let go (the system's key codes: 36 Return, 53 Escape).
void pressKey(platform::XTestInputInjector& keys, std::uint16_t key)
{
    keys.postKeyEvent(key, true, 0);
    keys.postKeyEvent(key, false, 0);
}

// A drag of the system mouse from one point to another, in steps of 10 points across.
void drag(platform::XTestInputInjector& mouse, QPoint from, QPoint to)
{
    mouse.postMouseEvent(platform::MouseEventType::Moved, from.x(), from.y());
    mouse.postMouseEvent(platform::MouseEventType::LeftDown, from.x(), from.y());
    for (int x = from.x() + 10; x <= to.x(); x += 10) {
        const int y = from.y() + (to.y() - from.y()) * (x - from.x()) / std::max(1, to.x() - from.x());
        mouse.postMouseEvent(platform::MouseEventType::LeftDragged, x, y);
        testkit::processEventsFor(15);
    }
    mouse.postMouseEvent(platform::MouseEventType::LeftUp, to.x(), to.y());
}

// A stroke dragged with the system mouse along a row.
void dragStroke(platform::XTestInputInjector& mouse, int row, int fromX, int toX)
{
    drag(mouse, QPoint(fromX, row), QPoint(toX, row));
}

class EndToEndTest : public ScratchHome {
protected:
    void SetUp() override
    {
        for (const char* name : {"QUILLAN_PRIVATE_SESSION_BUS", "QUILLAN_PROGRAM", "QUILLAN_HALVERN_STANDIN"})
            if (!std::getenv(name))
                GTEST_SKIP() << "needs the program, the menu stand-in and the private session bus of the test command";
        ScratchHome::SetUp();
    }

    // The program's environment: the scratch home, the X server, its log on the standard error. Its
    // temporary files go into the scratch home too: the converter it starts keeps its one-instance
    // lock there, which a converter of another test on the machine would hold in the shared one.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home().string()));
        const std::filesystem::path temporary = home() / "tmp";
        std::filesystem::create_directories(temporary);
        environment.insert("TMPDIR", QString::fromStdString(temporary.string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((home() / "data").string()));
        environment.remove("XDG_CONFIG_HOME");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_FORCE_STDERR_LOGGING", "1");
        return environment;
    }
    // Saving without a question, the whiteboard saved as "Whiteboard" into a folder of the scratch
    // home, usage reports as the consent says.
    std::filesystem::path saveFolder(bool consent)
    {
        const std::filesystem::path folder = home() / "saved";
        std::filesystem::create_directories(folder);
        ZAMUserDefaults store(ZAMUserDefaults::settingsPathInHome(home()));
        ZAMPreferenceManager settings(store);
        settings.setResearchUsageSituation(consent ? 1 : 0);
        settings.setCheckWhenSaving(1);
        settings.setWhiteboardFolderPath(folder.string());
        settings.setWhiteboardFileName("Whiteboard");
        settings.setWhiteboardFileType(4);
        settings.save();
        settings.saveResearchUsageSituation();
        return folder;
    }
    // The native content of a saved ".zam" file.
    static std::string savedContent(const std::filesystem::path& saved)
    {
        QProcess unzip;
        unzip.start("unzip", {"-p", QString::fromStdString(saved.string()), "data/content.xml"});
        EXPECT_TRUE(unzip.waitForFinished(10000));
        return unzip.readAllStandardOutput().toStdString();
    }
};

// The close question is up: the windows are hidden and the shield dims the screen before it shows,
// so its light grey panel (not the page's white) stands on the screen's middle column over the
// dimmed centre.
bool closeQuestionShown()
{
    // The shield dims what lies below it to half or less, also where it shows a picture of the screen.
    const QImage screen = screenPicture();
    if (qGray(screen.pixel(640, 512)) > 160)
        return false;
    int panel = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const QRgb pixel = screen.pixel(640, y);
        const bool grey = qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
        panel += grey && qGray(pixel) >= 220 && qGray(pixel) <= 250 ? 1 : 0;
    }
    return panel >= 60;
}

// A one-page IWB lesson on a page of the colour, with a green square at the page's (100, 200).
std::string oneColourLesson(const char* pageColour)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<iwb version=\"1.0\" xmlns:svg=\"http://www.w3.org/2000/svg\" "
                       "xmlns:iwb=\"http://www.becta.org.uk/iwb\"><svg:svg width=\"1280\" height=\"800\" "
                       "viewbox=\"0 0 1280 800\"><svg:pageset><svg:page width=\"1280\" height=\"800\">"
                       "<svg:rect id=\"background\" x=\"0\" y=\"0\" width=\"1280\" height=\"800\" fill=\"") +
        pageColour +
        "\"/><svg:rect x=\"100\" y=\"200\" width=\"300\" height=\"300\" fill=\"rgb(0,128,0)\"/></svg:page>"
        "</svg:pageset></svg:svg><iwb:element ref=\"background\" background=\"true\"/></iwb>";
}

} // namespace

TEST_F(EndToEndTest, AStrokeIsDrawnAndSavedWhenTheMenuApplicationTerminates)
{
    const std::filesystem::path folder = saveFolder(true);
    LoopbackHttpServer usage;
    QProcessEnvironment environment = programEnvironment();
    environment.insert("QUILLAN_GA_URL", QString::fromStdString(usage.baseURL() + "/mp/collect"));
    environment.insert("QUILLAN_GA_API_SECRET", "SECRETsecret0123456789");
    environment.insert("QUILLAN_GA_MEASUREMENT_ID", "G-PROD000001");

    Program quillan(std::getenv("QUILLAN_PROGRAM"), environment);
    ASSERT_TRUE(quillan.waitForText("Quillan launched")) << quillan.output();
    Program menu(std::getenv("QUILLAN_HALVERN_STANDIN"), environment);
    ASSERT_TRUE(menuLinked(menu)) << menu.output() << quillan.output();

    // The whiteboard is up: the screen is the light page under the tool bar.
    ASSERT_TRUE(waitUntil([] { return qGray(screenPicture().pixel(400, 300)) > 200; })) << quillan.output();
    const int requestsAtLaunch = static_cast<int>(usage.requests().size());

    // A stroke dragged with the system mouse.
    platform::XTestInputInjector mouse;
    const int row = 300;
    dragStroke(mouse, row, 300, 700);
    QImage picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = screenPicture();
        return darkPixelsAlong(picture, row, 320, 680) > 80;
    })) << "dark pixels along the stroke: "
        << darkPixelsAlong(picture, row, 320, 680);
    if (const char* shot = std::getenv("QUILLAN_END_TO_END_SHOT"))
        picture.save(shot);

    // The menu application terminates: the close question comes, Return saves.
    const QRgb centreBefore = screenPicture().pixel(640, 512);
    menu.command("send zamv4.quillan zam_terminate");
    ASSERT_TRUE(waitUntil([&] { return screenPicture().pixel(640, 512) != centreBefore; })) << quillan.output();
    ASSERT_TRUE(waitUntil(closeQuestionShown)) << quillan.output();
    pressKey(mouse, 36);
    ASSERT_TRUE(quillan.waitForEnd()) << quillan.output();
    EXPECT_EQ(quillan.exitStatus(), QProcess::NormalExit) << quillan.output();
    EXPECT_EQ(quillan.exitCode(), 0) << quillan.output();

    const std::filesystem::path saved = folder / "Whiteboard0001.zam";
    ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << quillan.output();
    const std::string content = savedContent(saved);
    EXPECT_NE(content.find("zam:polyline"), std::string::npos) << content.substr(0, 2000);

    // After the launch's requests, the save's and the quit's (in any order): one carries the
    // quit-time records.
    const auto requests = usage.requests();
    ASSERT_GT(static_cast<int>(requests.size()), requestsAtLaunch) << quillan.output();
    const auto quitTime =
        std::count_if(requests.begin(), requests.end(), [](const LoopbackHttpServer::Request& request) {
            return request.body.find("OperateMode_Time") != std::string::npos;
        });
    EXPECT_EQ(quitTime, 1) << requests.back().body;
}

TEST_F(EndToEndTest, FilesOnTheCommandLineOpenAndASecondStartHandsItsFilesOver)
{
    const std::filesystem::path lesson = home() / "lesson.iwb";
    testkit::ZipBuilder().addFile("content.xml", oneColourLesson("rgb(242,242,242)")).writeTo(lesson.string());
    const std::filesystem::path blue = home() / "blue.iwb";
    testkit::ZipBuilder().addFile("content.xml", oneColourLesson("rgb(0, 0, 255)")).writeTo(blue.string());
    // A package cut short, named as an old whiteboard file.
    const std::filesystem::path truncated = home() / "truncated.dzv";
    {
        std::ifstream in(lesson, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const QProcessEnvironment environment = programEnvironment();
    const QString program = QString::fromLocal8Bit(std::getenv("QUILLAN_PROGRAM"));
    const auto pageAt = [](int x, int y) { return screenPicture().pixel(x, y) & 0xFFFFFF; };
    // An empty place of the page and one in its green square.
    const QPoint empty(1100, 600);
    const QPoint square(300, 450);

    Program quillan(program.toStdString(), environment, {QString::fromStdString(lesson.string())});
    ASSERT_TRUE(quillan.waitForText("Quillan launched")) << quillan.output();
    ASSERT_TRUE(waitUntil([&] { return pageAt(empty.x(), empty.y()) == 0xF2F2F2; })) << quillan.output();
    EXPECT_EQ(pageAt(square.x(), square.y()), 0x008000u);
    if (const char* shot = std::getenv("QUILLAN_COMMAND_LINE_SHOT"))
        screenPicture().save(shot);

    // A file that cannot be opened: the alert says so, and once it is closed the lesson is still there.
    Program failing(program.toStdString(), environment, {QString::fromStdString(truncated.string())});
    ASSERT_TRUE(failing.waitForEnd()) << failing.output();
    EXPECT_EQ(failing.exitCode(), 0) << failing.output();
    ASSERT_TRUE(quillan.waitForText("truncated.dzv\" could not be opened")) << quillan.output();
    ASSERT_TRUE(waitUntil([&] {
        // The shield shows the page dimmed (this desktop has no compositing manager, and no black screen).
        const int page = qGray(screenPicture().pixel(empty));
        return page > 60 && page < 160 && qGray(screenPicture().pixel(600, 440)) > 200;
    })) << "the alert over its shield";
    platform::XTestInputInjector keys;
    pressKey(keys, 36);
    ASSERT_TRUE(waitUntil([&] { return pageAt(empty.x(), empty.y()) == 0xF2F2F2; })) << quillan.output();
    EXPECT_EQ(pageAt(square.x(), square.y()), 0x008000u);

    // Another file opens in the running program.
    Program second(program.toStdString(), environment, {QString::fromStdString(blue.string())});
    ASSERT_TRUE(second.waitForEnd()) << second.output();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.output();
    ASSERT_TRUE(waitUntil([&] { return pageAt(empty.x(), empty.y()) == 0x0000FF; })) << quillan.output();

    // A missing file and a type that does not open are refused with a line each.
    const std::filesystem::path notes = home() / "notes.txt";
    std::ofstream(notes) << "notes";
    Program third(program.toStdString(), environment, {"missing.iwb", QString::fromStdString(notes.string())});
    ASSERT_TRUE(third.waitForEnd()) << third.output();
    EXPECT_EQ(third.exitCode(), 0) << third.output();
    EXPECT_TRUE(quillan.waitForText("Refused to open \"" + notes.string() + "\"")) << quillan.output();
    EXPECT_NE(quillan.output().find("missing.iwb\": not an existing file"), std::string::npos) << quillan.output();
    EXPECT_EQ(pageAt(empty.x(), empty.y()), 0x0000FFu);

    quillan.terminate();
    ASSERT_TRUE(quillan.waitForEnd()) << quillan.output();
    EXPECT_EQ(quillan.exitStatus(), QProcess::NormalExit) << quillan.output();
    EXPECT_EQ(quillan.exitCode(), 0) << quillan.output();
}

TEST_F(EndToEndTest, ATextBeingTypedIsSavedWhenTheExitButtonAsks)
{
    const std::filesystem::path folder = saveFolder(false);
    Program quillan(std::getenv("QUILLAN_PROGRAM"), programEnvironment());
    ASSERT_TRUE(quillan.waitForText("Quillan launched")) << quillan.output();
    ASSERT_TRUE(waitUntil([] { return qGray(screenPicture().pixel(400, 300)) > 200; })) << quillan.output();

    platform::XTestInputInjector mouse;
    // The text tool, then a tap on the page: a text opens there with its tool window just above it.
    // (A tap before the bar has given the pointer its new tool draws a dot: the test taps again
    // beside it.)
    const auto region = [](QRect area) { return screenPicture().copy(area); };
    // The chosen tool's button shows on (blue); a click the bar missed is made again.
    const auto textToolOn = [&] {
        const QImage button = region(QRect(kTextButton - QPoint(18, 18), QSize(36, 36)));
        for (int y = 0; y < button.height(); ++y)
            for (int x = 0; x < button.width(); ++x) {
                const QColor pixel = button.pixelColor(x, y);
                if (pixel.blue() > pixel.red() + 60)
                    return true;
            }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] {
        click(mouse, kTextButton);
        return waitUntil(textToolOn, 1s);
    })) << quillan.output();
    QRect box;
    for (int attempt = 0; attempt < 8 && box.isEmpty(); ++attempt) {
        const QRect tapped(300 + 80 * attempt, 300, 180, 80);
        const QRect toolWindowArea(tapped.left() + 20, tapped.top() - 50, 400, 30);
        const QImage aboveBefore = region(toolWindowArea);
        click(mouse, tapped.topLeft());
        if (waitUntil([&] { return region(toolWindowArea) != aboveBefore; }, 2s))
            box = tapped;
    }
    ASSERT_FALSE(box.isEmpty()) << "no text opened: " << quillan.output();

    // "hello" typed into the text (the keys of the system's key codes h, e, l, l, o).
    for (const std::uint16_t key : {4, 14, 37, 37, 31})
        pressKey(mouse, key);
    QImage typed;
    // The letters inside the text's box (its border left out).
    const QRect inside = box.adjusted(6, 6, -6, -6);
    ASSERT_TRUE(waitUntil([&] {
        typed = screenPicture();
        int dark = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                dark += qGray(typed.pixel(x, y)) < 100 ? 1 : 0;
        return dark > 40;
    })) << quillan.output();
    if (const char* shot = std::getenv("QUILLAN_END_TO_END_TEXT_SHOT"))
        typed.save(shot);

    // The exit button, with the text still being edited: the close question comes, Return saves.
    click(mouse, kExitButton);
    ASSERT_TRUE(waitUntil(closeQuestionShown)) << quillan.output();
    pressKey(mouse, 36);
    ASSERT_TRUE(quillan.waitForEnd()) << quillan.output();
    EXPECT_EQ(quillan.exitCode(), 0) << quillan.output();

    const std::filesystem::path saved = folder / "Whiteboard0001.zam";
    ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << quillan.output();
    const std::string content = savedContent(saved);
    const std::string found = testkit::attributeText(content, "text");
    ASSERT_FALSE(found.empty()) << content.substr(0, 2000);
    const std::string rtf = QByteArray::fromBase64(QByteArray::fromStdString(found)).toStdString();
    EXPECT_NE(rtf.find("hello"), std::string::npos) << rtf;
}

namespace {

// How many points of an 8-point grid over the picture are light.
int lightArea(const QImage& picture)
{
    int light = 0;
    for (int y = 0; y < picture.height(); y += 8)
        for (int x = 0; x < picture.width(); x += 8)
            light += qGray(picture.pixel(x, y)) > 180 ? 1 : 0;
    return light;
}

// The names of the X server's windows, as xwininfo lists them.
std::string windowNames()
{
    QProcess tree;
    tree.start("xwininfo", {"-root", "-tree"});
    tree.waitForFinished(10000);
    return tree.readAllStandardOutput().toStdString();
}

} // namespace

// The program ends with status 0 on every quit road while a panel stands over its shield: by SIGTERM
// and by the menu application's terminate, with the board unchanged and, asking first, changed.
TEST_F(EndToEndTest, EveryQuitRoadEndsCleanlyWhileAPanelStandsOverItsShield)
{
    struct Panel {
        const char* action;
        // What the panel's window is named.
        const char* name;
    };
    const Panel panels[] = {
        {"openDocument:", "\"Open\""},
        {"insertImage:", "\"Open\""},
        {"exportDocument:", "\"Save As\""},
        {"runPageLayout:", "\"Page Setup\""},
    };
    enum class Road { Signal, Terminate };
    int run = 0;
    for (const Panel& panel : panels)
        for (const Road road : {Road::Signal, Road::Terminate}) {
            // Each panel once with a change on the board and once without, each road both ways.
            const bool changed = (run++ / 2 + (road == Road::Signal ? 0 : 1)) % 2 == 0;
            const std::string label = std::string(panel.action) + (road == Road::Signal ? " SIGTERM" : " terminate") +
                (changed ? " changed" : " unchanged");
            SCOPED_TRACE(label);
            const std::filesystem::path folder = saveFolder(false);
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            const QProcessEnvironment environment = programEnvironment();
            Program quillan(std::getenv("QUILLAN_PROGRAM"), environment);
            ASSERT_TRUE(quillan.waitForText("Quillan launched")) << quillan.output();
            Program menu(std::getenv("QUILLAN_HALVERN_STANDIN"), environment);
            ASSERT_TRUE(menuLinked(menu)) << menu.output() << quillan.output();
            ASSERT_TRUE(waitUntil([] { return qGray(screenPicture().pixel(400, 300)) > 200; })) << quillan.output();

            platform::XTestInputInjector mouse;
            if (changed) {
                dragStroke(mouse, 300, 300, 600);
                ASSERT_TRUE(waitUntil([&] { return darkPixelsAlong(screenPicture(), 300, 320, 580) > 60; }))
                    << quillan.output();
            }

            // The panel is up: its window is there and drawn, light over the dark desktop (our other
            // windows are hidden while it shows).
            menu.command(std::string("call zamv4.quillan zam_sendAction ") + panel.action);
            ASSERT_TRUE(menu.waitForText(std::string("reply zam_sendAction"))) << menu.output();
            ASSERT_TRUE(waitUntil([&] {
                return windowNames().find(panel.name) != std::string::npos && lightArea(screenPicture()) > 500;
            })) << windowNames()
                << quillan.output();
            if (const char* shots = std::getenv("QUILLAN_PANEL_SHOTS"))
                screenPicture().save(QString::fromLocal8Bit(shots) + "/" + QString::number(run) + ".png");

            if (road == Road::Signal)
                quillan.terminate();
            else
                menu.command("send zamv4.quillan zam_terminate");
            if (changed) {
                ASSERT_TRUE(waitUntil(closeQuestionShown)) << quillan.output();
                if (const char* shots = std::getenv("QUILLAN_PANEL_SHOTS"))
                    screenPicture().save(QString::fromLocal8Bit(shots) + "/" + QString::number(run) + "-question.png");
                pressKey(mouse, 36);
            }
            ASSERT_TRUE(quillan.waitForEnd()) << quillan.output();
            EXPECT_EQ(quillan.exitStatus(), QProcess::NormalExit) << quillan.output();
            EXPECT_EQ(quillan.exitCode(), 0) << quillan.output();
            EXPECT_EQ(std::filesystem::is_regular_file(folder / "Whiteboard0001.zam"), changed) << quillan.output();
            menu.command("quit");
            menu.waitForEnd();
        }
}

namespace {

// A window of the X server that shows now, in the server's coordinates.
struct ShownWindow {
    unsigned long id = 0;
    std::string name;
    QRect frame;
};

// The test's own connection to the X server, to see which windows show. The private server has no
// window manager: the program's windows are the root window's children.
class ShownWindows {
public:
    ShownWindows() : m_display(XOpenDisplay(nullptr)) {}
    ~ShownWindows()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;

    // Back to front.
    std::vector<ShownWindow> now() const
    {
        std::vector<ShownWindow> shown;
        if (!m_display)
            return shown;
        // A window that goes while it is looked at is left out, not an error that ends the test.
        const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Window root = DefaultRootWindow(m_display);
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, root, &root, &parent, &children, &count)) {
            for (unsigned int index = 0; index < count; ++index) {
                XWindowAttributes attributes {};
                if (!XGetWindowAttributes(m_display, children[index], &attributes) ||
                    attributes.map_state != IsViewable)
                    continue;
                char* name = nullptr;
                XFetchName(m_display, children[index], &name);
                shown.push_back({children[index], name ? name : "",
                    QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
                if (name)
                    XFree(name);
            }
            if (children)
                XFree(children);
        }
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return shown;
    }
    // The frontmost window that shows and that the test accepts, once there is one; none after 20 s.
    std::optional<ShownWindow> waitFor(const std::function<bool(const ShownWindow&)>& accepts) const
    {
        std::optional<ShownWindow> found;
        waitUntil([&] {
            const std::vector<ShownWindow> shown = now();
            const auto front = std::find_if(shown.rbegin(), shown.rend(), accepts);
            if (front != shown.rend())
                found = *front;
            return found.has_value();
        });
        return found;
    }
    std::optional<ShownWindow> waitForName(const std::string& name) const
    {
        return waitFor([&](const ShownWindow& window) { return window.name == name; });
    }
    bool waitUntilGone(unsigned long id) const
    {
        return waitUntil([&] {
            const std::vector<ShownWindow> shown = now();
            return std::none_of(
                shown.begin(), shown.end(), [id](const ShownWindow& window) { return window.id == id; });
        });
    }
    // The name of the top-level window that takes a press at the point (the X server's choice, after
    // input shapes).
    std::string nameAt(QPoint point) const
    {
        if (!m_display)
            return {};
        const Window root = DefaultRootWindow(m_display);
        Window child = 0;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(m_display, root, root, point.x(), point.y(), &x, &y, &child);
        for (const ShownWindow& window : now())
            if (window.id == child)
                return window.name;
        return {};
    }
    // Whether the window has the keyboard focus.
    bool hasFocus(unsigned long id) const
    {
        Window focus = 0;
        int revert = 0;
        if (m_display)
            XGetInputFocus(m_display, &focus, &revert);
        return focus == id;
    }
    // The windows that show, a line each, for a failure's message.
    std::string listed() const
    {
        std::string lines;
        for (const ShownWindow& window : now())
            lines += "\"" + window.name + "\" " + std::to_string(window.frame.width()) + "x" +
                std::to_string(window.frame.height()) + "+" + std::to_string(window.frame.x()) + "+" +
                std::to_string(window.frame.y()) + "\n";
        return lines;
    }

private:
    Display* m_display;
};

// The processes with the argument on their command line that run with the home folder: the
// converter our program started, not one of another test.
std::vector<pid_t> processesWithArgument(const std::string& argument, const std::filesystem::path& home)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto words = [&](const char* file) {
            std::ifstream in(entry.path() / file, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            std::vector<std::string> list;
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t end = text.find('\0', start);
                list.push_back(text.substr(start, end - start));
                start = end == std::string::npos ? text.size() : end + 1;
            }
            return list;
        };
        const std::vector<std::string> arguments = words("cmdline");
        const std::vector<std::string> environment = words("environ");
        if (std::find(arguments.begin(), arguments.end(), argument) != arguments.end() &&
            std::find(environment.begin(), environment.end(), "HOME=" + home.string()) != environment.end())
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// The converters our program started for the home folder, ended when the test ends however it
// ends: they run on after the program.
class Converters {
public:
    explicit Converters(std::filesystem::path home) : m_home(std::move(home)) {}
    ~Converters() { end(); }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    // A process that has ended but is not reaped yet has no command line any more.
    std::vector<pid_t> running() const { return processesWithArgument("BootFromZAMViaMenu", m_home); }
    void end() const
    {
        for (const pid_t converter : running())
            kill(converter, SIGTERM);
    }

private:
    std::filesystem::path m_home;
};

// Our title strips have their red close button 15 points in from the left and 10 down.
const QPoint kCloseButtonInStrip(15, 10);

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 150 && qBlue(pixel) < 150;
}

enum class QuitRoad { ExitButton, Terminate, Signal };

struct QuitSession {
    const char* name;
    QuitRoad road;
    // The synthetic cameras of QUILLAN_SYNTHETIC_MEDIA instead of the machine's own (a test machine has
    // none).
    bool syntheticMedia;
    // The synthetic document camera chosen in the camera window's device list.
    bool chooseCamera;
    // The camera window closed again before the quit.
    bool closeCamera;
};

void PrintTo(const QuitSession& session, std::ostream* out)
{
    *out << session.name;
}

class QuitAfterEveryKindOfWindowTest : public EndToEndTest, public ::testing::WithParamInterface<QuitSession> {};

} // namespace

// The program opens every kind of window it has, and the quit road then ends it with status 0 and no
// report of a sanitizer: the on-screen keyboard, spotlight, shade, page list, background chooser,
// settings, the loupe, a notification, the camera window with and without a camera chosen, closed
// again or left open, and the converter the menu starts; the close question is answered No. (Web
// windows have no road that opens one.)
TEST_P(QuitAfterEveryKindOfWindowTest, TheQuitRoadEndsTheProgramCleanly)
{
    const QuitSession& session = GetParam();
    const std::filesystem::path folder = saveFolder(false);
    QProcessEnvironment environment = programEnvironment();
    if (session.syntheticMedia)
        environment.insert("QUILLAN_SYNTHETIC_MEDIA", "1");
    Program quillan(std::getenv("QUILLAN_PROGRAM"), environment);
    ASSERT_TRUE(quillan.waitForText("Quillan launched")) << quillan.output();
    Program menu(std::getenv("QUILLAN_HALVERN_STANDIN"), environment);
    ASSERT_TRUE(menuLinked(menu)) << menu.output() << quillan.output();
    ASSERT_TRUE(waitUntil([] { return qGray(screenPicture().pixel(400, 300)) > 200; })) << quillan.output();

    const ShownWindows windows;
    platform::XTestInputInjector mouse;
    // A menu action, taken once the program has answered it.
    int actions = 0;
    const auto action = [&](const std::string& name) {
        menu.command("call zamv4.quillan zam_sendAction " + name);
        return menu.waitForCount("reply zam_sendAction true", ++actions);
    };
    // Whether the program has a target for the action now: it takes menu actions to the page only
    // while no shield stands over it.
    int questions = 0;
    const auto hasTarget = [&](const std::string& name) {
        const std::string reply = "reply zam_hasTargetForAction ";
        menu.command("call zamv4.quillan zam_hasTargetForAction " + name);
        if (!menu.waitForCount(reply, ++questions))
            return false;
        const std::string output = menu.output();
        return output.compare(output.rfind(reply) + reply.size(), 4, "true") == 0;
    };
    // A window is closed by the close button of its title strip once that is drawn (a window shows
    // before its first drawing).
    const auto closeByStrip = [&](const ShownWindow& window) {
        const QPoint closeButton = window.frame.topLeft() + kCloseButtonInStrip;
        if (!waitUntil([&] { return isRed(screenPicture().pixel(closeButton)); }))
            return false;
        click(mouse, closeButton);
        return windows.waitUntilGone(window.id);
    };
    const auto shownBefore = [&] {
        std::vector<unsigned long> ids;
        for (const ShownWindow& window : windows.now())
            ids.push_back(window.id);
        return ids;
    };
    const auto isNew = [](const std::vector<unsigned long>& before, const ShownWindow& window) {
        return std::find(before.begin(), before.end(), window.id) == before.end();
    };

    // The on-screen keyboard (a window without a title), left open.
    std::vector<unsigned long> before = shownBefore();
    ASSERT_TRUE(action("keyboard:")) << menu.output();
    ASSERT_TRUE(windows.waitFor([&](const ShownWindow& window) {
        return isNew(before, window) && window.frame.width() > window.frame.height();
    })) << windows.listed()
        << quillan.output();

    // Spotlight and shade cover the screen; each is closed by its close button in the top right corner.
    for (const auto& [item, name] : {std::pair("spotlight:", "SpotlightWindow"), std::pair("shade:", "ShadeWindow")}) {
        ASSERT_TRUE(action(item)) << menu.output();
        const std::optional<ShownWindow> cover = windows.waitForName(name);
        ASSERT_TRUE(cover) << name << "\n" << windows.listed() << quillan.output();
        // The button's dark disc beside the white cross at its centre.
        const QPoint closeButton = cover->frame.topRight() + QPoint(-44, 44);
        ASSERT_TRUE(waitUntil([&] { return qGray(screenPicture().pixel(closeButton - QPoint(10, 0))) < 128; }))
            << name << " is drawn";
        click(mouse, closeButton);
        ASSERT_TRUE(windows.waitUntilGone(cover->id)) << name << " closes\n" << windows.listed();
    }

    // The page list, left open.
    ASSERT_TRUE(action("pageList:")) << menu.output();
    ASSERT_TRUE(windows.waitForName("PageListWindow")) << windows.listed() << quillan.output();

    // The background chooser and the settings, each over its shield, closed by Escape.
    for (const auto& [item, name] :
        {std::pair("selectBackground:", "Select Background"), std::pair("showSettingsWindow:", "Settings")}) {
        ASSERT_TRUE(action(item)) << menu.output();
        const std::optional<ShownWindow> dialog = windows.waitForName(name);
        ASSERT_TRUE(dialog) << name << "\n" << windows.listed() << quillan.output();
        ASSERT_TRUE(waitUntil([&] { return windows.hasFocus(dialog->id); })) << name << " has the keyboard";
        pressKey(mouse, 53);
        ASSERT_TRUE(windows.waitUntilGone(dialog->id)) << name << " closes\n" << windows.listed();
    }

    // The magnifier frames an area of the page with a drag; the loupe opens over it and is closed.
    ASSERT_TRUE(waitUntil([&] { return hasTarget("magnifier:"); })) << menu.output();
    ASSERT_TRUE(action("magnifier:")) << menu.output();
    const QPoint areaCorner(450, 300);
    ASSERT_TRUE(waitUntil([&] { return windows.nameAt(areaCorner) == "CanvasWindow"; }))
        << "the page takes the drag, not \"" << windows.nameAt(areaCorner) << "\"";
    drag(mouse, areaCorner, areaCorner + QPoint(300, 200));
    const std::optional<ShownWindow> loupe = windows.waitForName("Magnifier");
    ASSERT_TRUE(loupe) << windows.listed() << quillan.output();
    ASSERT_TRUE(closeByStrip(*loupe)) << "the loupe closes\n" << windows.listed();

    // A capture of the screen adds a page and tells so in a notification (300 x 80, without a title)
    // that closes by itself.
    ASSERT_TRUE(action("fullscreenCapture:")) << menu.output();
    ASSERT_TRUE(windows.waitFor([](const ShownWindow& window) { return window.frame.size() == QSize(300, 80); }))
        << windows.listed() << quillan.output();

    // The camera window, with no camera chosen; the synthetic document camera chosen in its device list
    // (the pop-up button at the right end of its button bar opens the list over itself: no camera, the
    // document camera, the webcam), its picture then shows.
    ASSERT_TRUE(action("camera:")) << menu.output();
    const std::optional<ShownWindow> camera = windows.waitForName("Document Camera");
    ASSERT_TRUE(camera) << windows.listed() << quillan.output();
    const QRect frame = camera->frame;
    ASSERT_TRUE(waitUntil([&] { return isRed(screenPicture().pixel(frame.topLeft() + kCloseButtonInStrip)); }))
        << "the camera window is drawn";
    if (session.chooseCamera) {
        const QImage beforeList = screenPicture();
        before = shownBefore();
        const QPoint popUp(frame.x() + frame.width() - 8 - 75, frame.y() + frame.height() - 28);
        click(mouse, popUp);
        const std::optional<ShownWindow> list = windows.waitFor([&](const ShownWindow& window) {
            return isNew(before, window) && window.frame.contains(popUp) && !window.name.starts_with("NoCap:");
        });
        ASSERT_TRUE(list) << windows.listed() << quillan.output();
        QElapsedTimer listSeen;
        listSeen.start();
        // The list's second row at its right end, off the on-screen keyboard (whose level is above the
        // list's), once the list is drawn over what was there.
        const QPoint documentCamera(list->frame.x() + list->frame.width() - 30, list->frame.y() + 4 + 25 + 12);
        ASSERT_TRUE(waitUntil([&] {
            return screenPicture().pixel(documentCamera) != beforeList.pixel(documentCamera);
        })) << "the device list is drawn";
        // A menu takes no release in its first half second, which belongs to the press that opened it: the
        // row is clicked once that time has passed since the list was seen.
        ASSERT_TRUE(waitUntil([&] { return listSeen.hasExpired(ZAMMenuWindowController::kReleaseDelay.count()); }))
            << "the device list takes a choice";
        click(mouse, documentCamera);
        // The synthetic picture's top left quarter is red.
        const QPoint topLeftQuarter(frame.x() + frame.width() / 4, frame.y() + frame.height() / 3);
        QRgb pixel = 0;
        ASSERT_TRUE(waitUntil([&] {
            pixel = screenPicture().pixel(topLeftQuarter);
            return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        })) << "the camera's picture: "
            << std::hex << pixel << "\n"
            << quillan.output();
    }
    if (session.closeCamera) {
        ASSERT_TRUE(closeByStrip(*camera)) << "the camera window closes\n" << windows.listed();
    }

    // The converter the menu starts, with its first window.
    const Converters converters(home());
    ASSERT_TRUE(action("openDZVConverter:")) << menu.output();
    ASSERT_TRUE(windows.waitForName("Privacy Statement")) << windows.listed() << quillan.output();
    ASSERT_TRUE(waitUntil([&] { return !converters.running().empty(); }));

    switch (session.road) {
    case QuitRoad::ExitButton: click(mouse, kExitButton); break;
    case QuitRoad::Terminate: menu.command("send zamv4.quillan zam_terminate"); break;
    case QuitRoad::Signal: quillan.terminate(); break;
    }
    // The capture changed the whiteboard: the close question comes, and its No button (x 109, y 12,
    // 96 x 28 from the bottom left of the 480 x 170 question) quits without saving.
    const std::optional<ShownWindow> question =
        windows.waitFor([](const ShownWindow& window) { return window.frame.size() == QSize(480, 170); });
    ASSERT_TRUE(question) << windows.listed() << quillan.output();
    click(mouse, question->frame.topLeft() + QPoint(109 + 48, 170 - 12 - 14));
    ASSERT_TRUE(quillan.waitForEnd()) << quillan.output();
    EXPECT_EQ(quillan.exitStatus(), QProcess::NormalExit) << quillan.output();
    EXPECT_EQ(quillan.exitCode(), 0) << quillan.output();
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << quillan.output();

    converters.end();
    EXPECT_TRUE(waitUntil([&] { return converters.running().empty(); }));
    menu.command("quit");
    menu.waitForEnd();
}

INSTANTIATE_TEST_SUITE_P(Roads, QuitAfterEveryKindOfWindowTest,
    ::testing::Values(QuitSession {"ExitButtonWithTheCameraChosenAndOpen", QuitRoad::ExitButton, true, true, false},
        QuitSession {"MenuTerminateWithNoCameraAndTheWindowClosed", QuitRoad::Terminate, false, false, true},
        QuitSession {"SigtermWithNoCameraChosenAndTheWindowOpen", QuitRoad::Signal, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });
