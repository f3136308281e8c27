/*
 * Stands in for the application around the presentation aids. Many queries answer from public
 * fields that a test can change at any moment, while requests such as closing a menu leave an
 * entry in the journal. The fixture adds these services to the virtual mouse fixture and hands
 * them its journal, so a test checks the requests in the same record as the other entries there.
 */
#pragma once

// The presentation aids on the shell under test (in-memory windows, one 1920 x 1080 screen, the
// virtual clock, scripted virtual mice) with services that answer a fixed target frame and write
// what the aids ask of the application into the journal.

#include "04_Quillan/CursorController/VirtualMouseTestSupport.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include <QImage>

#include <cmath>
#include <map>
#include <string>

namespace presentation_test {

using platform::Point;
using platform::Rect;

// The pixel of a picture as red, green, blue, alpha (0-255).
inline std::string rgba(const QImage& picture, int x, int y)
{
    const QColor colour = picture.pixelColor(x, y);
    return std::to_string(colour.red()) + "," + std::to_string(colour.green()) + "," + std::to_string(colour.blue()) +
        "," + std::to_string(colour.alpha());
}

class FakePresentationServices : public ZAMPresentationToolServices {
public:
    // Held by reference: the journal must outlive the services, however long a shared pointer
    // keeps them.
    explicit FakePresentationServices(shell_test::Journal& journal) : m_journal(journal) {}

    Rect targetFrame() const override { return target; }
    // Drops the origin of the target: a target of (100, 50, 800, 600) gives (0, 0, 800, 600).
    Rect sizeRect() const override { return Rect(Point(), target.size); }
    std::int32_t displayArrangement() const override { return arrangement; }
    Rect targetScreenFrame() const override { return targetScreenRect; }
    std::int32_t spotlightShape() const override { return shape; }
    int penMode() const override { return pens; }
    bool isApplicationActive() const override { return active; }
    void closeZAMSubPanel() override { m_journal.note("app.closeZAMSubPanel"); }
    void closeGraphicMenu() override { m_journal.note("app.closeGraphicMenu"); }
    void activateZAM() override { m_journal.note("app.activateZAM"); }
    void measureControlUsageCountForSingle(int eventType) override
    {
        m_journal.note("usage.single " + std::to_string(eventType));
    }

    void centerOnTargetScreen(platform::Window& window) override
    {
        m_journal.note("app.centerOnTargetScreen");
        const Rect frame = window.frame();
        // Rounded down to whole points: a window 301 wide on the 1920 wide screen gets x =
        // floor(960 - 150.5) = 809.
        window.setFrameOrigin(Point(std::floor(targetScreenRect.midX() - frame.width() / 2),
            std::floor(targetScreenRect.midY() - frame.height() / 2)));
    }
    Rect screenFrameOfWindow(const platform::Window&) const override { return windowScreen; }
    std::optional<Rect> targetScreen() const override { return targetScreenRect; }
    void makeActiveWindowKeyWindow(const platform::Window*) override
    {
        m_journal.note("app.makeActiveWindowKeyWindow");
    }
    bool hasCameraWindowFocus() const override { return false; }
    // The value is dropped, so hasCameraWindowFocus() keeps answering false after a call.
    void setHasCameraWindowFocus(bool) override {}
    std::string localizedString(const std::string& key) const override { return "L:" + key; }
    std::string localizedStringFromTable(
        const std::string& key, const std::string& table, const std::string& value) const override
    {
        // Texts are filed under "table/key"; one that is not filed comes back as the caller's
        // default, not as its key.
        const auto found = tables.find(table + "/" + key);
        return found == tables.end() ? value : found->second;
    }
    std::optional<platform::Image> imageNamed(const std::string& name) const override
    {
        // Every other name gets the same red picture, so a test cannot tell from the pixels which
        // one was asked for.
        if (name.empty())
            return std::nullopt;
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        return platform::Image(std::move(picture));
    }

    // The three frames are independent: a test that moves the screen has to change target,
    // windowScreen and targetScreenRect alike.
    Rect target {0, 0, 1920, 1080};
    Rect windowScreen {0, 0, 1920, 1080};
    std::map<std::string, std::string> tables;
    Rect targetScreenRect {0, 0, 1920, 1080};
    std::int32_t arrangement = 0;
    std::int32_t shape = 0;
    int pens = 2;
    bool active = true;

private:
    shell_test::Journal& m_journal;
};

class PresentationToolTest : public mouse_test::VirtualMouseTest {
protected:
    void SetUp() override
    {
        VirtualMouseTest::SetUp();
        services = std::make_shared<FakePresentationServices>(journal);
    }

    std::shared_ptr<FakePresentationServices> services;
};

} // namespace presentation_test
