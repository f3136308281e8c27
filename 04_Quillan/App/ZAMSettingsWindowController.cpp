/*
 * Builds the settings dialog in code and moves values between its controls and the settings model.
 * The window is made on the first showWindow; each later showing from hidden reloads the model
 * into the controls. OK checks the folders, writes the controls to the model, closes and informs
 * the application, while Cancel reloads the stored values instead. The dialog lives either in a
 * window of the window kit or in a plain Qt widget, and dialogWindow() tells the two apart.
 * Callbacks that can outlive the controller go through the m_lifetime cell, which the destructor
 * empties.
 */
#include "04_Quillan/App/ZAMSettingsWindowController.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Utility/PrivacyStatementButton.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/foundation/Locale.h"
#include "platform/ui/ProgramsAskedFor.h"
#include "platform/ui/WindowSystem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// The statement's page comes in front of our windows, as a page the user asked for.
class StatementOpenerInFront : public PrivacyStatementOpening {
public:
    bool openPrivacyStatement(const std::filesystem::path& page) override
    {
        return platform::openUrlAskedFor(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    }
};

// Notifications of the camera device manager and the screen manager.
constexpr const char* kCameraWasConnected = "ZAMCameraWasConnectedNotification";
constexpr const char* kCameraWasDisconnected = "ZAMCameraWasDisconnectedNotification";
constexpr const char* kScreenParametersDidChange = "ZAMDidChangeScreenParametersNotification";

// Right-click menu index <-> setting value; the table is its own inverse.
constexpr int kRightClickTable[5] = {0, 2, 1, 4, 3};

QString text(const char* key)
{
    return QString::fromStdString(platform::LocalizedStrings::main().localizedString(key));
}

// The window: Return presses OK and Escape Cancel while the dialog gives them those keys.
class SettingsWindow final : public QWidget {
public:
    SettingsWindow(std::function<bool()> keyEquivalents, std::function<void()> ok, std::function<void()> cancel)
        : m_keyEquivalents(std::move(keyEquivalents)), m_ok(std::move(ok)), m_cancel(std::move(cancel))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Asked anew for each key press, because the controller turns the keys off while an alert
        // is up. The keys then get QWidget's ordinary handling.
        const bool ours = m_keyEquivalents();
        if (ours && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
            m_ok();
        else if (ours && event->key() == Qt::Key_Escape)
            m_cancel();
        else
            QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // The window manager's close button cancels.
        event->ignore();
        // Since the event is ignored, Qt leaves the widget open; the cancel callback reloads the
        // settings and hides it.
        m_cancel();
    }

private:
    std::function<bool()> m_keyEquivalents;
    std::function<void()> m_ok;
    std::function<void()> m_cancel;
};

// A row of radio buttons whose ids are their columns.
QButtonGroup* matrix(QWidget& owner, QLayout& layout, std::initializer_list<const char*> keys)
{
    auto* group = new QButtonGroup(&owner);
    auto* row = new QHBoxLayout;
    int column = 0;
    for (const char* key : keys) {
        auto* button = new QRadioButton(text(key));
        // Ids count from 0 in the order of the keys, and these ids are what the settings store.
        // Reordering a caller's list would change the meaning of saved values.
        group->addButton(button, column++);
        row->addWidget(button);
    }
    row->addStretch();
    // Only box layouts can take a nested row through addLayout; the callers pass the vertical
    // layout that box() made.
    if (auto* box = qobject_cast<QBoxLayout*>(&layout))
        box->addLayout(row);
    return group;
}

QGroupBox* box(const char* key, QVBoxLayout*& layout)
{
    auto* group = new QGroupBox(text(key));
    // The caller's pointer is redirected to the new group on each call, so a group must be filled
    // before the next box() call.
    layout = new QVBoxLayout(group);
    return group;
}

void selectColumn(QButtonGroup& group, int column)
{
    // A stored value without a matching button leaves the present selection alone.
    if (QAbstractButton* button = group.button(column))
        button->setChecked(true);
}

int selectedColumn(const QButtonGroup& group)
{
    // checkedId is -1 when no button is checked; that counts as the first column.
    return std::max(0, group.checkedId());
}

void selectTag(QComboBox& menu, int tag)
{
    // A tag the menu does not offer leaves the selection as it was.
    const int index = menu.findData(tag);
    if (index >= 0)
        menu.setCurrentIndex(index);
}

int selectedTag(const QComboBox& menu)
{
    // An empty menu has no current data, which converts to 0.
    return menu.currentData().toInt();
}

} // namespace

ZAMSettingsWindowController::ZAMSettingsWindowController(
    QuillanApplication& application, ZAMPreferenceManager* preferences)
    : m_application(application),
      m_preferences(preferences ? *preferences : application.preferences()),
      m_folderChooser([this](const std::string& start, std::function<void(std::optional<std::string>)> done) {
          // window() is asked when the chooser runs, not when the controller is made, because the
          // dialog does not exist yet at that time.
          auto* panel = new QFileDialog(window(), QString(), QString::fromStdString(start));
          panel->setFileMode(QFileDialog::Directory);
          panel->setOption(QFileDialog::ShowDirsOnly);
          panel->setAttribute(Qt::WA_DeleteOnClose);
          QObject::connect(panel, &QFileDialog::finished, panel, [panel, done = std::move(done)](int result) {
              // Both outcomes report through done: the first chosen folder on acceptance, nothing
              // on cancel. The caller relies on this to take down its shield.
              const QStringList chosen = panel->selectedFiles();
              done(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.front().toStdString())
                                                                    : std::nullopt);
          });
          // open() returns at once and the answer arrives later through finished, so the
          // controller may be gone by then. The panel deletes itself when it closes.
          panel->open();
      }),
      m_lifetime(std::make_shared<ZAMSettingsWindowController*>(this))
{
}

ZAMSettingsWindowController::~ZAMSettingsWindowController()
{
    *m_lifetime = nullptr;
    // These observers sit on the default centre.
    for (const auto token : m_observations)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The close observer belongs to the window system's own centre, which is reached through the
    // host window. It must be removed while m_controls still keeps that window alive.
    if (const platform::Window* host = dialogWindow())
        host->windowSystem().notificationCenter().removeObserver(m_windowCloseObservation);
    m_shieldWindow.reset();
    m_selectFolderShield.reset();
}

QWidget* ZAMSettingsWindowController::window() const
{
    return m_controls ? m_controls->window : nullptr;
}

platform::Window* ZAMSettingsWindowController::dialogWindow() const
{
    // Null before the window is built and also when no window kit is in use; callers take it as
    // the sign to work on the Qt widget directly.
    return m_controls && m_controls->frame ? &m_controls->frame->window() : nullptr;
}

bool ZAMSettingsWindowController::isVisible() const
{
    if (const platform::Window* host = dialogWindow())
        return host->isVisible();
    return m_controls && m_controls->window->isVisible();
}

// --- Loading --------------------------------------------------------------------------------------------

void ZAMSettingsWindowController::buildWindow()
{
    m_controls = std::make_unique<Controls>();
    Controls& c = *m_controls;
    // The window gets callbacks that capture this controller. It can do so because the controller
    // owns the window through m_controls.
    c.ownWindow = std::make_unique<SettingsWindow>(
        [this] { return m_keyEquivalents; }, [this] { selectOkButton(); }, [this] { selectCancelButton(); });
    // A plain pointer is kept besides the owner, since ownWindow may be handed to the window kit
    // at the end of this function while the widget is still used.
    c.window = c.ownWindow.get();
    QWidget& window = *c.window;
    window.setObjectName("SettingsWindow");
    auto* main = new QVBoxLayout(&window);
    c.m_tabView = new QTabWidget;
    main->addWidget(c.m_tabView);

    // General: tool bar, spotlight, slide-show tool, right click, automatic clear, usage reports.
    auto* general = new QWidget;
    auto* generalLayout = new QVBoxLayout(general);
    QVBoxLayout* layout = nullptr;
    generalLayout->addWidget(box("STR_SETTINGS_TOOLBAR_SIZE", layout));
    c.m_toolbarSize = matrix(window, *layout, {"STR_SETTINGS_TOOLBOX_SIZE_SMALL", "STR_SETTINGS_TOOLBOX_SIZE_NOMAL"});
    generalLayout->addWidget(box("STR_SETTINGS_TOOLBAR_DIRECTION", layout));
    c.m_toolbarDirection = matrix(
        window, *layout, {"STR_SETTINGS_TOOLBAR_DIRECTION_HORIZONTAL", "STR_SETTINGS_TOOLBAR_DIRECTION_VERTICAL"});
    generalLayout->addWidget(box("STR_SETTINGS_SPOTLIGHT_SHAPE", layout));
    c.m_spotlightShape = matrix(window, *layout, {"STR_SETTINGS_SPOTLIGHT_OVAL", "STR_SETTINGS_SPOTLIGHT_RECTANGLE"});
    generalLayout->addWidget(box("STR_SETTINGS_SLIDESHOW_TOOL", layout));
    c.m_slideshowTool = matrix(window, *layout, {"STR_SETTINGS_SLIDESHOW_USE", "STR_SETTINGS_SLIDESHOW_NOT_USE"});
    generalLayout->addWidget(box("STR_SETTINGS_RIGHTCLICK", layout));
    c.m_rightClickBehavior = new QComboBox;
    // These items carry no data, so the position alone identifies the choice. The order must match
    // the indexes of kRightClickTable.
    for (const char* key : {"STR_SETTINGS_RIGHTCLICK_QUICKTOOL", "STR_SETTINGS_RIGHTCLICK_MOUSE",
             "STR_SETTINGS_RIGHTCLICK_ERASER", "STR_TOOLTIP_CLEAR_SCREEN", "STR_SETTINGS_RIGHTCLICK_NONE"})
        c.m_rightClickBehavior->addItem(text(key));
    layout->addWidget(c.m_rightClickBehavior);
    generalLayout->addWidget(box("STR_SETTINGS_AUTO_CLEAR_SCREEN", layout));
    c.m_autoClearScreen =
        matrix(window, *layout, {"STR_SETTINGS_AUTO_CLEAR_SCREEN_CLEAR", "STR_SETTINGS_AUTO_CLEAR_SCREEN_NOT_CLEAR"});
    generalLayout->addWidget(box("STR_SETTINGS_RESEARCH_USAGE_SITUATION", layout));
    c.m_researchUsageSituationCheckBox = new QCheckBox(text("STR_SETTINGS_RESEARCH_COOPERATE"));
    layout->addWidget(c.m_researchUsageSituationCheckBox);
    c.m_privacyStatementLinkButton = new PrivacyStatementButton;
    c.m_privacyStatementLinkButton->setOpener(std::make_shared<StatementOpenerInFront>());
    layout->addWidget(c.m_privacyStatementLinkButton);
    c.m_versionButton = new QPushButton(text("STR_VERSION"));
    generalLayout->addWidget(c.m_versionButton, 0, Qt::AlignLeft);
    c.m_tabView->addTab(general, text("STR_SETTINGS_GENERAL_SETTINGS"));

    // Display.
    auto* display = new QWidget;
    auto* displayLayout = new QVBoxLayout(display);
    displayLayout->addWidget(box("STR_SETTINGS_DISPLAY", layout));
    c.m_displayArrange_primary = new QRadioButton(text("STR_SETTINGS_DISPLAY_ARRANGE_PRIMARY"));
    c.m_displayArrange_secondary = new QRadioButton(text("STR_SETTINGS_DISPLAY_ARRANGE_SECONDARY"));
    c.m_displayArrange_useTwo = new QRadioButton(text("STR_SETTINGS_DISPLAY_ARRANGE_USETWO"));
    for (QRadioButton* button : {c.m_displayArrange_primary, c.m_displayArrange_secondary, c.m_displayArrange_useTwo})
        layout->addWidget(button);
    displayLayout->addStretch();
    c.m_tabView->addTab(display, text("STR_SETTINGS_DISPLAY_SETTINGS"));

    // A save location: folder field with its browse button, file name, and a file-type menu.
    const auto location = [&](const char* boxKey, Folder folder, QLineEdit*& path, QLineEdit*& name, QComboBox** type,
                              std::initializer_list<std::pair<const char*, int>> types) {
        // Path, name and type are references to the caller's pointers, which are filled here so
        // that the loading and saving code can reach the new widgets.
        auto* group = new QGroupBox(text(boxKey));
        auto* grid = new QGridLayout(group);
        path = new QLineEdit;
        name = new QLineEdit;
        auto* browse = new QPushButton("...");
        c.browseButtons[folder] = browse;
        grid->addWidget(new QLabel(text("STR_SETTINGS_SAVE_LOCATION_FOLDER")), 0, 0);
        grid->addWidget(path, 0, 1);
        grid->addWidget(browse, 0, 2);
        grid->addWidget(new QLabel(text("STR_SAVEDIALOG_FILE_NAME")), 1, 0);
        grid->addWidget(name, 1, 1, 1, 2);
        // Recordings pass no type pointer and get no file-type row.
        if (type) {
            *type = new QComboBox;
            // The tag stored with each item is the setting's value, so the menu order is free: the
            // first document type has tag 4, the second tag 0.
            for (const auto& [key, tag] : types)
                (*type)->addItem(text(key), tag);
            grid->addWidget(new QLabel(text("STR_SAVEDIALOG_FILE_TYPE")), 2, 0);
            grid->addWidget(*type, 2, 1, 1, 2);
        }
        QObject::connect(browse, &QPushButton::clicked, &window, [this, folder] { selectFolderButton(folder); });
        // Cleaning runs on each change of the text. The lambda copies the pointer, so it stays
        // good after this helper returns.
        QObject::connect(name, &QLineEdit::textChanged, &window, [this, name] { controlTextDidChange(*name); });
        return group;
    };
    const std::initializer_list<std::pair<const char*, int>> documentTypes {{"STR_SAVEDIALOG_ZAM_TYPE_MAC", 4},
        {"STR_SAVEDIALOG_JPG_TYPE_MAC", 0}, {"STR_SAVEDIALOG_MS_BMP_TYPE_MAC", 1}, {"STR_SAVEDIALOG_PNG_TYPE_MAC", 3},
        {"STR_SAVEDIALOG_PDF_TYPE_MAC", 2}, {"STR_SAVEDIALOG_IWB_TYPE_MAC", 5}};
    auto* save = new QWidget;
    auto* saveLayout = new QVBoxLayout(save);
    saveLayout->addWidget(location("STR_SETTINGS_ANNOTATION_SAVE_LOCATION", AnnotationFolder, c.m_annotationFolderPath,
        c.m_annotationFileName, &c.m_annotationFileType, documentTypes));
    saveLayout->addWidget(location("STR_SETTINGS_WHITEBOARD_SAVE_LOCATION", WhiteboardFolder, c.m_whiteboardFolderPath,
        c.m_whiteboardFileName, &c.m_whiteboardFileType, documentTypes));
    c.m_checkWhenSaving = new QCheckBox(text("STR_SETTINGS_CHECK_SAVE"));
    saveLayout->addWidget(c.m_checkWhenSaving);
    c.m_tabView->addTab(save, text("STR_SETTINGS_SAVE_SETTINGS"));

    // Recording: movies, camera pictures, audio, aspect ratio.
    auto* recording = new QWidget;
    auto* recordingLayout = new QVBoxLayout(recording);
    recordingLayout->addWidget(location("STR_SETTINGS_RECORDING_SAVE_LOCATION_FOLDER", RecordingFolder,
        c.m_recordingFolderPath, c.m_recordingFileName, nullptr, {}));
    c.m_recordingCheckWhenSaving = new QCheckBox(text("STR_SETTINGS_CHECK_SAVE"));
    recordingLayout->addWidget(c.m_recordingCheckWhenSaving);
    // Offers four of the six document types; tags 4 and 5 are left out for camera pictures.
    recordingLayout->addWidget(location("STR_SETTINGS_CAMERA_IMAGE_SAVE_FOLDER", CameraImageFolder,
        c.m_cameraImageFolderPath, c.m_cameraImageFileName, &c.m_cameraImageFileType,
        {{"STR_SAVEDIALOG_JPG_TYPE_MAC", 0}, {"STR_SAVEDIALOG_MS_BMP_TYPE_MAC", 1}, {"STR_SAVEDIALOG_PNG_TYPE_MAC", 3},
            {"STR_SAVEDIALOG_PDF_TYPE_MAC", 2}}));
    recordingLayout->addWidget(box("STR_SETTINGS_RECORDING_AUDIO_DEVICE", layout));
    c.m_audioSetting = new QCheckBox(text("STR_SETTINGS_NO_AUDIO"));
    c.m_audioAuto = new QCheckBox(text("STR_SETTINGS_AUTO_AUDIO"));
    c.m_audioDeviceMenu = new QComboBox;
    layout->addWidget(c.m_audioSetting);
    layout->addWidget(c.m_audioAuto);
    auto* audioRow = new QHBoxLayout;
    audioRow->addWidget(new QLabel(text("STR_SETTINGS_RECORDING_AUDIO")));
    audioRow->addWidget(c.m_audioDeviceMenu, 1);
    layout->addLayout(audioRow);
    recordingLayout->addWidget(box("STR_SETTINGS_ASPECT_RATIO", layout));
    c.m_cameraAspectaRatio =
        matrix(window, *layout, {"STR_SETTINGS_ASPECT_RATIO_16_9", "STR_SETTINGS_ASPECT_RATIO_4_3"});
    // The index is remembered, so selectRecordingTab keeps working if tabs are added or moved.
    c.recordingTabIndex = c.m_tabView->addTab(recording, text("STR_SETTINGS_RECORDING_SETTINGS"));

    // Whiteboard.
    auto* whiteboard = new QWidget;
    auto* whiteboardLayout = new QVBoxLayout(whiteboard);
    whiteboardLayout->addWidget(box("STR_SETTINGS_PAGE_LIST_POSITION", layout));
    c.m_pageListPosition = matrix(window, *layout, {"STR_SETTINGS_PAGE_LIST_LEFT", "STR_SETTINGS_PAGE_LIST_RIGHT"});
    whiteboardLayout->addStretch();
    c.m_tabView->addTab(whiteboard, text("STR_SETTINGS_WHITEBOARD_SETTINGS"));

    auto* buttons = new QHBoxLayout;
    c.m_resetButton = new QPushButton(text("STR_SETTINGS_RESTORE_DEFAULTS"));
    c.m_cancelButton = new QPushButton(text("STR_CANCEL"));
    c.m_okButton = new QPushButton(text("STR_OK"));
    buttons->addWidget(c.m_resetButton);
    buttons->addStretch();
    buttons->addWidget(c.m_cancelButton);
    buttons->addWidget(c.m_okButton);
    main->addLayout(buttons);
    // A push button with autoDefault clicks itself on Return while it has the focus. With it off,
    // the key travels on to SettingsWindow, where Return means OK.
    for (QPushButton* button : {c.m_resetButton, c.m_cancelButton, c.m_okButton, c.m_versionButton})
        button->setAutoDefault(false);

    // The window is the context object of these connections, so they end with it.
    QObject::connect(c.m_okButton, &QPushButton::clicked, &window, [this] { selectOkButton(); });
    QObject::connect(c.m_cancelButton, &QPushButton::clicked, &window, [this] { selectCancelButton(); });
    QObject::connect(c.m_resetButton, &QPushButton::clicked, &window, [this] { selectResetButton(); });
    QObject::connect(c.m_versionButton, &QPushButton::clicked, &window, [this] { selectVersionButton(); });
    QObject::connect(c.m_privacyStatementLinkButton, &QPushButton::clicked, &window, [this] { selectLinkBtn(); });
    // toggled also fires when code changes the box, which is why loading blocks the signals of the
    // two audio boxes.
    QObject::connect(c.m_audioSetting, &QCheckBox::toggled, &window, [this] { selectAudioSetting(); });
    QObject::connect(c.m_audioAuto, &QCheckBox::toggled, &window, [this] { selectAudioAuto(); });
    // activated fires only for a choice by the user; code that changes the index has to call
    // deviceChange itself.
    QObject::connect(c.m_audioDeviceMenu, &QComboBox::activated, &window, [this] { deviceChange(); });
    // The three display buttons act as one radio group.
    auto* displayGroup = new QButtonGroup(&window);
    // Without a common group, Qt would still make these exclusive through their shared parent; the
    // group adds ids equal to the arrangement values 0, 1 and 2.
    displayGroup->addButton(c.m_displayArrange_primary, 0);
    displayGroup->addButton(c.m_displayArrange_secondary, 1);
    displayGroup->addButton(c.m_displayArrange_useTwo, 2);

    // The window kit's titled window at the dialog's level holds the widget; without the kit the
    // widget is a stay-on-top window of its own.
    if (const auto& dialogWindows = m_application.services().dialogWindows)
        c.frame = dialogWindows->makeDialogWindow(std::move(c.ownWindow), kWindowLevel);
    else
        window.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

void ZAMSettingsWindowController::localizeControls()
{
    m_controls->window->setWindowTitle(text("STR_TOOLTIP_SETTINGS"));
    if (m_controls->frame)
        m_controls->frame->setTitle(text("STR_TOOLTIP_SETTINGS").toStdString());
}

void ZAMSettingsWindowController::windowDidLoad()
{
    // The controls must exist first: loadOptionSettings shows the model in them and would skip
    // that step without them.
    buildWindow();
    localizeControls();
    loadOptionSettings();
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Registers a member function under a notification name and keeps the token, so the destructor
    // can remove it. The handler is skipped once the controller is gone.
    const auto observe = [this, &center](const char* name, void (ZAMSettingsWindowController::*handler)()) {
        m_observations.push_back(
            center.addObserver(name, [lifetime = std::weak_ptr(m_lifetime), handler](const platform::Notification&) {
                if (auto self = lifetime.lock(); self && *self)
                    ((*self)->*handler)();
            }));
    };
    observe(kCameraWasConnected, &ZAMSettingsWindowController::refreshDevices);
    observe(kCameraWasDisconnected, &ZAMSettingsWindowController::refreshDevices);
    observe(kScreenParametersDidChange, &ZAMSettingsWindowController::screenDidChange);
    // With the window kit, closing does not pass through the widget's closeEvent, so the kit's
    // notification is tied to Cancel instead.
    if (const platform::Window* host = dialogWindow())
        m_windowCloseObservation =
            host->windowSystem().notificationCenter().addObserver(platform::kWindowWillCloseNotification,
                [lifetime = std::weak_ptr(m_lifetime), host](const platform::Notification& notification) {
                    // The centre reports closings of other windows too; only that of this dialog
                    // may cancel the settings.
                    if (auto self = lifetime.lock(); self && *self && notification.object == host)
                        (*self)->selectCancelButton();
                });
}

// --- Showing --------------------------------------------------------------------------------------------

void ZAMSettingsWindowController::showWindow(ZAMActionSender* sender)
{
    if (!m_controls)
        windowDidLoad();
    QWidget& window = *m_controls->window;
    // A dialog that is already open is just brought to the front. Reloading it here would throw
    // away what the user has entered.
    if (!window.isVisible()) {
        // Filling the menu can replace a missing input by the first entry. The load that follows
        // sets the stored identifier again.
        refreshDevices();
        loadOptionSettings();
        // The size is settled before centring, which computes the position from it.
        window.adjustSize();
        if (m_controls->frame)
            m_controls->frame->setContentSize(platform::Size(window.width(), window.height()));
        // Without a sender the dialog goes to the first screen, otherwise to the target screen.
        centerWindow(sender == nullptr);
        // A shield already held is kept rather than stacked; close() releases it.
        if (!m_shieldWindow)
            if (const auto& shields = m_application.services().shields)
                m_shieldWindow = shields->showShieldWindowForDialog(kWindowLevel);
    }
    if (platform::Window* host = dialogWindow()) {
        // Ordered front after the shield of its level, so it stands above it.
        host->makeKeyAndOrderFront();
        return;
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void ZAMSettingsWindowController::centerWindow(bool onFirstScreen)
{
    if (platform::Window* host = dialogWindow()) {
        ZAMScreenManager::sharedManager().centering(
            *host, onFirstScreen ? ZAMScreenManager::kFirstScreen : ZAMScreenManager::kTargetScreen);
        return;
    }
    // The primary screen is the fallback when no target screen is known or no Qt screen bears its
    // name.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!onFirstScreen)
        if (const std::optional<platform::ScreenInfo> target = m_application.targetScreen())
            for (QScreen* candidate : QGuiApplication::screens())
                if (candidate->name().toStdString() == target->name)
                    screen = candidate;
    if (!screen)
        return;
    QWidget& window = *m_controls->window;
    const QRect area = screen->geometry();
    // QRect's centre of a 1920 x 1080 screen at the origin is (959, 539), so a window of 600 x 400
    // goes to (659, 339).
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void ZAMSettingsWindowController::screenDidChange()
{
    // A hidden dialog needs no correction, as showWindow centres it anyway.
    if (!isVisible())
        return;
    if (platform::Window* host = dialogWindow()) {
        // Recentred only when part of it lies outside the target frame, so a position the user
        // chose survives a change that does not affect it. The screen manager updates its frame
        // before it posts this notification.
        if (!ZAMScreenManager::sharedManager().frame().containsRect(host->frame()))
            ZAMScreenManager::sharedManager().centering(*host, ZAMScreenManager::kTargetScreen);
        return;
    }
    QWidget& window = *m_controls->window;
    const QScreen* screen = window.screen();
    if (screen && !screen->geometry().contains(window.frameGeometry()))
        centerWindow(true);
}

void ZAMSettingsWindowController::selectRecordingTab()
{
    if (m_controls)
        m_controls->m_tabView->setCurrentIndex(m_controls->recordingTabIndex);
}

void ZAMSettingsWindowController::close()
{
    // Only the shield is destroyed. The window is hidden and keeps its controls for the next
    // showing.
    releaseShieldWindow();
    if (platform::Window* host = dialogWindow())
        host->orderOut();
    else if (m_controls)
        m_controls->window->hide();
}

// --- Model ----------------------------------------------------------------------------------------------

void ZAMSettingsWindowController::loadOptionSettings()
{
    // Reading the stored settings again discards values in the model that were not saved, which is
    // how Cancel undoes a reset.
    m_preferences.loadFromPreference();
    setSettingsFromPreferenceManager();
}

void ZAMSettingsWindowController::setSettingsFromPreferenceManager()
{
    if (!m_controls)
        return;
    Controls& c = *m_controls;
    const ZAMPreferenceManager& model = m_preferences;
    selectColumn(*c.m_toolbarSize, model.toolPanelSize());
    selectColumn(*c.m_toolbarDirection, model.toolbarDirection());
    selectColumn(*c.m_spotlightShape, model.spotlightShape());
    selectColumn(*c.m_slideshowTool, model.slideshowTool());
    selectColumn(*c.m_cameraAspectaRatio, model.cameraAspectRatio());
    selectColumn(*c.m_pageListPosition, model.pageListPosition());
    c.m_rightClickBehavior->setCurrentIndex(menuIndexFromRightClickBehaviorValue(model.rightClickBehavior()));
    // The columns run against the stored value: 1 (clear) is column 0, and anything else is column
    // 1. saveOptionSettings turns it back the same way.
    selectColumn(*c.m_autoClearScreen, model.autoClearScreen() == 1 ? 0 : 1);
    c.m_researchUsageSituationCheckBox->setChecked(model.researchUsageSituation() == 1);
    c.m_privacyStatementLinkButton->setLinkURL(
        platform::LocalizedStrings::main().localizedString("STR_LINK_PRIVACY_STATEMENT"));
    c.m_privacyStatementLinkButton->setFixedHeight(20);
    const int arrangement = model.displayArrangement();
    c.m_displayArrange_primary->setChecked(arrangement == 0);
    c.m_displayArrange_secondary->setChecked(arrangement == 1);
    c.m_displayArrange_useTwo->setChecked(arrangement == 2);
    const auto show = [](QLineEdit* field, const std::string& value) {
        // Without the blocker, textChanged would clean a stored file name, and so alter it, merely
        // because it is shown.
        const QSignalBlocker quiet(field);
        field->setText(QString::fromStdString(value));
    };
    show(c.m_annotationFolderPath, model.annotationFolderPath());
    show(c.m_whiteboardFolderPath, model.whiteboardFolderPath());
    show(c.m_recordingFolderPath, model.recordingFolderPath());
    show(c.m_cameraImageFolderPath, model.cameraImageFolderPath());
    show(c.m_annotationFileName, model.annotationFileName());
    show(c.m_whiteboardFileName, model.whiteboardFileName());
    show(c.m_recordingFileName, model.recordingFileName());
    show(c.m_cameraImageFileName, model.cameraImageFileName());
    // Here 0 means ticked, the opposite of the audio and usage boxes; saving has to keep the same
    // inversion.
    c.m_checkWhenSaving->setChecked(model.checkWhenSaving() == 0);
    c.m_recordingCheckWhenSaving->setChecked(model.checkWhenRecording() == 0);
    selectTag(*c.m_annotationFileType, model.annotationFileType());
    selectTag(*c.m_whiteboardFileType, model.whiteboardFileType());
    selectTag(*c.m_cameraImageFileType, model.cameraImageFileType());
    {
        // Both boxes are set with their handlers silenced, so neither runs on a half-loaded pair.
        // updateAudioSettingsStatus below then sets the enabled states once from both.
        const QSignalBlocker quietSetting(c.m_audioSetting);
        const QSignalBlocker quietAuto(c.m_audioAuto);
        c.m_audioSetting->setChecked(model.audioSetting() == 1);
        c.m_audioAuto->setChecked(model.audioAuto() == 1);
    }
    // The stored identifier is taken even when the menu does not list it, so a device that is
    // unplugged for now is not forgotten by loading.
    m_selectedAudioDeviceUniqueID = model.audioDeviceUniqueID();
    updateAudioSettingsStatus();
}

void ZAMSettingsWindowController::saveOptionSettings()
{
    if (!m_controls)
        return;
    const Controls& c = *m_controls;
    ZAMPreferenceManager& model = m_preferences;
    const auto textOf = [](const QLineEdit* field) { return field->text().toStdString(); };
    model.setToolPanelSize(selectedColumn(*c.m_toolbarSize));
    model.setToolbarDirection(selectedColumn(*c.m_toolbarDirection));
    model.setSpotlightShape(selectedColumn(*c.m_spotlightShape));
    model.setSlideshowTool(selectedColumn(*c.m_slideshowTool));
    // The menu position is translated through the table, so the third entry (index 2) is stored as
    // 1.
    model.setRightClickBehavior(valueFromRightClickBehaviorMenuIndex(c.m_rightClickBehavior->currentIndex()));
    model.setAutoClearScreen(selectedColumn(*c.m_autoClearScreen) == 0 ? 1 : 0);
    model.setResearchUsageSituation(c.m_researchUsageSituationCheckBox->isChecked() ? 1 : 0);
    // The choice is stored even if the present screens do not allow it. The screen manager keeps
    // the wish apart from the arrangement in force and uses 0 meanwhile.
    model.setDisplayArrangement(displayArrangementFromButton());
    model.setAnnotationFolderPath(textOf(c.m_annotationFolderPath));
    model.setAnnotationFileName(textOf(c.m_annotationFileName));
    model.setWhiteboardFolderPath(textOf(c.m_whiteboardFolderPath));
    model.setWhiteboardFileName(textOf(c.m_whiteboardFileName));
    model.setCheckWhenSaving(c.m_checkWhenSaving->isChecked() ? 0 : 1);
    model.setAnnotationFileType(selectedTag(*c.m_annotationFileType));
    model.setWhiteboardFileType(selectedTag(*c.m_whiteboardFileType));
    model.setRecordingFolderPath(textOf(c.m_recordingFolderPath));
    model.setRecordingFileName(textOf(c.m_recordingFileName));
    model.setCheckWhenRecording(c.m_recordingCheckWhenSaving->isChecked() ? 0 : 1);
    model.setCameraImageFolderPath(textOf(c.m_cameraImageFolderPath));
    model.setCameraImageFileName(textOf(c.m_cameraImageFileName));
    model.setCameraImageFileType(selectedTag(*c.m_cameraImageFileType));
    model.setAudioSetting(c.m_audioSetting->isChecked() ? 1 : 0);
    model.setAudioAuto(c.m_audioAuto->isChecked() ? 1 : 0);
    // Comes from the remembered identifier and not from the menu, which may be empty when no input
    // is connected.
    model.setAudioDeviceUniqueID(m_selectedAudioDeviceUniqueID);
    model.setCameraAspectRatio(selectedColumn(*c.m_cameraAspectaRatio));
    model.setPageListPosition(selectedColumn(*c.m_pageListPosition));
    model.save();
}

void ZAMSettingsWindowController::setDefaultSettings()
{
    if (!m_controls)
        return;
    // Taken from the box before the defaults go in, so a reset changes neither a given nor a
    // refused consent, even one not yet confirmed with OK.
    const bool consent = m_controls->m_researchUsageSituationCheckBox->isChecked();
    m_preferences.setDefault();
    // The consent has to be back in the model before the controls are refreshed below, because the
    // box is set from the model.
    m_preferences.setResearchUsageSituation(consent ? 1 : 0);
    m_preferences.saveResearchUsageSituation();
    setSettingsFromPreferenceManager();
    // The refresh above sets only the remembered identifier; this brings the menu in line with it,
    // or picks the first input if it is not listed.
    selectAudioMenuItemWithUniqueID(m_preferences.audioDeviceUniqueID());
}

std::int32_t ZAMSettingsWindowController::checkSettings()
{
    std::int32_t result = 0;
    constexpr Folder folders[] = {AnnotationFolder, WhiteboardFolder, RecordingFolder, CameraImageFolder};
    const auto anyFolder = [&](auto&& test) {
        return std::any_of(std::begin(folders), std::end(folders), [&](Folder f) { return test(folderField(f)); });
    };
    // Empty fields are looked for in all four folders before existence is tested, so one empty
    // field decides the result even if another folder is missing.
    if (anyFolder([](const QLineEdit& field) { return field.text().isEmpty(); })) {
        result = kEmptyFolder;
    } else if (anyFolder([](const QLineEdit& field) {
                   // The overload with an error code does not throw; a path that cannot be
                   // examined counts as missing.
                   std::error_code error;
                   return !std::filesystem::is_directory(field.text().toStdString(), error);
               })) {
        result = kMissingFolder;
    } else {
        // An impossible arrangement does not change the result and so does not stop OK. It is only
        // noted here, for a message after saving.
        m_invalidArrangement =
            !ZAMScreenManager::sharedManager().isValidDisplayArrangement(displayArrangementFromButton());
    }
    // Return and Escape stop acting on the dialog while the alert is up; didEndShowAlert gives
    // them back.
    if (result != 0)
        m_keyEquivalents = false;
    return result;
}

void ZAMSettingsWindowController::didEndShowAlert()
{
    m_keyEquivalents = true;
}

void ZAMSettingsWindowController::selectOkButton()
{
    if (!m_controls)
        return;
    const std::int32_t result = checkSettings();
    const auto& alerts = m_application.services().alerts;
    // The alert may be answered after the controller is gone, so the callback checks the lifetime
    // cell first.
    const auto didEnd = [lifetime = std::weak_ptr(m_lifetime)] {
        if (auto self = lifetime.lock(); self && *self)
            (*self)->didEndShowAlert();
    };
    // A folder problem leaves the dialog open with nothing saved. Without an alert service no
    // answer would ever come, so the keys are given back at once.
    if (result == kEmptyFolder || result == kMissingFolder) {
        if (!alerts)
            didEndShowAlert();
        else if (result == kEmptyFolder)
            alerts->alertEnterFolderName(didEnd);
        else
            alerts->alertLocationErrorAndEnterLocation(didEnd);
        return;
    }
    // Saved and closed before the application is told, so it reads the new values and the dialog's
    // shield is already down. The arrangement message comes last for the same reason.
    saveOptionSettings();
    close();
    m_application.settingsDidChange();
    if (m_invalidArrangement)
        m_application.showDisplayEnvironmentMessage();
}

void ZAMSettingsWindowController::selectCancelButton()
{
    // Also runs for Escape and the window's close button. The application is told here as well,
    // because the reload can replace model values, such as the defaults put in by a reset.
    loadOptionSettings();
    close();
    m_application.settingsDidChange();
}

void ZAMSettingsWindowController::selectResetButton()
{
    setDefaultSettings();
}

void ZAMSettingsWindowController::selectLinkBtn()
{
    if (m_controls)
        m_controls->m_privacyStatementLinkButton->openPrivacyStatement();
}

void ZAMSettingsWindowController::selectVersionButton()
{
    m_application.orderFrontStandardAboutPanel(&m_application);
}

void ZAMSettingsWindowController::setEnableControls(bool enabled)
{
    if (!m_controls)
        return;
    // Covers only the three buttons of the bottom row; the settings controls stay usable.
    for (QPushButton* button : {m_controls->m_resetButton, m_controls->m_cancelButton, m_controls->m_okButton})
        button->setEnabled(enabled);
}

// --- File names ------------------------------------------------------------------------------------------

QString ZAMSettingsWindowController::cleanedFileName(const QString& text)
{
    // Cuts to the permitted length first, then drops leading dots, then the forbidden characters
    // wherever they stand: "..a:b*" becomes "ab".
    QString name = text.left(kFileNameLength);
    while (name.startsWith('.'))
        name.remove(0, 1);
    static const QString forbidden = QStringLiteral("\u00A5\\/:*?\"<>|");
    for (const QChar character : forbidden)
        name.remove(character);
    return name;
}

void ZAMSettingsWindowController::controlTextDidChange(QLineEdit& field)
{
    const QString cleaned = cleanedFileName(field.text());
    // setText fires textChanged again, so cleaning repeats until nothing changes: "?.a" becomes
    // ".a" and then "a". It must end, as each pass only shortens the text. Without the comparison
    // it would also reset the cursor on each key.
    if (cleaned != field.text())
        field.setText(cleaned);
}

int ZAMSettingsWindowController::menuIndexFromRightClickBehaviorValue(int value)
{
    // Values 1 and 2 swap, as do 3 and 4; 0 and whatever lies outside the table, such as the index
    // -1 of an empty selection, give 0.
    return value >= 1 && value <= 4 ? kRightClickTable[value] : 0;
}

int ZAMSettingsWindowController::valueFromRightClickBehaviorMenuIndex(int index)
{
    // The table undoes itself: value 3 shows index 4, and index 4 is saved as 3.
    return menuIndexFromRightClickBehaviorValue(index);
}

int ZAMSettingsWindowController::displayArrangementFromButton() const
{
    if (!m_controls)
        return 0;
    if (m_controls->m_displayArrange_primary->isChecked())
        return 0;
    if (m_controls->m_displayArrange_secondary->isChecked())
        return 1;
    if (m_controls->m_displayArrange_useTwo->isChecked())
        return 2;
    // With no button checked, the first screen alone is assumed, as for a stored value other than
    // 0, 1 or 2.
    return 0;
}

// --- Audio inputs ----------------------------------------------------------------------------------------

void ZAMSettingsWindowController::updateAudioSettingsStatus()
{
    if (!m_controls)
        return;
    const bool noAudio = m_controls->m_audioSetting->isChecked();
    // "No audio" disables both other controls, while the automatic choice disables just the device
    // menu. The boxes keep their ticks, so the former choice returns when the menu is enabled
    // again.
    m_controls->m_audioAuto->setEnabled(!noAudio);
    m_controls->m_audioDeviceMenu->setEnabled(!noAudio && !m_controls->m_audioAuto->isChecked());
}

void ZAMSettingsWindowController::refreshDevices()
{
    if (!m_controls)
        return;
    // Stays empty without a device manager, which leaves the menu empty too.
    std::vector<ZAMCameraDeviceManaging::AudioInput> inputs;
    if (const auto& devices = m_application.services().cameraDevices)
        inputs = devices->refreshAudioDevices();
    QComboBox& menu = *m_controls->m_audioDeviceMenu;
    // Clearing and refilling do not emit activated, so the remembered identifier survives and can
    // be selected again below.
    menu.clear();
    for (const auto& input : inputs)
        menu.addItem(QString::fromStdString(input.name), QString::fromStdString(input.uniqueID));
    selectAudioMenuItemWithUniqueID(m_selectedAudioDeviceUniqueID);
}

void ZAMSettingsWindowController::selectAudioMenuItemWithUniqueID(const std::string& uniqueID)
{
    if (!m_controls)
        return;
    QComboBox& menu = *m_controls->m_audioDeviceMenu;
    // The argument may be the remembered identifier itself, which deviceChange can overwrite, so
    // it is looked up before that call.
    const int index = menu.findData(QString::fromStdString(uniqueID));
    // An input that is not listed gives way to the first entry, and deviceChange then makes that
    // entry the chosen one. In an empty menu index 0 selects nothing.
    menu.setCurrentIndex(index >= 0 ? index : 0);
    deviceChange();
}

void ZAMSettingsWindowController::deviceChange()
{
    if (!m_controls)
        return;
    // An empty menu (no audio input) keeps the chosen input: nothing is there to replace it.
    const QComboBox& menu = *m_controls->m_audioDeviceMenu;
    if (menu.count() == 0)
        return;
    setAudioDevice(menu.currentData().toString().toStdString());
}

// --- Folders and shields ---------------------------------------------------------------------------------

QLineEdit& ZAMSettingsWindowController::folderField(Folder folder) const
{
    // Needs a built window, as m_controls is used without a test; selectOkButton and
    // selectFolderButton test it before they get here.
    const Controls& c = *m_controls;
    switch (folder) {
    case AnnotationFolder: return *c.m_annotationFolderPath;
    case WhiteboardFolder: return *c.m_whiteboardFolderPath;
    case RecordingFolder: return *c.m_recordingFolderPath;
    case CameraImageFolder: break;
    }
    return *c.m_cameraImageFolderPath;
}

void ZAMSettingsWindowController::selectFolderButton(Folder folder)
{
    if (!m_controls || !m_folderChooser)
        return;
    // The shield goes up before the chooser starts, so a chooser that answers at once still finds
    // it in place to release.
    showSelectFolderShieldWindow();
    m_folderChooser(folderField(folder).text().toStdString(),
        [lifetime = std::weak_ptr(m_lifetime), folder](std::optional<std::string> chosen) {
            auto self = lifetime.lock();
            if (!self || !*self)
                return;
            ZAMSettingsWindowController& controller = **self;
            // Only a chosen folder touches the field; after a cancel the old path stays. The
            // shield is released in both cases, otherwise the application's windows would stay
            // hidden.
            if (chosen)
                controller.folderField(folder).setText(QString::fromStdString(*chosen));
            controller.releaseSelectFolderShieldWindow();
        });
}

void ZAMSettingsWindowController::releaseShieldWindow()
{
    m_shieldWindow.reset();
}

void ZAMSettingsWindowController::showSelectFolderShieldWindow()
{
    // The dialog's shield is dropped before the panel's is made, so the two are not held together;
    // releaseSelectFolderShieldWindow swaps them back.
    releaseShieldWindow();
    m_application.hideAllWindows(&m_application);
    QuillanApplicationClass::showMenuBarAndDock(true);
    if (const auto& shields = m_application.services().shields)
        m_selectFolderShield = shields->showShieldWindowForPanel();
}

void ZAMSettingsWindowController::releaseSelectFolderShieldWindow()
{
    // Undoes showSelectFolderShieldWindow: the panel's shield goes, the windows return and the
    // dialog gets a new shield of its own.
    m_selectFolderShield.reset();
    m_application.showAllWindows();
    // Showing the menu bar and dock was unconditional, but they are hidden again only in mode 1.
    if (m_application.currentZAMMode() == 1)
        QuillanApplicationClass::showMenuBarAndDock(false);
    if (const auto& shields = m_application.services().shields)
        m_shieldWindow = shields->showShieldWindowForDialog(kWindowLevel);
    // The new shield has the dialog's level, so a visible dialog is ordered to the front once more
    // to stand above it.
    if (!isVisible())
        return;
    if (platform::Window* host = dialogWindow())
        host->orderFront();
    else
        m_controls->window->raise();
}
