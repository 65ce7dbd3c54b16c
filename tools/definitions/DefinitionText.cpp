/*
 * Reads the authored XML form of a definition document into a DefinitionNode tree and prints a
 * tree back as that XML. Parser loads the text with pugixml, requires a <zan:definition> root and
 * walks the elements recursively. Each element becomes a child whose tag is its element name, or
 * zan:tag on <zan:node>. Its XML attributes outside the zan: prefix, then its <zan:attr> elements,
 * become its attributes, and the reserved zan: attributes set name, type and deferred. Errors
 * carry the file and the line found from an element's byte offset. The printer picks forms that
 * parse back to the same tree, using the reserved forms only where a name is not plain.
 */
#include "tools/definitions/DefinitionText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zandef {

namespace {

const char kRoot[] = "zan:definition";
const char kPrefix[] = "zan:";

// sizeof counts the terminating NUL, hence the minus one.
bool isReserved(const char* name)
{
  return std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0;
}

class Parser
{
public:
  Parser(const std::string& text, const std::string& file) : mText(text), mFile(file)
  {
    // Newline offsets in ascending order, for lineOf's binary search.
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n')
        mLineEnds.push_back(i);
  }

  bool run(DefinitionNode& top, std::string& error)
  {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(mText.data(), mText.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
      error = where(result.offset) + "malformed XML: " + result.description();
      return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), kRoot) != 0) {
      error = where(root.offset_debug()) + "the root element must be <" + kRoot + ">";
      return false;
    }
    top.line = lineOf(root.offset_debug());
    // The root goes through the same readContent as every element, but through readAttributes with
    // topLevel set, which refuses every reserved attribute.
    if (!readAttributes(root, top, true) || !readContent(root, top)) {
      error = mError;
      return false;
    }
    return true;
  }

private:
  int lineOf(ptrdiff_t offset) const
  {
    if (offset < 0)
      return 0;
    const auto before = std::lower_bound(mLineEnds.begin(), mLineEnds.end(), size_t(offset));
    return int(before - mLineEnds.begin()) + 1;
  }

  std::string where(ptrdiff_t offset) const { return mFile + ":" + std::to_string(lineOf(offset)) + ": error: "; }

  bool fail(const pugi::xml_node& element, const std::string& message)
  {
    mError = where(element.offset_debug()) + message;
    return false;
  }

  // The element's own XML attributes: reserved ones shape the node, the
  // others are the object's attributes in the order written.
  bool readAttributes(const pugi::xml_node& element, DefinitionNode& node, bool topLevel)
  {
    bool hasType = false;
    bool deferredGiven = false;
    for (const pugi::xml_attribute& a : element.attributes()) {
      const char* name = a.name();
      if (!isReserved(name)) {
        node.attributes.emplace_back(name, a.value());
        continue;
      }
      if (topLevel)
        return fail(element, std::string("'") + name + "' is not allowed on <" + kRoot + ">");
      if (std::strcmp(name, "zan:name") == 0) {
        node.name = a.value();
      } else if (std::strcmp(name, "zan:type") == 0) {
        node.type = a.value();
        hasType = true;
      } else if (std::strcmp(name, "zan:deferred") == 0) {
        const std::string v = a.value();
        if (v != "true" && v != "false")
          return fail(element, "zan:deferred must be \"true\" or \"false\"");
        node.deferred = v == "true";
        deferredGiven = true;
      } else if (std::strcmp(name, "zan:tag") == 0) {
        // zan:tag is accepted here only; readContent took its value before this call.
        if (std::strcmp(element.name(), "zan:node") != 0)
          return fail(element, "zan:tag belongs on <zan:node> only");
      } else {
        return fail(element, std::string("unknown reserved attribute '") + name + "'");
      }
    }
    // Without zan:deferred, a node is deferred exactly when its tag is "template"; this needs
    // node.tag already set, which readContent does before calling.
    if (!deferredGiven)
      node.deferred = node.tag == "template";
    if (node.deferred && !hasType)
      return fail(element, "a template needs zan:type (the type of the objects made from it)");
    if (!node.deferred && hasType)
      return fail(element, "zan:type belongs on templates only");
    // The binary form's limits, checked here so the error names the XML line.
    if (node.attributes.size() > kMaxAttributes)
      return fail(element, "more than " + std::to_string(kMaxAttributes) + " attributes on one node");
    return true;
  }

  bool readContent(const pugi::xml_node& element, DefinitionNode& node)
  {
    for (const pugi::xml_node& child : element.children()) {
      // Under parse_default, pugixml drops comments and whitespace-only text, so what reaches this
      // check is text or CDATA.
      if (child.type() != pugi::node_element)
        return fail(element, "text inside an element is not allowed (attributes carry all values)");
      const char* name = child.name();
      // <zan:attr> elements append to the node's attributes after all its XML attributes, because
      // readAttributes ran first.
      if (std::strcmp(name, "zan:attr") == 0) {
        if (!readAttrElement(child, node))
          return false;
        continue;
      }
      DefinitionNode made;
      made.line = lineOf(child.offset_debug());
      if (std::strcmp(name, "zan:node") == 0) {
        const pugi::xml_attribute tag = child.attribute("zan:tag");
        if (!tag)
          return fail(child, "<zan:node> needs zan:tag");
        made.tag = tag.value();
      } else if (isReserved(name)) {
        return fail(child, std::string("unknown reserved element <") + name + ">");
      } else {
        made.tag = name;
      }
      if (!readAttributes(child, made, false) || !readContent(child, made))
        return false;
      node.children.push_back(std::move(made));
      // Checked after push_back, so it fails at the 65536th child.
      if (node.children.size() > kMaxChildren)
        return fail(child, "more than " + std::to_string(kMaxChildren) + " children under one node");
    }
    return true;
  }

  // <zan:attr name="..." value="..."/>: an attribute whose name is no XML name.
  bool readAttrElement(const pugi::xml_node& element, DefinitionNode& node)
  {
    const pugi::xml_attribute name = element.attribute("name");
    const pugi::xml_attribute value = element.attribute("value");
    // Counts every attribute, so anything besides name and value is refused.
    size_t count = 0;
    for (const pugi::xml_attribute& a : element.attributes()) {
      (void)a;
      ++count;
    }
    if (!name || !value || count != 2 || element.first_child())
      return fail(element, "<zan:attr> takes exactly name=\"...\" and value=\"...\" and no content");
    node.attributes.emplace_back(name.value(), value.value());
    if (node.attributes.size() > kMaxAttributes)
      return fail(element, "more than " + std::to_string(kMaxAttributes) + " attributes on one node");
    return true;
  }

  const std::string& mText;
  const std::string& mFile;
  std::vector<size_t> mLineEnds;
  std::string mError;
};

// ASCII names every XML parser takes, outside our reserved prefix.
bool isPlainName(const std::string& name)
{
  if (name.empty() || isReserved(name.c_str()))
    return false;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  // Under the C locale isalpha and isalnum accept ASCII only, so a name with any other byte goes
  // to the zan:node or zan:attr form.
  if (!(std::isalpha(first) || first == '_'))
    return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':'))
      return false;
  return true;
}

void appendEscaped(std::string& out, const std::string& text)
{
  // Control bytes and DEL become numeric references, so a tab or newline is not turned into a
  // space by a reader's attribute-value normalization; bytes from 0x80 up pass through, so UTF-8
  // stays as it is.
  for (unsigned char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default:
      if (c < 0x20 || c == 0x7F) {
        char ref[8];
        std::snprintf(ref, sizeof ref, "&#%u;", unsigned(c));
        out += ref;
      } else {
        out += char(c);
      }
    }
  }
}

void appendAttribute(std::string& out, const char* name, const std::string& value)
{
  out += ' ';
  out += name;
  out += "=\"";
  appendEscaped(out, value);
  out += '"';
}

void printNode(std::string& out, const DefinitionNode& node, int depth, bool topLevel)
{
  const std::string indent(size_t(depth) * 2, ' ');
  const bool plainTag = isPlainName(node.tag);
  // A tag that is not a plain name, such as a reserved one, is written as <zan:node> with zan:tag.
  const std::string element = topLevel ? kRoot : plainTag ? node.tag : "zan:node";
  out += indent + "<" + element;
  if (!topLevel) {
    if (!plainTag)
      appendAttribute(out, "zan:tag", node.tag);
    // An empty name is left out, and a missing zan:name parses as an empty name.
    if (!node.name.empty())
      appendAttribute(out, "zan:name", node.name);
    if (node.deferred)
      appendAttribute(out, "zan:type", node.type);
    // Written only where the tag alone would lead the parser to the wrong value, e.g.
    // zan:deferred="false" on a plain node tagged template.
    if (node.deferred != (node.tag == "template"))
      appendAttribute(out, "zan:deferred", node.deferred ? "true" : "false");
  }
  // Once one name needs the element form, the rest follow it to keep the order.
  size_t inlineCount = 0;
  // Example: attributes a, 1x, b leave only a inline; 1x and b become <zan:attr> elements, which
  // the parser appends after a, giving back a, 1x, b.
  while (inlineCount < node.attributes.size() && isPlainName(node.attributes[inlineCount].first))
    ++inlineCount;
  for (size_t i = 0; i < inlineCount; ++i)
    appendAttribute(out, node.attributes[i].first.c_str(), node.attributes[i].second);
  // Self-closing only when no <zan:attr> and no child has to go inside.
  if (inlineCount == node.attributes.size() && node.children.empty()) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  for (size_t i = inlineCount; i < node.attributes.size(); ++i) {
    out += indent + "  <zan:attr";
    appendAttribute(out, "name", node.attributes[i].first);
    appendAttribute(out, "value", node.attributes[i].second);
    out += "/>\n";
  }
  for (const DefinitionNode& child : node.children)
    printNode(out, child, depth + 1, false);
  out += indent + "</" + element + ">\n";
}

} // namespace

bool parseDefinitionText(const std::string& text, const std::string& file, DefinitionNode& top, std::string& error)
{
  top = DefinitionNode();
  Parser parser(text, file);
  return parser.run(top, error);
}

std::string printDefinitionText(const DefinitionNode& top)
{
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  printNode(out, top, 0, true);
  return out;
}

} // namespace zandef
