#pragma once

// Reading of the IWB "content.xml" in one streamed pass: the check of the text (well-formedness, nesting)
// and its reading go together, and no tree of the whole document is built. The root's records and each page
// element are built as small property trees, the form the IWB readers take, and handed to the current IWB
// reader factory as soon as they end; the trees are let go at once. The trees are those the property-tree
// library's XML reader gives with its "no_concat_text" flag: attributes under "<xmlattr>", every text piece
// an "<xmltext>" child and every comment an "<xmlcomment>" child, all in document order.

#include <istream>
#include <memory>

#include <boost/property_tree/ptree.hpp>

class CXMLDocument;

// Reads an IWB "content.xml" into a document reader of the current IWB reader factory, as that factory's
// createDocumentReader does with the tree of the whole text: the same document, pages, records, groups and
// errors, and, before anything is read, the errors of OXMCheckWellFormedXML for the text (among them "xml
// nesting too deep" beyond kCFFMaximumXMLDepth). Raises "iwb reader factory missing" without such a factory.
std::unique_ptr<CXMLDocument> CFFReadContent(std::istream& stream);

// Reads an IWB "content.xml" into one property tree, as above (every text piece an "<xmltext>" child). For
// tools that need the whole tree; an import reads with CFFReadContent.
void CFFReadContentXML(std::istream& stream, boost::property_tree::ptree& tree);
