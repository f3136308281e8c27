/*
 * Runs the window in which the user picks a background for the current page. A click leads to a
 * generated type, the desktop pictures, a file or the camera; the results meet in
 * setBackgroundImage or setBackgroundImages, which hand them to the page's painter and then notify
 * the edit window. File and camera pictures arrive later, through a completion and a notification.
 * showWindow raises a shield, saves the pen mode and switches to the mouse; close undoes this and
 * serves the close button, Escape and a click on the shield alike. The completions given to the
 * shield and file panel hold weak references to m_alive.
 */
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"

#include "04_Quillan/Graphic/ZAMBGPattern.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/ContentArchiving.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <utility>

using platform::Color;
using platform::Image;

namespace {

// Types 1 to 3 are plain colours, and 4 to 18 are patterns drawn by ZAMBGPattern. The numbers
// index m_buttons and choices() as type - 1, so they must stay without gaps.
constexpr int kFirstPatternType = 4;
constexpr int kLastGeneratedType = 18;
constexpr int kDesktopType = 19;
constexpr int kPictureFileType = 20;
constexpr int kCameraType = 21;

// The button pictures: each generated background drawn for a small page and scaled down.
const platform::Size kThumbnailPage(320, 200);
// Same 8 to 5 shape as the 320 x 200 page, so scaling without regard to the aspect ratio does not
// distort the picture.
const QSize kThumbnailSize(96, 60);

using PatternShortcut = std::optional<Image> (ZAMBGPattern::*)() const;
// The patterns of the types 4 to 18, in type order.
constexpr PatternShortcut kPatterns[] = {
    &ZAMBGPattern::graphPaperImage,
    &ZAMBGPattern::graphPaperBlackImage,
    &ZAMBGPattern::graphPaperGreenImage,
    &ZAMBGPattern::musicPaperImage,
    &ZAMBGPattern::musicPaperBlackImage,
    &ZAMBGPattern::musicPaperGreenImage,
    &ZAMBGPattern::horizontalLineWhiteImage,
    &ZAMBGPattern::horizontalLineBlackImage,
    &ZAMBGPattern::horizontalLineGreenImage,
    &ZAMBGPattern::verticalLineWhiteImage,
    &ZAMBGPattern::verticalLineBlackImage,
    &ZAMBGPattern::verticalLineGreenImage,
    &ZAMBGPattern::crossWhiteImage,
    &ZAMBGPattern::crossBlackImage,
    &ZAMBGPattern::crossGreenImage,
};
// The table is indexed by type - 4 and so needs 18 - 4 + 1 = 15 entries. The check catches a wrong
// length but not a wrong order.
static_assert(std::size(kPatterns) == kLastGeneratedType - kFirstPatternType + 1);

std::optional<Image> thumbnailPicture(int type)
{
    // As a single-screen page, music paper and horizontal lines are drawn across the full 320
    // points too.
    const ZAMBGPattern pattern(kThumbnailPage, false);
    switch (type) {
    case 1: return pattern.colorImage(Color::colorWithCalibratedRed(1.0, 1.0, 1.0, 1.0));
    // Real black, unlike the 0.2 grey behind the black patterns.
    case 2: return pattern.colorImage(Color::colorWithCalibratedRed(0.0, 0.0, 0.0, 1.0));
    case 3: return pattern.colorImage(Color::colorWithCalibratedRed(5.0 / 255.0, 48.0 / 255.0, 0.0, 1.0));
    default:
        // Type 4 reads index 0 and type 18 index 14; the range check keeps other types out of the
        // table.
        if (type >= kFirstPatternType && type <= kLastGeneratedType)
            return (pattern.*kPatterns[type - kFirstPatternType])();
        return std::nullopt;
    }
}

QIcon thumbnailIcon(int type)
{
    const std::optional<Image> picture = thumbnailPicture(type);
    // Without a picture the button gets an empty icon.
    if (!picture)
        return {};
    return QIcon(
        QPixmap::fromImage(picture->bitmap().scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// The picture over black: transparent parts become black. None when the picture has no pixels.
std::optional<Image> overBlack(const Image& picture)
{
    const QImage& source = picture.bitmap();
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return std::nullopt;
    QImage composed(source.size(), QImage::Format_ARGB32_Premultiplied);
    if (composed.isNull())
        return std::nullopt;
    // The opaque base makes the result opaque: half-transparent white, for example, blends to a
    // middle grey.
    composed.fill(Qt::black);
    {
        // The block ends the painter before the composed bitmap is passed on.
        QPainter painter(&composed);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, source);
    }
    // The size in points comes from the input, so a picture whose pixel count differs from its
    // points keeps its measure.
    return Image(composed, picture.size());
}

} // namespace

// ---- Notifications ------------------------------------------------------------------------

// The picture travels as a keyed archive, which keeps its size in points beside the pixels.
platform::Value::Dictionary ZAMCameraBGImageUserInfo(const Image& picture)
{
    // An empty dictionary stands for failure; cameraDidCapture finds no picture key in it and
    // leaves the page unchanged.
    if (!picture.isValid())
        return {};
    platform::Bytes archive = platform::KeyedArchiver::archivedDataWithRootObject(picture);
    if (archive.empty())
        return {};
    return {{kZAMCamera_BGImageKey, platform::Value(std::move(archive))}};
}

// ---- ZAMBGSelectFileDialogPanel -----------------------------------------------------------

void ZAMBGSelectFileDialogPanel::beginSheetModalForWindow(QWidget* host,
    const std::vector<std::string>& allowedFileTypes, const std::filesystem::path& folder, Completion completion)
{
    // The dialog has no parent: the sheet host may go away (with its shield) from within the
    // completion, and the dialog deletes itself once closed.
    auto* dialog = new QFileDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog is an ordinary widget, so the move at the end can place it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The extensions become one filter: jpeg, jpg, bmp and png give "*.jpeg *.jpg *.bmp *.png".
    QStringList patterns;
    for (const std::string& type : allowedFileTypes)
        patterns << QStringLiteral("*.") + QString::fromStdString(type);
    dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    if (!folder.empty())
        dialog->setDirectory(QString::fromStdString(folder.string()));
    // The signal comes for both accepting and cancelling, so the completion hears of either: 1
    // with the first chosen file, or 0 with an empty path. With the dialog as context object, the
    // connection ends when the dialog is deleted.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            completion(1, std::filesystem::path(chosen.first().toStdString()));
        else
            completion(0, {});
    });
    // Returns at once; the answer comes later through the signal above. A caller must not expect a
    // result when this method returns.
    dialog->open();
    if (host) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(host->geometry().center());
        dialog->move(frame.topLeft());
    }
}

// ---- ZAMBGSelectWindowController ----------------------------------------------------------

// The window of the interface "BGSelectWindow": its close button asks the controller.
class ZAMBGSelectWindowController::Window : public QWidget {
public:
    // CustomizeWindowHint switches off the default title bar buttons, so the window gets a title
    // and a close button but none to minimise or maximise.
    explicit Window(ZAMBGSelectWindowController& controller)
        : QWidget(nullptr,
              Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint),
          m_controller(controller)
    {
        setObjectName(QStringLiteral("BGSelectWindow"));
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The controller's close() runs inside this call and hides the window before the event is
        // accepted. Without it the shield would stay up and the pen mode would not be restored.
        if (m_controller.windowShouldClose())
            event->accept();
        else
            event->ignore();
    }

private:
    friend class ZAMBGSelectWindowController;
    // A plain reference, so the controller must outlive the window.
    ZAMBGSelectWindowController& m_controller;
};

// Shared by all controllers and none until setDesktopCaptureImages stores something.
std::optional<std::vector<Image>> ZAMBGSelectWindowController::sDesktopCaptureImages;

// Row type - 1 must hold that type, because callers index the table this way without searching. As
// an example of the slots, type 11 is black with horizontal lines: 6 x 1 + 1 = 7.
const std::array<ZAMBGSelectWindowController::Choice, ZAMBGSelectWindowController::kChoiceCount>&
ZAMBGSelectWindowController::choices()
{
    // slot = 6 x scheme (white 0, black 1, green 2) + pattern (colour 0, horizontal lines 1,
    // vertical lines 2, dashed grid 3, squared paper 4, music paper 5); then 18, 19, 20.
    static const std::array<Choice, kChoiceCount> table = {{
        {1, 0, "STR_TOOLTIP_BACKGROUND_WHITE"},
        {2, 6, "STR_TOOLTIP_BACKGROUND_BLACK"},
        {3, 12, "STR_TOOLTIP_BACKGROUND_GREEN"},
        {4, 4, "STR_TOOLTIP_BACKGROUND_GLID_LINES_WHITE"},
        {5, 10, "STR_TOOLTIP_BACKGROUND_GLID_LINES_BLACK"},
        {6, 16, "STR_TOOLTIP_BACKGROUND_GLID_LINES_GREEN"},
        {7, 5, "STR_TOOLTIP_BACKGROUND_MUSIC_STAFF_WHITE"},
        {8, 11, "STR_TOOLTIP_BACKGROUND_MUSIC_STAFF_BLACK"},
        {9, 17, "STR_TOOLTIP_BACKGROUND_MUSIC_STAFF_GREEN"},
        {10, 1, "STR_TOOLTIP_BACKGROUND_H_RULED_LINES_WHITE"},
        {11, 7, "STR_TOOLTIP_BACKGROUND_H_RULED_LINES_BLACK"},
        {12, 13, "STR_TOOLTIP_BACKGROUND_H_RULED_LINES_GREEN"},
        {13, 2, "STR_TOOLTIP_BACKGROUND_V_RULED_LINES_WHITE"},
        {14, 8, "STR_TOOLTIP_BACKGROUND_V_RULED_LINES_BLACK"},
        {15, 14, "STR_TOOLTIP_BACKGROUND_V_RULED_LINES_GREEN"},
        {16, 3, "STR_TOOLTIP_BACKGROUND_GRAPH_LINES_WHITE"},
        {17, 9, "STR_TOOLTIP_BACKGROUND_GRAPH_LINES_BLACK"},
        {18, 15, "STR_TOOLTIP_BACKGROUND_GRAPH_LINES_GREEN"},
        {19, 18, "STR_TOOLTIP_BACKGROUND_DESKTOP"},
        {20, 19, "STR_TOOLTIP_BACKGROUND_FILE"},
        {21, 20, "STR_TOOLTIP_BACKGROUND_CAMERA"},
    }};
    return table;
}

// m_alive holds the controller's address. Once the controller and its m_alive are gone, lock() on
// a weak copy fails and the callback does nothing.
ZAMBGSelectWindowController::ZAMBGSelectWindowController(ZAMBGSelectWindowServices services)
    : m_services(services), m_alive(std::make_shared<ZAMBGSelectWindowController*>(this))
{
    // Comes before the observers are added, since screenDidChange uses the m_window that
    // buildWindow sets.
    std::unique_ptr<Window> window = buildWindow();
    platform::NotificationCenter& center = m_services.notificationCenter;
    m_observations.push_back(center.addObserver(ZAMCameraBGImageDidCaptureNotification,
        [this](const platform::Notification& note) { cameraDidCapture(note); }));
    m_observations.push_back(center.addObserver(ZAMDidChangeScreenParametersNotification,
        [this](const platform::Notification& note) { screenDidChange(note); }));
    windowDidLoad(std::move(window));
}

ZAMBGSelectWindowController::~ZAMBGSelectWindowController()
{
    // The observers captured a bare `this`, so they have to be removed before the controller goes.
    for (platform::NotificationCenter::Token token : m_observations)
        m_services.notificationCenter.removeObserver(token);
    releaseShieldWindow();
}

std::unique_ptr<ZAMBGSelectWindowController::Window> ZAMBGSelectWindowController::buildWindow()
{
    auto window = std::make_unique<Window>(*this);
    // Stays usable after ownership moves to the frame in windowDidLoad, as the object itself does
    // not move.
    m_window = window.get();
    // The layout, buttons, label and shortcut are tied to m_window as parent and also held by
    // unique_ptr. These members must be destroyed before the window, which would otherwise delete
    // the same objects.
    m_layout = std::make_unique<QGridLayout>(m_window);
    // Three columns (white, black and green scheme); a row for the colours and one per pattern,
    // then desktop, picture file and camera with the picture file's label below.
    for (int type = 1; type <= kChoiceCount; ++type) {
        auto button = std::make_unique<QToolButton>(m_window);
        button->setObjectName(QStringLiteral("bgSelectButton%1").arg(type));
        // Generated types get a checkable picture button, so the current one can be marked.
        // Desktop, file and camera have no fixed picture and show text.
        if (type <= kLastGeneratedType) {
            button->setCheckable(true);
            button->setIcon(thumbnailIcon(type));
            button->setIconSize(kThumbnailSize);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setMinimumSize(kThumbnailSize);
        }
        // Three types to a row: type 4 goes to row 1, column 0, and type 21 to row 6, column 2.
        m_layout->addWidget(button.get(), (type - 1) / 3, (type - 1) % 3);
        QObject::connect(button.get(), &QToolButton::clicked, m_window, [this, type] {
            switch (type) {
            case kDesktopType: selectBGDesktopAction(); break;
            case kPictureFileType: selectBGImageAction(); break;
            case kCameraType: selectBGCameraAction(); break;
            default: selectGeneratedBackground(type);
            }
        });
        m_buttons[type - 1] = std::move(button);
    }
    m_bgImportImageText = std::make_unique<QLabel>(m_window);
    m_bgImportImageText->setAlignment(Qt::AlignHCenter);
    // Row 21 / 3 = 7, column 1, directly under the picture file button of type 20 in row 6.
    m_layout->addWidget(m_bgImportImageText.get(), kChoiceCount / 3, 1);
    // Escape closes the chooser, as a click outside it does (on its shield).
    m_escape = std::make_unique<QShortcut>(QKeySequence(Qt::Key_Escape), m_window, [this] { close(); });
    m_escape->setContext(Qt::WindowShortcut);
    return window;
}

QWidget* ZAMBGSelectWindowController::window() const
{
    return m_window;
}

void ZAMBGSelectWindowController::windowDidLoad(std::unique_ptr<QWidget> window)
{
    // Comes first because the texts decide the size that adjustSize computes, and the frame copies
    // the window title below.
    localizeControls();
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Color::selectBGWindowBackgroundColor().toQColor());
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->adjustSize();
    // Above the shield (level 102).
    m_frame = m_services.application.windowFrameWithLevel(std::move(window), kWindowLevel);
    m_frame->setTitle(m_window->windowTitle().toStdString());
    // Centring comes last, when the window has its final size.
    m_services.application.centerWindow(*m_window);
}

void ZAMBGSelectWindowController::showWindow()
{
    m_changeMouseStatus = false;
    ZAMBGSelectCamera& camera = m_services.camera;
    // An open camera window is closed before the chooser appears, and its status is set ahead of
    // the closing.
    if (camera.isShowWindow() || camera.isShowFullScreenWindow()) {
        camera.setCameraDocumentStatus(3);
        camera.closeCameraWindow();
    }
    // A visible chooser already has its shield and saved pen mode. Going on would overwrite that
    // saved mode with the one in force since the first call.
    if (m_window->isVisible())
        return;
    showShieldWindow();
    m_window->show();
    m_frame->orderFront();
    // Must be read before setMouseMode changes it; close() puts it back.
    m_savePenMode = m_services.application.penMode();
    m_services.application.setMouseMode();
}

// Also works on a hidden chooser: the camera, pen and window steps are each guarded by a check,
// while the edit window is made key in either case.
void ZAMBGSelectWindowController::close()
{
    ZAMBGSelectCamera& camera = m_services.camera;
    if (camera.isShowWindow() || camera.isShowFullScreenWindow())
        camera.closeCameraWindow();
    releaseShieldWindow();
    // Only a pen mode saved by showWindow is restored: closing a chooser that was not shown
    // leaves the pens as they are.
    if (m_savePenMode) {
        m_services.application.setPenMode(*m_savePenMode);
        m_savePenMode.reset();
    }
    m_services.editWindow.makeKeyWindow();
    if (m_window->isVisible()) {
        m_frame->orderOut();
        m_window->hide();
    }
}

bool ZAMBGSelectWindowController::windowShouldClose()
{
    close();
    return true;
}

void ZAMBGSelectWindowController::selectGeneratedBackground(int type)
{
    // The type alone describes a generated background, so no picture goes with it.
    setBackgroundImage(type, std::nullopt);
    // Counts the click, even if there was no current painter and the page stayed as it was.
    countUsage(type);
}

void ZAMBGSelectWindowController::selectBGDesktopAction()
{
    // If no capture has been stored, the painter receives type 19 with none.
    setBackgroundImages(kDesktopType, sDesktopCaptureImages);
    countUsage(kDesktopType);
}

void ZAMBGSelectWindowController::selectBGImageAction()
{
    // Usage is counted whatever the user does in the dialog; cancelling does not take it back.
    selectImageFile();
    countUsage(kPictureFileType);
}

void ZAMBGSelectWindowController::selectBGCameraAction()
{
    // No picture comes back from this call. It arrives as a notification that cameraDidCapture
    // handles.
    m_services.camera.showCameraWindowWithModeTitle(
        kCameraBackgroundMode, m_services.application.localizedString(choices()[kCameraType - 1].tooltipKey));
    countUsage(kCameraType);
}

void ZAMBGSelectWindowController::countUsage(int type)
{
    // The usage slot is not the type: type 20 counts in slot 19 and type 4 in slot 4.
    m_services.usage.measureControlUsageCount(choices()[type - 1].usageSlot, kUsageEventType);
}

void ZAMBGSelectWindowController::setDesktopCaptureImages(std::optional<std::vector<Image>> images)
{
    // Replaces the earlier capture for later desktop choices; passing none clears it. Pages
    // already set are not touched here.
    sDesktopCaptureImages = std::move(images);
}

void ZAMBGSelectWindowController::localizeControls()
{
    ZAMBGSelectApplication& application = m_services.application;
    for (const Choice& choice : choices()) {
        const QString text = QString::fromStdString(application.localizedString(choice.tooltipKey));
        QToolButton& choiceButton = *m_buttons[choice.type - 1];
        choiceButton.setToolTip(text);
        // The picture buttons carry their text as a tooltip alone; the text buttons need it as
        // their label too.
        if (choice.type > kLastGeneratedType)
            choiceButton.setText(text);
    }
    m_bgImportImageText->setText(QString::fromStdString(application.localizedString("STR_BTN_IMPORT_IMAGE")));
    m_window->setWindowTitle(QString::fromStdString(application.localizedString("STR_TOOLTIP_SELECT_BACKGROUND")));
}

void ZAMBGSelectWindowController::setBGSelectButtonsStatusSelectTarget(bool state, const QToolButton* target)
{
    // Covers the 18 checkable buttons and leaves out the target. A null target matches none of
    // them, so all 18 are set.
    for (int type = 1; type <= kLastGeneratedType; ++type)
        if (m_buttons[type - 1].get() != target)
            m_buttons[type - 1]->setChecked(state);
}

void ZAMBGSelectWindowController::setCurrentBGTypeUIImage(int type)
{
    // Desktop, file and camera types return here and leave the existing marks as they are.
    if (type < 1 || type > kLastGeneratedType)
        return;
    // The chosen button is checked first, then passed as the target so that clearing the others
    // skips it.
    m_buttons[type - 1]->setChecked(true);
    setBGSelectButtonsStatusSelectTarget(false, m_buttons[type - 1].get());
}

void ZAMBGSelectWindowController::selectImageFile()
{
    // The shield has to exist before the dialog opens, because its window serves as the host.
    // Without one the host is null and the dialog is not centred.
    showSelectImageFileShieldWindow();
    QWidget* host = m_selectImageFileShieldWindow ? m_selectImageFileShieldWindow->windowForSheet() : nullptr;
    // The dialog can answer after the controller is gone, so the completion holds a weak reference
    // instead of `this`.
    std::weak_ptr<ZAMBGSelectWindowController*> alive = m_alive;
    m_services.openPanel.beginSheetModalForWindow(host, {"jpeg", "jpg", "bmp", "png"},
        m_services.application.navLastPath(), [alive](int result, const std::filesystem::path& file) {
            if (const auto controller = alive.lock())
                (*controller)->imageFileDidSelectedReturnCodeContextInfo(result, file);
        });
}

void ZAMBGSelectWindowController::imageFileDidSelectedReturnCodeContextInfo(
    int result, const std::filesystem::path& file)
{
    // 1 means a file was chosen. With other results nothing is loaded and no alert appears.
    if (result == 1) {
        const std::optional<Image> loaded = Image::imageWithContentsOfFile(file);
        // A file that cannot be loaded and a picture without pixels both end as none and lead to
        // the same alert.
        const std::optional<Image> background = loaded ? overBlack(*loaded) : std::nullopt;
        if (background)
            setBackgroundImage(kPictureFileType, background);
        else
            m_services.application.alertImageFileReadError();
    }
    // Runs after success, failure and cancelling alike, since it brings back the windows hidden
    // before the dialog opened.
    releaseSelectImageFileShieldWindow();
}

void ZAMBGSelectWindowController::cameraDidCapture(const platform::Notification& notification)
{
    const auto found = notification.userInfo.find(kZAMCamera_BGImageKey);
    // A missing key and a value that is not data both end as null, and the notification is
    // ignored.
    const platform::Bytes* data = found == notification.userInfo.end() ? nullptr : found->second.asData();
    if (!data)
        return;
    platform::Error error;
    // A picture that cannot be unarchived is dropped without an alert, unlike an unreadable file.
    const std::optional<Image> picture = platform::KeyedUnarchiver::unarchivedObjectOfClass<Image>(*data, &error);
    if (!picture || !picture->isValid())
        return;
    setBackgroundImage(kCameraType, *picture);
}

void ZAMBGSelectWindowController::screenDidChange(const platform::Notification&)
{
    // The shield exists just while the chooser is up, but the chooser window is moved back on
    // screen even when hidden, ready for the next showWindow.
    if (m_shieldWindow)
        m_shieldWindow->setFrame(m_services.application.targetFrame());
    m_services.application.moveInsideScreenIfNeeds(*m_window);
}

void ZAMBGSelectWindowController::setBackgroundImage(int type, const std::optional<Image>& image)
{
    // Fetched anew on each call, because the current page can change while the chooser exists.
    // Without a painter nothing is set and the document is not marked as changed.
    ZAMBGPainter* painter = m_services.editWindow.currentPageBGPainter();
    if (!painter)
        return;
    painter->setBackgroundImage(type, image);
    afterChange();
}

void ZAMBGSelectWindowController::setBackgroundImages(int type, const std::optional<std::vector<Image>>& images)
{
    ZAMBGPainter* painter = m_services.editWindow.currentPageBGPainter();
    if (!painter)
        return;
    // Takes a list where setBackgroundImage takes one picture; the desktop choice comes this way.
    painter->setBackgroundImages(type, images);
    afterChange();
}

void ZAMBGSelectWindowController::afterChange()
{
    ZAMBGSelectEditWindow& editWindow = m_services.editWindow;
    // Called once the painter has its new background, so that the update that follows can show it.
    editWindow.currentPageBackgroundDidChange();
    editWindow.updateBackground();
    editWindow.noteDocumentDidChange();
}

void ZAMBGSelectWindowController::showShieldWindow()
{
    // Drops an earlier shield first, so the controller holds one at most.
    releaseShieldWindow();
    m_shieldWindow = m_services.application.showShieldWindowWithLevel(
        kShieldWindowLevel, [alive = std::weak_ptr<ZAMBGSelectWindowController*>(m_alive)] {
            if (const auto controller = alive.lock())
                (*controller)->close();
        });
}

void ZAMBGSelectWindowController::releaseShieldWindow()
{
    m_shieldWindow.reset();
}

void ZAMBGSelectWindowController::showSelectImageFileShieldWindow()
{
    ZAMBGSelectApplication& application = m_services.application;
    // What is hidden here comes back in releaseSelectImageFileShieldWindow, so the two calls must
    // be paired.
    application.hideAllWindows();
    application.showMenuBarAndDock(true);
    m_selectImageFileShieldWindow = application.showPanelShieldWindow();
}

void ZAMBGSelectWindowController::releaseSelectImageFileShieldWindow()
{
    ZAMBGSelectApplication& application = m_services.application;
    m_selectImageFileShieldWindow.reset();
    application.showAllWindows();
    // The menu bar and dock were shown for the dialog. They are hidden again in mode 1 and stay
    // visible in other modes.
    if (application.currentZAMMode() == 1)
        application.showMenuBarAndDock(false);
}

QToolButton* ZAMBGSelectWindowController::button(int type) const
{
    // Accepts 1 to 21, camera included; 0 or 22 gives null. The button remains owned by the
    // controller, so callers must not delete it.
    if (type < 1 || type > kChoiceCount)
        return nullptr;
    return m_buttons[type - 1].get();
}
