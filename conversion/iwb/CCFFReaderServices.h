#pragma once

#include <string>
#include <vector>

#include "conversion/framework/OXMTypes.h"

// What the IWB readers need of the process-wide tools object: the display height, the building of rich
// text from text runs and the notes on what they replaced. These are the only calls of the readers into
// the tools object.

// The display width and height in points as decimal text; "0" when they are not known.
std::string CFFReaderDisplayWidth();
std::string CFFReaderDisplayHeight();

// Base64 rich text of the runs (their text taken over); empty when no rich-text service is installed.
std::string CFFReaderCreateBase64TextData(std::vector<OXMAttrMap> runs);

// Tells the host what the import replaced (see COXMTools::noteReadReplacement).
void CFFReaderNoteReplacement(const std::string& elementName, const std::string& message, bool partlyRead);
