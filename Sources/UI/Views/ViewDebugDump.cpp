// The debug dump: a view subtree as XML-like console lines.

#include "Sources/UI/Views/View.h"

#include "Sources/Core/Runtime/Console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zan {

namespace {

void dumpLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One console call per line, cut at 1023 bytes.
void dumpLine(const char* format, ...)
{
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  writeConsole(line, true);
}

} // namespace

// Writes the object, or this view when object is null, as console lines. Depth 0 opens with the
// tag and the full name. Then come any extra lines, the area's own dump when the object is a view
// with an area, one name="value" line per attribute, and each child between its tag lines, dumped
// recursively. The first child error ends the dump.
CError* CView::dumpDebug(CObject* object, int32_t depth, const CStringArray* extra)
{
  if (!object)
    object = this;
  // The indent is four spaces per level plus one level: depth 0 gets 4 spaces and depth 1 gets 8.
  const std::string indentText(size_t(4 * (depth + 1)), ' ');
  const char* indent = indentText.c_str();
  const CString tagText = object->tag.getNarrow();
  const char* tag = tagText.narrow();
  if (depth == 0)
    dumpLine("<%s> // %s", tag, object->getFullName().getNarrow().narrow());
  if (extra)
    for (int32_t i = 0; i < extra->count(); ++i)
      dumpLine("%s%s", indent, (*extra)[i].getNarrow().narrow());
  if (auto* view = dynamic_cast<CView*>(object))
    if (view->area())
      view->area()->dumpDebug(CString(indent));
  for (auto& node : object->attributes) {
    const CString* value = node.value.findString();
    // An attribute with no string value prints as empty quotes.
    dumpLine("%s%s=\"%s\"", indent, node.key.getNarrow().narrow(), value ? value->getNarrow().narrow() : "");
  }
  for (int32_t i = 0; i < object->children.count(); ++i) {
    CObject* child = object->children[i];
    const CString childTag = child->tag.getNarrow();
    dumpLine("%s<%s>    ", indent, childTag.narrow());
    CView* childView = dynamic_cast<CView*>(child);
    // A child view dumps itself through its own dumpDebug, so its area is included. Any other
    // child is dumped by this view, with the child passed as the object.
    CError* e = childView ? childView->dumpDebug(nullptr, depth + 1, nullptr) : dumpDebug(child, depth + 1, nullptr);
    if (e)
      return ZAN_ERROR_PASS(e, getFullName());
    dumpLine("%s</%s>    ", indent, childTag.narrow());
  }
  if (depth == 0)
    dumpLine("</%s>", tag);
  return nullptr;
}

} // namespace zan
