#pragma once
// The XML parts of a .docx package, one function per part.

#include <set>
#include <string>

#include "docx/document.h"

namespace clickory::docx {

// [Content_Types].xml; `picture_extensions` are the media extensions in the package.
std::string content_types_xml(const std::set<std::string>& picture_extensions);
// _rels/.rels: the main document and the property parts.
std::string package_relationships_xml();
// word/_rels/document.xml.rels: styles, settings and one relationship per picture.
std::string document_relationships_xml(const Document& document);
// word/document.xml.
std::string document_xml(const Document& document);
// word/styles.xml: Normal, Title and Heading 1 to 9 with the usual look of a new document.
std::string styles_xml();
// word/settings.xml.
std::string settings_xml();
// docProps/core.xml; `created` in the W3CDTF form (e.g. 2024-01-31T12:00:00Z).
std::string core_properties_xml(const std::string& created);
// docProps/app.xml.
std::string app_properties_xml();
// The path of picture `index` inside the package ("word/media/image1.png").
std::string media_part_name(const Document& document, int index);

}  // namespace clickory::docx
