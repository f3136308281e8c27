#include "DZVConverter/DZVConverter/Views/ConversionResultAlert.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"

ConversionResultAlert::ConversionResultAlert(ConvertSessionResult result, QWidget* parent) : QMessageBox(parent)
{
    const bool succeeded = result == ConvertSessionResult::Succeeded;
    setText(
        QString::fromStdString(localized(succeeded ? "STR_CONVERTER_RESULT_SUCCESS" : "STR_CONVERTER_RESULT_FAILURE")));
    setIcon(succeeded ? QMessageBox::Information : QMessageBox::Warning);
    setStandardButtons(QMessageBox::Ok);
    setWindowModality(Qt::ApplicationModal);
}
