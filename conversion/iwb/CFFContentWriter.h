#pragma once

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

// Writing of the IWB "content.xml": the XML declaration (version "1.0", encoding "utf-8"), one line feed,
// then the whole tree on one line. Element texts and attribute values use the character entities (a value
// made only of blanks starts with "&#32;"; line breaks and tabs in attribute values are written as
// character references so that they survive reading). The text of every element named "CDATA" is written
// as CDATA sections holding the text unchanged; a "]]>" inside it is split across two sections.

// The document text of the tree.
std::string CFFContentXMLText(const boost::property_tree::ptree& tree);

// Writes the document text to the file. Raises std::runtime_error when the file cannot be written.
void CFFWriteContentXML(const boost::filesystem::path& file, const boost::property_tree::ptree& tree);

// Turns every "<CDATA>...</CDATA>" element that stands in the markup of the XML text into CDATA sections
// holding its decoded text. CDATA sections, comments, processing instructions and attribute values are
// left as they are, so no text of the document can be turned into markup; an element whose content is not
// plain text is left too, and so is an empty "<CDATA/>".
std::string CFFReplaceCDATAElements(const std::string& xml);
