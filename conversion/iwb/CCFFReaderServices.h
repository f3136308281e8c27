#pragma once

#include <string>
#include <vector>

#include "conversion/framework/OXMTypes.h"

// What the IWB readers need of the process-wide tools object: the display height and the building of rich
// text from text runs. These are the only calls of the readers into the tools object.

// The display height in points as decimal text; "0" when it is not known.
std::string CFFReaderDisplayHeight();

// Base64 rich text of the runs; empty when no rich-text service is installed.
std::string CFFReaderCreateBase64TextData(const std::vector<OXMAttrMap>& runs);
