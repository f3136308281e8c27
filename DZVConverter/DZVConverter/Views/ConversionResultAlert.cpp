/*
 * Builds a message box from the overall result, then fills its detail text from the per-file
 * groups. The two are set independently: the constructor picks text and icon, and
 * setConversionResults must be called before the box is shown for the file lines to appear.
 */
#include "DZVConverter/DZVConverter/Views/ConversionResultAlert.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"

#include <QStringList>

ConversionResultAlert::ConversionResultAlert(ConvertSessionResult result, QWidget* parent) : QMessageBox(parent)
{
    const bool succeeded = result == ConvertSessionResult::Succeeded;
    setText(
        QString::fromStdString(localized(succeeded ? "STR_CONVERTER_RESULT_SUCCESS" : "STR_CONVERTER_RESULT_FAILURE")));
    setIcon(succeeded ? QMessageBox::Information : QMessageBox::Warning);
    setStandardButtons(QMessageBox::Ok);
    setWindowModality(Qt::ApplicationModal);
}

void ConversionResultAlert::setConversionResults(const std::vector<std::pair<QUrl, ConversionResultGroup>>& results)
{
    QStringList lines;
    // Both values go into a single arg call, which replaces them in one pass, so a file name
    // containing "%2" is left as it is. Without failed files the detail text is empty.
    for (const auto& [file, group] : results)
        if (group != ConversionResultGroup::Success)
            lines << QStringLiteral("%1: %2").arg(file.fileName(), qLocalized(reasonKey(group)));
    setInformativeText(lines.join(QLatin1Char('\n')));
}

const char* ConversionResultAlert::reasonKey(ConversionResultGroup group)
{
    switch (group) {
    case ConversionResultGroup::Success: return "STR_CONVERTER_RESULT_SUCCESS";
    case ConversionResultGroup::ConvertError_Password: return "STR_CONVERTER_REASON_PASSWORD";
    case ConversionResultGroup::ConvertError_Process: return "STR_CONVERTER_REASON_PROCESS";
    case ConversionResultGroup::FileError_Format: return "STR_CONVERTER_REASON_FORMAT";
    case ConversionResultGroup::FileError_Access: return "STR_CONVERTER_REASON_ACCESS";
    case ConversionResultGroup::FileError_Permission: return "STR_CONVERTER_REASON_PERMISSION";
    // Leaves the switch to share the final return with any value outside the enumeration.
    case ConversionResultGroup::UnknownError: break;
    }
    return "STR_CONVERTER_REASON_UNKNOWN";
}
