#pragma once

// The drawn cursor of one virtual mouse: a small borderless window that floats above everything
// (level 1999, on every desktop, placed past the window manager), lets every click through, has a
// clear background and the title "NoCap:" so desktop captures leave it out. It shows the picture
// of the shape its mouse asks for, remembers the shape, width and colour shown, and moves its hot
// spot onto the pen's location. Locations are screen coordinates (origin at the bottom left of the
// first screen, y up). Main thread only.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

#include <memory>
#include <optional>
#include <string>

class ZAMCursorWindow {
public:
    // Shape codes.
    static constexpr int kShapeHidden = -1;
    static constexpr int kShapeArrow = 0;
    static constexpr int kShapePen = 1;
    static constexpr int kShapeEraser = 2;
    static constexpr int kShapeDiagram = 3;
    static constexpr int kShapeText = 4;
    static constexpr int kShapeOpenHand = 5;
    static constexpr int kShapeClosedHand = 6;
    static constexpr int kShapeMagnifier = 7;
    static constexpr int kLevel = 1999;
    static constexpr const char* kTitle = "NoCap:";

    // init: ordered out, showing the arrow.
    ZAMCursorWindow();
    // Takes the window off the screen.
    ~ZAMCursorWindow();
    ZAMCursorWindow(const ZAMCursorWindow&) = delete;
    ZAMCursorWindow& operator=(const ZAMCursorWindow&) = delete;

    void setIsTouch(bool isTouch) { m_isTouch = isTouch; }
    bool isTouch() const { return m_isTouch; }
    // Shows the picture with its hot spot (from the picture's lower-left corner). Without a picture
    // the hot spot becomes (0, 0) and picture and frame stay as they were.
    void setCursorImage(const std::optional<platform::Image>& picture, platform::Point hotSpot);
    // Puts the hot spot on the point.
    void moveCursorTo(platform::Point point);
    void hide();
    // Orders the window to the front, without making it key.
    void unhide();

    double penSize() const { return m_penSize; }
    const std::optional<platform::Color>& penColor() const { return m_penColor; }
    int cursorShape() const { return m_cursorShape; }
    void setCursorShape(int shape) { m_cursorShape = shape; }

    void changeToArrowCursor();
    void changeToTextCursor();
    void changeToOpenHandCursor();
    void changeToClosedHandCursor();
    void changeToMagnifierCursor();
    void changeToHiddenCursor();
    void changeToPenCursor(double width, const std::optional<platform::Color>& color);
    void changeToEraserCursor(double width, const std::optional<platform::Color>& color);
    void changeToDiagramCursor(int diagramType, const platform::Color& color);

    // The pictures drawn for the pen and the eraser, and the name of a shape-tool picture.
    static platform::Image penCursorImage(double width, const std::optional<platform::Color>& color);
    static platform::Image eraserCursorImage(double width);
    static std::string diagramCursorImageName(int diagramType, const platform::Color& color);

    platform::Window& window() const { return *m_window; }
    // The picture shown, its hot spot, and the name it was loaded by (empty for a drawn one).
    const platform::Image& image() const { return m_image; }
    platform::Point hotSpotOffset() const { return m_hotSpotOffset; }
    const std::string& imageName() const { return m_imageName; }

private:
    class ImageView;
    // Loads the named picture and shows it with the hot spot (its centre when none is given).
    void showNamedPicture(const std::string& name, std::optional<platform::Point> hotSpot = std::nullopt);

    std::shared_ptr<platform::Window> m_window;
    ImageView* m_imageView = nullptr;
    platform::Image m_image;
    std::string m_imageName;
    platform::Point m_hotSpotOffset;
    int m_cursorShape = kShapeArrow;
    double m_penSize = 0.0;
    std::optional<platform::Color> m_penColor;
    bool m_isTouch = false;
};
