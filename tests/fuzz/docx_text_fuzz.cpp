// Any text may reach the Word report (descriptions, model answers, file names): the document
// part must stay well-formed XML, as an independent parser (libxml2) reads it.

#include <cstdio>
#include <cstdlib>

#include <libxml/parser.h>

#include "docx/document.h"
#include "docx/package_parts.h"
#include "fuzz_support.h"

using namespace clickory;

namespace {

void silent_xml_error(void*, const char*, ...) {}

// The input split at NUL bytes: headings, paragraphs and runs with every look the writer has.
docx::Document document_of(std::string_view text) {
  docx::Document doc;
  size_t piece = 0;
  for (size_t start = 0; start <= text.size(); ++piece) {
    size_t end = std::min(text.find('\0', start), text.size());
    std::string part(text.substr(start, end - start));
    switch (piece % 4) {
      case 0: doc.add_heading(part, static_cast<int>(piece % 10)); break;
      case 1: doc.add_paragraph(part); break;
      case 2: {
        docx::Run& run = doc.add_paragraph().add_run(part);
        run.bold = run.italic = true;
        run.size_pt = 10.5;
        run.colour = docx::RgbColour{0xC0, 0, 0};
        break;
      }
      default: doc.add_paragraph().style = part;  // a style id from outside, as an attribute
    }
    start = end + 1;
  }
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlInitParser();
  xmlSetGenericErrorFunc(nullptr, silent_xml_error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string xml = docx::document_xml(document_of(fuzz::as_text(data, size)));
  xmlDocPtr parsed = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "document.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!parsed) {
    std::fprintf(stderr, "docx_text: word/document.xml is not well-formed XML\n");
    std::abort();
  }
  xmlFreeDoc(parsed);
  return 0;
}
