#pragma once
// WordprocessingML for the pieces of the document body, one function per element.

#include <string>

#include "docx/document.h"

namespace clickory::docx {

// <w:rPr> for a run's look; empty when the run has none.
std::string run_properties_xml(const Run& run);
// The run's text as <w:t>, <w:br/> and <w:tab/> elements.
std::string run_content_xml(const std::string& text);
// <wp:inline> drawing of a placed picture; `relationship_id` names its media part.
std::string drawing_xml(const InlinePicture& picture, const std::string& relationship_id);
// One <w:r>.
std::string run_xml(const Run& run);
// <w:pPr> for style and alignment; empty when neither is set.
std::string paragraph_properties_xml(const Paragraph& paragraph);
// One <w:p>.
std::string paragraph_xml(const Paragraph& paragraph);
// <w:sectPr> with page size and margins.
std::string section_xml(const Section& section);
// The relationship id of picture `index` in the document part.
std::string picture_relationship_id(int index);

}  // namespace clickory::docx
