#include "docx/package_parts.h"

#include "docx/elements.h"
#include "docx/picture_file.h"

namespace clickory::docx {
namespace {

constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kOfficeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kDocumentNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
constexpr const char* kWordNs = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

std::string override_part(const std::string& part, const std::string& type) {
  return "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
}

std::string fonts(const char* name) {
  std::string n = name;
  return "<w:rFonts w:ascii=\"" + n + "\" w:hAnsi=\"" + n + "\" w:eastAsia=\"" + n + "\" w:cs=\"" + n + "\"/>";
}

struct HeadingLook {
  int space_before;
  const char* colour;
  bool bold;
  bool italic;
  int half_points;  // 0: the body size
};

// Heading 1 to 9 as a new document of the common word processors shows them.
constexpr HeadingLook kHeadings[] = {
    {480, "365F91", true, false, 28}, {200, "4F81BD", true, false, 26}, {200, "4F81BD", true, false, 0},
    {200, "4F81BD", true, true, 0},   {200, "243F60", false, false, 0}, {200, "243F60", false, true, 0},
    {200, "404040", false, true, 0},  {200, "404040", false, false, 20}, {200, "404040", false, true, 20},
};

std::string heading_style(int level, const HeadingLook& look) {
  std::string n = std::to_string(level);
  std::string rpr = fonts("Cambria");
  if (look.bold) rpr += "<w:b/><w:bCs/>";
  if (look.italic) rpr += "<w:i/><w:iCs/>";
  rpr += "<w:color w:val=\"" + std::string(look.colour) + "\"/>";
  if (look.half_points)
    rpr += "<w:sz w:val=\"" + std::to_string(look.half_points) + "\"/><w:szCs w:val=\"" +
           std::to_string(look.half_points) + "\"/>";
  return "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " + n +
         "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"9\"/>"
         "<w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"" +
         std::to_string(look.space_before) + "\" w:after=\"0\"/><w:outlineLvl w:val=\"" +
         std::to_string(level - 1) + "\"/></w:pPr><w:rPr>" + rpr + "</w:rPr></w:style>";
}

std::string title_style() {
  return "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/>"
         "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"10\"/><w:qFormat/>"
         "<w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"4\" w:color=\"4F81BD\"/></w:pBdr>"
         "<w:spacing w:after=\"300\" w:line=\"240\" w:lineRule=\"auto\"/><w:contextualSpacing/></w:pPr>"
         "<w:rPr>" + fonts("Cambria") + "<w:color w:val=\"17365D\"/><w:spacing w:val=\"5\"/>"
         "<w:kern w:val=\"28\"/><w:sz w:val=\"52\"/><w:szCs w:val=\"52\"/></w:rPr></w:style>";
}

std::string base_styles() {
  return "<w:docDefaults><w:rPrDefault><w:rPr>" + fonts("Calibri") +
         "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"en-US\" w:eastAsia=\"en-US\" "
         "w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
         "<w:qFormat/></w:style>"
         "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
         "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/>"
         "<w:unhideWhenUsed/></w:style>";
}

}  // namespace

std::string media_part_name(const Document& document, int index) {
  return "word/media/image" + std::to_string(index + 1) + "." + document.pictures[index].extension;
}

std::string content_types_xml(const std::set<std::string>& picture_extensions) {
  std::string out = std::string(kXmlDeclaration) +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const std::string& ext : picture_extensions)
    out += "<Default Extension=\"" + ext + "\" ContentType=\"" + picture_content_type(ext) + "\"/>";
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  out += override_part("/word/document.xml", wml + "document.main+xml");
  out += override_part("/word/styles.xml", wml + "styles+xml");
  out += override_part("/word/settings.xml", wml + "settings+xml");
  out += override_part("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  out += override_part("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  return out + "</Types>";
}

std::string package_relationships_xml() {
  return std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kRelationshipsNs + "\">" +
         relationship("rId1", std::string(kOfficeRel) + "officeDocument", "word/document.xml") +
         relationship("rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                      "docProps/core.xml") +
         relationship("rId3", std::string(kOfficeRel) + "extended-properties", "docProps/app.xml") +
         "</Relationships>";
}

std::string document_relationships_xml(const Document& document) {
  std::string out = std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kRelationshipsNs + "\">" +
                    relationship("rIdStyles", std::string(kOfficeRel) + "styles", "styles.xml") +
                    relationship("rIdSettings", std::string(kOfficeRel) + "settings", "settings.xml");
  for (int i = 0; i < static_cast<int>(document.pictures.size()); ++i)
    out += relationship(picture_relationship_id(i), std::string(kOfficeRel) + "image",
                        media_part_name(document, i).substr(5));  // relative to word/
  return out + "</Relationships>";
}

std::string document_xml(const Document& document) {
  std::string out = std::string(kXmlDeclaration) + "<w:document" + kDocumentNamespaces + "><w:body>";
  for (const Paragraph& p : document.paragraphs) out += paragraph_xml(p);
  return out + section_xml(document.section) + "</w:body></w:document>";
}

std::string styles_xml() {
  std::string out = std::string(kXmlDeclaration) + "<w:styles" + kWordNs + ">" + base_styles() + title_style();
  for (int level = 1; level <= 9; ++level) out += heading_style(level, kHeadings[level - 1]);
  return out + "</w:styles>";
}

std::string settings_xml() {
  return std::string(kXmlDeclaration) + "<w:settings" + kWordNs +
         "><w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>"
         "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
         "w:val=\"15\"/></w:compat></w:settings>";
}

std::string core_properties_xml(const std::string& created) {
  return std::string(kXmlDeclaration) +
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Clickory</dc:creator>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + created + "</dcterms:created>"
         "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + created + "</dcterms:modified></cp:coreProperties>";
}

std::string app_properties_xml() {
  return std::string(kXmlDeclaration) +
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
         "<Application>Clickory</Application></Properties>";
}

}  // namespace clickory::docx
