// The whole program on the private X server and a private session bus: it starts with every
// controller and shows the whiteboard, a stroke dragged with the system mouse appears on it, and
// the menu application's terminate brings the close question, whose Return saves the whiteboard,
// sends the quit-time usage records and ends the program with status 0. Files named on the command
// line open; a second start hands its files to the running program and ends, and a file that cannot
// be opened leaves the board that is open as it was. A text being typed when the tool bar's exit
// button is pressed is kept: the close question comes and the saved file holds the text.

#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ScreenRows.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/LoopbackHttpServer.h"
#include "platform/input/XTestInputInjector.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/ZipBuilder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_end_to_end_tests");

using namespace std::chrono_literals;
using screen_rows::darkPixelsAlong;

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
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

// A stroke dragged with the system mouse along a row.
void dragStroke(platform::XTestInputInjector& mouse, int row, int fromX, int toX)
{
    mouse.postMouseEvent(platform::MouseEventType::Moved, fromX, row);
    mouse.postMouseEvent(platform::MouseEventType::LeftDown, fromX, row);
    for (int x = fromX + 10; x <= toX; x += 10) {
        mouse.postMouseEvent(platform::MouseEventType::LeftDragged, x, row);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
        std::this_thread::sleep_for(15ms);
    }
    mouse.postMouseEvent(platform::MouseEventType::LeftUp, toX, row);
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

    // The program's environment: the scratch home, the X server, its log on the standard error.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home().string()));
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
    mouse.postKeyEvent(36, true, 0);
    mouse.postKeyEvent(36, false, 0);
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
    keys.postKeyEvent(36, true, 0);
    keys.postKeyEvent(36, false, 0);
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

    // The horizontal tool bar of standard size (894 x 50) stands at the bottom centre, 10 points
    // above the screen's bottom edge: its text button (x 614, y 5, 40 x 40) and exit button (x 823,
    // y 19, 40 x 26), in the X server's coordinates (1280 x 1024, y down).
    const int bar = (1280 - 894) / 2;
    const QPoint textButton(bar + 614 + 20, 1024 - 10 - 5 - 20);
    const QPoint exitButton(bar + 823 + 20, 1024 - 10 - 19 - 13);
    platform::XTestInputInjector mouse;
    const auto click = [&](QPoint at) {
        mouse.postMouseEvent(platform::MouseEventType::Moved, at.x(), at.y());
        mouse.postMouseEvent(platform::MouseEventType::LeftDown, at.x(), at.y());
        mouse.postMouseEvent(platform::MouseEventType::LeftUp, at.x(), at.y());
    };
    // The text tool, then a tap on the page: a text opens there with its tool window just above it.
    // (A tap before the bar has given the pointer its new tool draws a dot: the test taps again
    // beside it.)
    const auto region = [](QRect area) { return screenPicture().copy(area); };
    // The chosen tool's button shows on (blue); a click the bar missed is made again.
    const auto textToolOn = [&] {
        const QImage button = region(QRect(textButton - QPoint(18, 18), QSize(36, 36)));
        for (int y = 0; y < button.height(); ++y)
            for (int x = 0; x < button.width(); ++x) {
                const QColor pixel = button.pixelColor(x, y);
                if (pixel.blue() > pixel.red() + 60)
                    return true;
            }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] {
        click(textButton);
        return waitUntil(textToolOn, 1s);
    })) << quillan.output();
    QRect box;
    for (int attempt = 0; attempt < 8 && box.isEmpty(); ++attempt) {
        const QRect tapped(300 + 80 * attempt, 300, 180, 80);
        const QRect toolWindowArea(tapped.left() + 20, tapped.top() - 50, 400, 30);
        const QImage aboveBefore = region(toolWindowArea);
        click(tapped.topLeft());
        if (waitUntil([&] { return region(toolWindowArea) != aboveBefore; }, 2s))
            box = tapped;
    }
    ASSERT_FALSE(box.isEmpty()) << "no text opened: " << quillan.output();

    // "hello" typed into the text (the keys of the system's key codes h, e, l, l, o).
    for (const std::uint16_t key : {4, 14, 37, 37, 31}) {
        mouse.postKeyEvent(key, true, 0);
        mouse.postKeyEvent(key, false, 0);
    }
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
    click(exitButton);
    ASSERT_TRUE(waitUntil(closeQuestionShown)) << quillan.output();
    mouse.postKeyEvent(36, true, 0);
    mouse.postKeyEvent(36, false, 0);
    ASSERT_TRUE(quillan.waitForEnd()) << quillan.output();
    EXPECT_EQ(quillan.exitCode(), 0) << quillan.output();

    const std::filesystem::path saved = folder / "Whiteboard0001.zam";
    ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << quillan.output();
    const std::string content = savedContent(saved);
    const std::regex text(R"re( text="([^"]+)")re");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(content, found, text)) << content.substr(0, 2000);
    const std::string rtf = QByteArray::fromBase64(QByteArray::fromStdString(found[1].str())).toStdString();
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
                mouse.postKeyEvent(36, true, 0);
                mouse.postKeyEvent(36, false, 0);
            }
            ASSERT_TRUE(quillan.waitForEnd()) << quillan.output();
            EXPECT_EQ(quillan.exitStatus(), QProcess::NormalExit) << quillan.output();
            EXPECT_EQ(quillan.exitCode(), 0) << quillan.output();
            EXPECT_EQ(std::filesystem::is_regular_file(folder / "Whiteboard0001.zam"), changed) << quillan.output();
            menu.command("quit");
            menu.waitForEnd();
        }
}
