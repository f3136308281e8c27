/*
 * Test support that lets a test press controls with a chosen pen and then check what the tool
 * windows asked for. SetUp first puts the acting-pen services in place, then builds the tool
 * services over the same journal and mice, and last makes the bar and hands its address to them. A
 * tap turns a point in a control into a screen location and sends a press and a release there.
 * Calls made on the services either leave a "tools." entry in the journal or change a public field
 * that a test can set and read.
 */
#pragma once

// The quick tool bars, pop-up menus and text tool on the shell under test: the tool windows'
// recording services over the test mice, and a real main tool bar whose tool operations act for
// the pen that pressed (its services read the control's acting pen).

#include "04_Quillan/ToolBar/ToolBarTestSupport.h"
#include "04_Quillan/ToolBar/ZAMToolWindowServices.h"
#include "04_Quillan/Window/ZAMMatrix.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace toolbar_test {

// The main tool bar's services with the acting pen of the control that was pressed.
class ActingPenToolBarServices : public FakeToolBarServices {
public:
    using FakeToolBarServices::FakeToolBarServices;
    // The sender may be the pen itself or a control that remembers the pen acting on it, so both
    // casts are tried in that order. A null sender fails both casts and gives null, as does a
    // sender of some other kind.
    ZAMVirtualHIDMouseInterface* virtualHIDMouseWithSender(ZAMActionSender* sender) const override
    {
        if (auto* pen = dynamic_cast<ZAMVirtualHIDMouseInterface*>(sender))
            return pen;
        const auto* control = dynamic_cast<ZAMPenActionSender*>(sender);
        return control ? control->actionVM() : nullptr;
    }
};

class FakeToolWindowServices : public ZAMToolWindowServices {
public:
    FakeToolWindowServices(shell_test::Journal& journal, mouse_test::TestMice& mice) : m_journal(journal), m_mice(mice)
    {
    }

    std::int32_t currentZAMMode() const override { return mode; }
    void closeZAMSubPanel() override { note("closeZAMSubPanel"); }
    ZAMVirtualHIDMouseInterface* virtualHIDMouseWithSender(ZAMActionSender* sender) const override
    {
        if (auto* pen = dynamic_cast<ZAMVirtualHIDMouseInterface*>(sender))
            return pen;
        const auto* control = dynamic_cast<ZAMPenActionSender*>(sender);
        return control ? control->actionVM() : nullptr;
    }
    ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() const override
    {
        return m_mice.virtualMouseOfSystemCursor();
    }
    // Searches the mice's pens in order and returns the first match, or null when no pen has the
    // identifier.
    ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier) const override
    {
        for (ZAMVirtualHIDMouseInterface* pen : m_mice.kyrnoPens())
            if (pen->identifierValue() == identifier)
                return pen;
        return nullptr;
    }
    ZAMVirtualHIDMouseInterface* lastOperationUser() const override { return lastUser; }
    void setLastOperationUser(ZAMVirtualHIDMouseInterface* pen) override { lastUser = pen; }
    bool activeCanUndo() const override { return canUndo; }
    bool activeCanRedo() const override { return canRedo; }
    void measureControlUsageCountForSingle(int eventType) override { usage.push_back(std::to_string(eventType)); }
    platform::Rect targetFrame() const override { return target; }
    void moveInsideScreenIfNeeds(platform::Window&) override { note("moveInsideScreenIfNeeds"); }
    std::int32_t toolPanelSize() const override { return size; }
    std::int32_t toolbarDirection() const override { return direction; }
    // An empty key stays empty, while "STR_A" becomes "L:STR_A", so a test can tell looked-up text
    // from literal text.
    std::string localizedString(const std::string& key) const override { return key.empty() ? "" : "L:" + key; }
    // Notes the name before choosing a picture, so the request is recorded in both modes. Without
    // realPictures every name yields a 1 x 1 transparent image, never nullopt, so a missing
    // resource shows up only when realPictures is set.
    std::optional<platform::Image> imageNamed(const std::string& name) const override
    {
        asked.push_back(name);
        // The qualified call skips virtual dispatch and runs the base services' own lookup.
        if (realPictures)
            return ZAMToolBarServices::imageNamed(name);
        QImage bitmap(1, 1, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::transparent);
        return platform::Image(bitmap);
    }
    bool isCameraWindowShown() const override { return cameraShown; }
    void cameraBreakUserOperation() override { note("cameraBreakUserOperation"); }
    void breakUserOperation() override { note("breakUserOperation"); }
    void saveCurrentDocument(bool saveAs) override { note(saveAs ? "saveDocumentAs" : "saveDocument"); }

    ZAMToolBarWindowController* toolBar() const override { return bar; }
    void updatePenSettingsButton() override { note("updatePenSettingsButton"); }
    ZAMGAUsageRecord referUsageData(int typeIndex) const override
    {
        // Uses find rather than operator[], so reading an unknown type returns a default record
        // and adds nothing to the map.
        const auto found = records.find(typeIndex);
        return found == records.end() ? ZAMGAUsageRecord() : found->second;
    }
    void collectUsageData(const ZAMGAUsageRecord& record, int typeIndex) override { records[typeIndex] = record; }
    std::vector<std::filesystem::path> recentDocumentURLs() const override { return recents; }
    void clearRecentDocuments() override
    {
        recents.clear();
        note("clearRecentDocuments");
    }
    bool openRecentDocument(const std::filesystem::path& file, bool alert) override
    {
        // The alert flag ends the entry: "/a/b.zam" with an alert is noted as
        // "tools.openRecentDocument /a/b.zam 1". No file is opened and success is reported for any
        // path.
        note("openRecentDocument " + file.string() + (alert ? " 1" : " 0"));
        return true;
    }
    void centerOnTargetScreen(platform::Window&) override { note("centerOnTargetScreen"); }

    void note(const std::string& entry) { m_journal.note("tools." + entry); }

    ZAMToolBarWindowController* bar = nullptr;
    std::int32_t mode = 1;
    std::int32_t size = 1;
    std::int32_t direction = 0;
    bool canUndo = false;
    bool canRedo = false;
    bool cameraShown = false;
    bool realPictures = false;
    platform::Rect target {0, 0, 1920, 1080};
    ZAMVirtualHIDMouseInterface* lastUser = nullptr;
    std::vector<std::string> usage;
    std::map<int, ZAMGAUsageRecord> records;
    std::vector<std::filesystem::path> recents;
    // Mutable because the const imageNamed() appends to it.
    mutable std::vector<std::string> asked;

private:
    // Held by reference, so the journal and the mice must outlive these services.
    shell_test::Journal& m_journal;
    mouse_test::TestMice& m_mice;
};

class ToolWindowTest : public ToolBarTest {
protected:
    void SetUp() override
    {
        ToolBarTest::SetUp();
        auto acting = std::make_shared<ActingPenToolBarServices>(journal);
        // The bar is made further down, so the cursor and the services are set before makeBar()
        // runs.
        acting->systemCursor = cursor;
        services = acting;
        tools = std::make_shared<FakeToolWindowServices>(journal, *mice);
        tools->bar = &makeBar();
    }
    // Work handed to the main loop runs.
    static void runMainLoop() { QCoreApplication::sendPostedEvents(); }
    // A pen presses and releases the control (shown in its window).
    template <class Control>
    static void tap(Control& control, ZAMVirtualHIDMouse& by, platform::Point inControl = platform::Point(-1, -1))
    {
        const platform::Rect bounds = control.bounds();
        // A negative x stands for the centre, and y is not looked at: bounds of 40 x 20 at the
        // origin give (20, 10). A tap at a negative x therefore cannot be asked for.
        const platform::Point at = inControl.x < 0 ? platform::Point(bounds.midX(), bounds.midY()) : inControl;
        const platform::Point location = control.convertPointToScreen(at);
        control.penLeftDown(by, location, 0);
        control.penLeftUp(by, location, 0);
    }
    // Taps the middle of a cell in row 0; other rows cannot be reached through this helper.
    static void tapCell(ZAMMatrix& matrix, int column, ZAMVirtualHIDMouse& by)
    {
        const platform::Rect cell = matrix.cellFrameAtRowColumn(0, column);
        const platform::Point location = matrix.convertPointToScreen(platform::Point(cell.midX(), cell.midY()));
        matrix.penLeftDown(by, location, 0);
        matrix.penLeftUp(by, location, 0);
    }

    std::shared_ptr<FakeToolWindowServices> tools;
};

} // namespace toolbar_test
