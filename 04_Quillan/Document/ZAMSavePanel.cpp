#include "04_Quillan/Document/ZAMSavePanel.h"

#include "platform/ui/ScreenProvider.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

ZAMSaveAccessoryView::ZAMSaveAccessoryView(
    const std::string& label, const std::vector<std::string>& items, int selected, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(440, 60);
    m_label = new QLabel(QString::fromStdString(label), this);
    m_popUp = new QComboBox(this);
    for (const std::string& item : items)
        m_popUp->addItem(QString::fromStdString(item));
    m_popUp->setCurrentIndex(selected >= 0 && selected < m_popUp->count() ? selected : 0);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setFrameShape(QFrame::NoFrame);
    m_label->setAutoFillBackground(false);
    if (layoutDirection() == Qt::LeftToRight) {
        m_label->setGeometry(20, 20, 160, 20);
        m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_popUp->setGeometry(200, 20, 230, 24);
    } else {
        m_label->setGeometry(270, 20, 160, 20);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_popUp->setGeometry(20, 20, 230, 24);
    }
}

ZAMFileDialogSavePanel::ZAMFileDialogSavePanel() : m_dialog(std::make_unique<QFileDialog>())
{
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    // The chooser lives inside the dialog, which the platform's own dialogs do not allow.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The document numbers colliding names itself instead of asking to replace them.
    m_dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    // A sheet: it holds the program's modal loop but blocks no other window of the program, so the
    // on-screen keyboard that types into it takes presses (the shield below swallows the rest).
    m_dialog->setWindowModality(Qt::WindowModal);
    // The file type is chosen in the chooser below the dialog alone: the dialog's own type row goes.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
        if (auto* row = m_dialog->findChild<QWidget*>(QString::fromLatin1(name)))
            row->hide();
}

ZAMFileDialogSavePanel::~ZAMFileDialogSavePanel() = default;

void ZAMFileDialogSavePanel::setAccessory(const std::string& label, const std::vector<std::string>& items, int selected)
{
    delete m_accessory;
    m_accessory = new ZAMSaveAccessoryView(label, items, selected, m_dialog.get());
    if (auto* grid = qobject_cast<QGridLayout*>(m_dialog->layout()))
        grid->addWidget(m_accessory, grid->rowCount(), 0, 1, grid->columnCount());
}

int ZAMFileDialogSavePanel::selectedAccessoryIndex() const
{
    return m_accessory ? m_accessory->popUpButton()->currentIndex() : 0;
}

void ZAMFileDialogSavePanel::setDirectory(const std::filesystem::path& folder)
{
    m_dialog->setDirectory(QString::fromStdString(folder.string()));
}

std::filesystem::path ZAMFileDialogSavePanel::directory() const
{
    return m_dialog->directory().absolutePath().toStdString();
}

void ZAMFileDialogSavePanel::setNameFieldStringValue(const std::string& name)
{
    m_dialog->selectFile(QString::fromStdString(name));
}

std::string ZAMFileDialogSavePanel::nameFieldStringValue() const
{
    if (const auto* field = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        return field->text().toStdString();
    return {};
}

std::optional<platform::Rect> ZAMFileDialogSavePanel::placeOnScreen(const platform::Rect& screen)
{
    // Centred across the screen, its top a tenth of the screen's height below the screen's top: the
    // lower part of the screen stays free for the on-screen keyboard.
    m_dialog->adjustSize();
    const QSize size = m_dialog->size();
    const platform::Rect frame(std::floor(screen.midX() - size.width() / 2.0),
        std::floor(screen.maxY() - screen.height() / 10 - size.height()), size.width(), size.height());
    const platform::Rect global = platform::ScreenProvider::shared().displaySpace().globalRectFromScreen(frame);
    m_dialog->move(static_cast<int>(global.minX()), static_cast<int>(global.minY()));
    // A window manager's frame adds its borders and lowers the dialog by its title bar's height: the
    // keyboard keeps clear of those too.
    const platform::Rect framed = frame.insetBy(-kBorderAllowance, -kBorderAllowance);
    return platform::Rect(
        framed.minX(), framed.minY() - kTitleBarAllowance, framed.width(), framed.height() + kTitleBarAllowance);
}

std::optional<std::filesystem::path> ZAMFileDialogSavePanel::runModal(ZAMSavePanelDelegate& delegate)
{
    QObject::connect(m_dialog.get(), &QFileDialog::directoryEntered, m_dialog.get(),
        [this, &delegate](const QString& folder) { delegate.panelDirectoryDidChange(*this, folder.toStdString()); });
    if (m_accessory)
        QObject::connect(m_accessory->popUpButton(), &QComboBox::currentIndexChanged, m_dialog.get(),
            [this, &delegate] { delegate.saveFileFormatDidChange(*this); });
    const bool accepted = m_dialog->exec() == QDialog::Accepted;
    QObject::disconnect(m_dialog.get(), nullptr, m_dialog.get(), nullptr);
    if (m_accessory)
        QObject::disconnect(m_accessory->popUpButton(), nullptr, m_dialog.get(), nullptr);
    if (!accepted || m_dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const std::filesystem::path chosen = m_dialog->selectedFiles().constFirst().toStdString();
    const std::string entered = chosen.filename().string();
    return chosen.parent_path() / delegate.panelUserEnteredFilenameConfirmed(*this, entered, true);
}
