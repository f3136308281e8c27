/*
 * Connects documents to their save dialog and progress window by handing ZAMDocument two
 * factories; each call makes a fresh object.
 */
#include "04_Quillan/Document/ZAMDocumentWindows.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMProgress.h"
#include "04_Quillan/Document/ZAMSavePanel.h"

void ZAMUseDocumentWindows()
{
    ZAMDocument::setSavePanelFactory([] { return std::make_unique<ZAMFileDialogSavePanel>(); });
    ZAMDocument::setProgressWindowFactory([] { return std::make_shared<ZAMProgress>(); });
}
