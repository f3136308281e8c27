#pragma once

// What documents and pages need of the windows around them: the shared edit-window controller,
// the camera window and the progress window. The window, camera and progress subsystems
// implement these interfaces and install their objects; until they do, documents work without
// windows (no page is shown, nothing is reported).

#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>

class ZAMDocument;
class ZAMPage;

// The edit-window controller as documents use it. One controller is shared by all documents and
// moves to the document that is shown.
class ZAMEditWindowControlling {
public:
    virtual ~ZAMEditWindowControlling() = default;

    // The document the controller currently belongs to (the window controller's document).
    virtual ZAMDocument* document() const = 0;
    virtual void setDocument(ZAMDocument* document) = 0;

    // Whether the canvas allows a page change now.
    virtual bool canChangePage() const = 0;
    // Shows the page.
    virtual void setZAMPage(const std::shared_ptr<ZAMPage>& page) = 0;
    // After any change of the document: thumbnail, page list, page number, canvas frame, buttons.
    virtual void noteDocumentDidChange() = 0;
    virtual void documentDidChangePageSize(ZAMDocument& document, platform::Size size) = 0;
    // The title text of the title-bar view, and the title of the edit window itself.
    virtual void setTitleString(const std::string& title) = 0;
    virtual void setWindowTitle(const std::string& title) = 0;
    // The edited mark of the document window.
    virtual void setDocumentEdited(bool edited) = 0;
    // Makes the canvas break off the running pen or mouse operation.
    virtual void breakUserOperation(bool breakOperation) = 0;
};

// The camera window as documents use it: whether it is shown, and the edit-window controller of
// the annotation over the camera image.
class ZAMCameraWindowControlling {
public:
    virtual ~ZAMCameraWindowControlling() = default;

    // Shown in a window (visible or miniaturised) / in full screen.
    virtual bool isShowWindow() const = 0;
    virtual bool isShowFullScreenWindow() const = 0;
    // None while the camera window has no annotation.
    virtual ZAMEditWindowControlling* annotationWindowController() const = 0;

    // The installed camera window, or none before the camera subsystem installs one (the camera
    // window is then not shown). Main thread only.
    static ZAMCameraWindowControlling* sharedWindowController();
    static void setSharedWindowController(ZAMCameraWindowControlling* controller);
};

// The progress window of a running open or save, as the document's progress relay uses it.
class ZAMProgressIndicating {
public:
    virtual ~ZAMProgressIndicating() = default;
    virtual bool isVisible() const = 0;
    // The share of the work done, 0 to 1.
    virtual void setProgressRate(double rate) = 0;
};
