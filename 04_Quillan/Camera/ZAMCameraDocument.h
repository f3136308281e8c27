#pragma once

// The document of the annotation drawn over the live camera image: one page edited in the camera
// window's annotation layer. Beyond the whiteboard document it saves the camera image (the camera
// picture with the annotation, made by the camera window) as a JPEG, BMP, PNG or PDF file, through
// a save panel with a file-type chooser or under an automatic numbered name; it asks whether to save
// that picture before the annotation closes; and it keeps a status that tells why it is being
// closed (a camera change or a mode change cannot be cancelled). Main thread only.

#include "04_Quillan/Document/ZAMDocument.h"

#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the document asks of the camera window.
class ZAMCameraDocumentWindow {
public:
    virtual ~ZAMCameraDocumentWindow() = default;
    // The picture with the annotation drawings over it: over the camera picture when `withCamera`
    // and a frame exists, else over a black 1024 x 768 ground; none when no picture could be made.
    virtual std::optional<platform::Image> captureImageWithCameraImage(bool withCamera) = 0;
    // A camera is chosen in the camera pop-up.
    virtual bool hasSelectedVideoDevice() const = 0;
    // The window is shown (normally or in full screen) and shows a camera's video.
    virtual bool isShownWithVideoInput() const = 0;
    // The camera window steps aside while the save panel runs.
    virtual void orderOutForSavePanel() = 0;
};

// The alerts of the document; answers come on the main thread.
class ZAMCameraDocumentAlerts {
public:
    virtual ~ZAMCameraDocumentAlerts() = default;
    // "STR_ALERT_CONFIRM_SAVE_CAMERA_ANNOTATION": Yes 1000, Cancel 1001, No 1002 with `withCancel`;
    // Yes 1000, No 1001 without.
    virtual void alertConfirmSaveCameraAnnotation(bool withCancel, std::function<void(int result)> answer) = 0;
    // "STR_ALERT_SAVE_DRIVE_NO_SPACE" / "STR_ALERT_FAILED_SAVE_SCREEN", one OK button.
    virtual void alertSaveFileNoSpace() = 0;
    virtual void alertSaveFileError() = 0;
};

class ZAMCameraDocument : public ZAMDocument {
public:
    // Why the document is being closed.
    enum Status : std::int32_t {
        kStatusOrdinary = 0,
        kStatusCameraChange = 1,
        kStatusWhiteboardOpening = 2,
        kStatusModeChange = 3,
    };
    // Outcomes of a write of the camera image.
    static constexpr int kOutcomeNoSpace = 3001;
    static constexpr int kOutcomeFailed = 3002;

    // The answer to a save or to the close question (document, may close); answered once.
    using Invocation = ZAMDocumentCompletion;

    // Document type 3, display name "STR_TOOLTIP_CAMERA".
    ZAMCameraDocument();

    void setCameraWindow(ZAMCameraDocumentWindow* window) { m_cameraWindow = window; }
    void setAlerts(ZAMCameraDocumentAlerts* alerts) { m_alerts = alerts; }

    std::int32_t cameraDocumentStatus() const { return m_cameraDocumentStatus; }
    void setCameraDocumentStatus(std::int32_t status) { m_cameraDocumentStatus = status; }
    const std::optional<std::string>& cameraImageDefaultSaveName() const { return m_cameraImageDefaultSaveName; }
    void setCameraImageDefaultSaveName(std::optional<std::string> name)
    {
        m_cameraImageDefaultSaveName = std::move(name);
    }
    const std::optional<platform::Image>& cameraImage() const { return m_cameraImage; }

    // ---- Saving the camera image -----------------------------------------------------------------
    // The save button: the picture with the camera image, then saved with or without the panel.
    void saveCameraImage(Invocation invocation);
    // Saving before closing: with the camera image only while a camera is chosen.
    void savingCameraAnnotationWithContextInfo(Invocation invocation);
    // Saves under a numbered name; the answer is YES unless the write failed and the closing may
    // be refused (statuses 0 and 2).
    void saveCameraImageNoSavePanel(Invocation invocation);
    void showCameraImageSavePanelWithContextInfo(Invocation invocation);

    // Chooser positions: 0 "JPG", 1 "BMP", 2 "PDF", 3 "PNG"; others "JPG".
    static std::string selectedCameraImageFileType(int position);
    std::string anySaveCameraImageFileTypeName() const;
    // "jpg", "bmp", "pdf", "png" for the four type names; none for others.
    static std::optional<std::string> saveCameraAnnotationFileExtensionFromTypeName(std::string_view typeName);
    // The first free "<stem><nnnn>" with the extension in the folder, the stem cut so that the file
    // name stays within 255 bytes.
    std::string saveFileNameWithPrefixExtensionFolderPath(
        const std::string& prefix, const std::string& extension, const std::filesystem::path& folder) const override;
    // Writes the kept picture; 0 on success (the document is then unchanged), 3001 for a full
    // volume, 3002 for every other failure and for an unknown type (each with its alert).
    int saveCameraImageToURLOfType(const std::filesystem::path& url, const std::string& typeName);

    // The chooser's items and the panel's name rules while the panel runs.
    static std::vector<std::string> cameraImageAccessoryItemKeys();
    std::string panelUserEnteredFilenameConfirmed(ZAMSavePanel& panel, const std::string& filename, bool confirmed);
    void panelDirectoryDidChange(ZAMSavePanel& panel, const std::filesystem::path& folder);
    void saveImageFileFormatDidChange(ZAMSavePanel& panel);

    // ---- Closing -----------------------------------------------------------------------------------
    // The close question of the camera annotation (the document controller's closing road).
    void canCloseDocumentWithDelegate(ZAMDocumentCompletion completion) override;
    void canCloseDocument(Invocation invocation) { canCloseDocumentWithDelegate(std::move(invocation)); }
    // Closes the window controllers (last first) and leaves the document controller.
    void close() override;

protected:
    // Writes the kept picture as the type: 0, the write error's code, or 3002 for an unknown type.
    virtual int writeCameraImage(const std::filesystem::path& url, const std::string& typeName);

private:
    class PanelDelegate;
    void takeCameraImage(bool withCamera);
    void saveWithOrWithoutPanel(Invocation invocation);
    // The answer when a closing hinges on a write that failed.
    bool answerAfterWrite(int outcome) const;
    bool isUnconditionalClosing() const
    {
        return m_cameraDocumentStatus == kStatusCameraChange || m_cameraDocumentStatus == kStatusModeChange;
    }
    std::string extensionForChooser() const;
    void renumberProposal(ZAMSavePanel& panel, const std::filesystem::path& folder);

    ZAMCameraDocumentWindow* m_cameraWindow = nullptr;
    ZAMCameraDocumentAlerts* m_alerts = nullptr;
    // The chooser's position while the panel runs; none otherwise.
    ZAMSavePanel* m_cameraImageSavePanel = nullptr;
    std::optional<std::string> m_cameraImageDefaultSaveName;
    std::optional<platform::Image> m_cameraImage;
    std::int32_t m_cameraDocumentStatus = kStatusOrdinary;
    std::optional<std::string> m_cameraSaveFileName;
};
