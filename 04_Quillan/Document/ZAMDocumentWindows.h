#pragma once

// The windows of the document's open and save roads in Qt Widgets: installs the file dialog with its
// file-type chooser (ZAMFileDialogSavePanel) as the save panel and ZAMProgress as the progress window
// of every document. The shared document controller installs them; without them documents work
// without windows (see ZAMDocument::setSavePanelFactory).
void ZAMUseDocumentWindows();
