#pragma once

// The document camera and the edit window as the application shell reaches them, beyond what the
// documents use of them (04_Quillan/Document/ZAMDocumentServices.h). The camera and edit-window
// subsystems implement the wider interfaces here; the facade finds them behind the documents'
// shared objects (ZAMCameraWindowControlling::sharedWindowController(),
// ZAMDocument::currentDocumentWindowController()) and does nothing for objects that lack them.

#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "platform/ui/Window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The edit window controller as the shell uses it.
class ZAMEditWindowShellControlling : public ZAMEditWindowControlling {
public:
    // The document window; none before it is built.
    virtual std::shared_ptr<platform::Window> window() const = 0;
    // Puts the edit window's tool windows back into their layers.
    virtual void resetWindowLayer() = 0;
    // Keeps the window (the tool bar) inside the edit window.
    virtual void moveInsideEditWindow(platform::Window& window) = 0;
    virtual bool existLoupeWindow() const = 0;
    virtual void closeLoupeWindow() = 0;
    virtual void refreshPageList() = 0;
    virtual void updatePageListOperationViewPosition() = 0;
    virtual void updateTitlebarSize() = 0;
    // The target of menu actions (the canvas), which also validates them; none without a canvas.
    virtual ZAMActionTarget* menuActionTarget() const { return nullptr; }
    // The frame of the canvas window; none without one.
    virtual std::optional<platform::Rect> canvasWindowFrame() const { return std::nullopt; }
};

// The camera window controller as the shell uses it.
class ZAMCameraShellControlling : public ZAMCameraWindowControlling {
public:
    // Annotation over the camera image is on.
    virtual bool isAnnotation() const = 0;
    virtual std::shared_ptr<platform::Window> window() const = 0;
    virtual std::shared_ptr<platform::Window> fullScreenWindow() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual void closeSubPanel() = 0;
    virtual void updateAudioDevice() = 0;
    // Shows the annotation window over a shown camera window.
    virtual void showAnnotationWindow() = 0;
    // Redraws the camera window's content.
    virtual void setNeedsDisplay() = 0;
    // Cleans up; afterwards there is no shared camera window controller.
    virtual void terminate() = 0;
    // The camera window stops offering the magnifier; its pan-tilt magnifier is in use.
    virtual void cancelMagnifier() {}
    virtual bool isPantiltMagifier() const { return false; }
};

// The camera device manager (class operations of the camera subsystem).
class ZAMCameraDeviceManaging {
public:
    virtual ~ZAMCameraDeviceManaging() = default;
    virtual void startManager() = 0;
    virtual void terminateManager() = 0;
    // The audio inputs, listed again from the system's capture devices, in the manager's order.
    struct AudioInput {
        std::string name;
        std::string uniqueID;
    };
    virtual std::vector<AudioInput> refreshAudioDevices() { return {}; }
};
