#pragma once

// The save panel of the document's save road: a file dialog with the file-type chooser below it
// (a label and a pop-up menu in a view of 440 x 60 points, laid out for the interface direction), the
// dialog's own type row hidden.

#include "04_Quillan/Document/ZAMDocumentServices.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QFileDialog;
class QLabel;

// The file-type chooser.
class ZAMSaveAccessoryView : public QWidget {
public:
    ZAMSaveAccessoryView(
        const std::string& label, const std::vector<std::string>& items, int selected, QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }
    QComboBox* popUpButton() const { return m_popUp; }

private:
    QLabel* m_label = nullptr;
    QComboBox* m_popUp = nullptr;
};

class ZAMFileDialogSavePanel : public ZAMSavePanel {
public:
    ZAMFileDialogSavePanel();
    ~ZAMFileDialogSavePanel() override;

    void setAccessory(const std::string& label, const std::vector<std::string>& items, int selected) override;
    int selectedAccessoryIndex() const override;
    void setDirectory(const std::filesystem::path& folder) override;
    std::filesystem::path directory() const override;
    void setNameFieldStringValue(const std::string& name) override;
    std::string nameFieldStringValue() const override;
    std::optional<platform::Rect> placeOnScreen(const platform::Rect& screen) override;
    // What a window manager's frame may add to the dialog (points): borders at every side, and a title
    // bar that pushes it down.
    static constexpr double kBorderAllowance = 8;
    static constexpr double kTitleBarAllowance = 32;
    std::optional<std::filesystem::path> runModal(ZAMSavePanelDelegate& delegate) override;

    QFileDialog* dialog() const { return m_dialog.get(); }
    ZAMSaveAccessoryView* accessoryView() const { return m_accessory; }

private:
    std::unique_ptr<QFileDialog> m_dialog;
    ZAMSaveAccessoryView* m_accessory = nullptr;
};
