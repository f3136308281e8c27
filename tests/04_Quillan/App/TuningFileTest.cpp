/*
 * Writes tuning files into a scratch home, has QuillanAppDelegate read them and compares the
 * settings the program then holds with the expected ones. The settings are globals, so
 * TuningValues takes a snapshot of them that compares and prints as one value. Since they outlive
 * a case and a test, restoreTuningDefaults runs before each table case and after each test.
 */
#include "ShellTestSupport.h"

#include "conversion/testkit/ScopedLocale.h"

#include <atomic>
#include <fstream>

using namespace shell_test;

namespace {

struct TuningValues {
    double dragLength, rotateAngle, resizeLength, clickTime, clickX, clickY;
    bool dumpLog;
    friend bool operator==(const TuningValues&, const TuningValues&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TuningValues& v)
    {
        return out << v.dragLength << " " << v.rotateAngle << " " << v.resizeLength << " " << v.clickTime << " "
                   << v.clickX << " " << v.clickY << " " << v.dumpLog;
    }
};

TuningValues currentTuning()
{
    return {GraphicCanvasThresholdDragLength, GestureOperatorThresholdRotateAngle, GestureOperatorThresholdResizeLength,
        kDoubleClickThreshold_Time, kDoubleClickThreshold_X, kDoubleClickThreshold_Y, kDumpHIDEventLog};
}

const TuningValues kDefaults {20.0, 7.0, 15.0, 0.15, 10.0, 10.0, false};

class TuningFileTest : public ScratchHome {
protected:
    void TearDown() override
    {
        // MissingOrNonAsciiFilesChangeNothing expects the defaults without restoring them itself,
        // so the test before it must leave them in place.
        restoreTuningDefaults();
        ScratchHome::TearDown();
    }
    void readFile(const std::string& content)
    {
        writeText(home() / "resources" / QuillanAppDelegate::kTuningFileName, content);
        QuillanAppDelegate::readTuningFile(home() / "resources");
    }
};

} // namespace

TEST_F(TuningFileTest, LinesSetTheValuesOfTheirKeysOnly)
{
    struct Case {
        const char* content;
        TuningValues expected;
    };
    // After a key, '=', ':' or a blank introduces the number. Once one of them is there, a missing
    // number counts as 0: "ThresholdDragLength=" gives 0.0, not the default 20.0.
    const Case cases[] = {
        {"ThresholdDoubleClickY=4", {20.0, 7.0, 15.0, 0.15, 10.0, 4.0, false}},
        {"ThresholdDoubleClickX:25", {20.0, 7.0, 15.0, 0.15, 25.0, 10.0, false}},
        {"ThresholdDragLength 35", {35.0, 7.0, 15.0, 0.15, 10.0, 10.0, false}},
        {"ThresholdDragLength=abc", {0.0, 7.0, 15.0, 0.15, 10.0, 10.0, false}},
        {"ThresholdDragLength=", {0.0, 7.0, 15.0, 0.15, 10.0, 10.0, false}},
        {"DumpHIDEventLog=0.5", {20.0, 7.0, 15.0, 0.15, 10.0, 10.0, true}},
        {"DumpHIDEventLog=0", kDefaults},
        // A key alone, an unknown key, a key not at the line's start: nothing.
        {"ThresholdDragLength\nThresholdDragLength\r\nThreshold=3\n ThresholdRotateAngle=1", kDefaults},
        // CRLF lines, several keys, a later line overriding an earlier one, leading blanks and a
        // number followed by text.
        {"ThresholdRotateAngle=1\r\nThresholdResizeLength=  2.5cm\r\nThresholdDoubleClickTime=0.3\r\n"
         "ThresholdRotateAngle=9\r\n",
            {20.0, 9.0, 2.5, 0.3, 10.0, 10.0, false}},
        // Numbers out of range or not finite read as no number.
        {"ThresholdResizeLength=1e999\nThresholdRotateAngle=inf", {20.0, 0.0, 0.0, 0.15, 10.0, 10.0, false}},
    };
    for (const Case& c : cases) {
        // Without this, the drag length 0.0 of one case would still stand when the DumpHIDEventLog
        // case expects 20.0.
        restoreTuningDefaults();
        readFile(c.content);
        EXPECT_EQ(currentTuning(), c.expected) << c.content;
    }
}

TEST_F(TuningFileTest, MissingOrNonAsciiFilesChangeNothing)
{
    QuillanAppDelegate::readTuningFile(home() / "nowhere");
    EXPECT_EQ(currentTuning(), kDefaults);
    // The non-ASCII bytes on the second line drop the whole file: the drag length stays 20
    // although the first line asks for 35.
    readFile("ThresholdDragLength=35\nDumpHIDEventLog=1 \xC3\xA9\n");
    EXPECT_EQ(currentTuning(), kDefaults);
}

TEST_F(TuningFileTest, CommaDecimalLocaleChangesNothing)
{
    testkit::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Makes sure the locale really changes number formatting; otherwise the check below would
    // prove nothing.
    ASSERT_EQ(std::to_string(0.5).substr(0, 3), "0,5");
    readFile("ThresholdDoubleClickTime=0.25\n");
    // A parser that follows the locale would stop at the point and give 0. 0.25 is exact in
    // binary, so plain equality works.
    EXPECT_EQ(kDoubleClickThreshold_Time.load(), 0.25);
}
