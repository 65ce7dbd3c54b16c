/*
 * Stores attribute values on an object and passes each change on to the object's class handler and
 * to listening objects. Text stored through setAttribute, or a non-literal string value, first
 * goes through expandReferences. That step replaces each "{...}" reference, rightmost and so
 * innermost first, with an attribute found on this object, its ancestors or a named path, and
 * "{*object attr}" also makes this object listen to that attribute. Every store ends in
 * afterStore: the class handler runs at once or is queued on pendingHandlers, then listeners get
 * onAttributeChanged, guarded per thread against binding cycles. processSchemeAttribute copies a
 * scheme object's attributes and keeps this object following them.
 */
#include "Sources/Core/Objects/Object.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdio>

namespace zan {

namespace {

// Neither attribute is copied by a whole-scheme copy.
const CString kFullName("full-name");
// A binding or mapping to this attribute is recorded, but its value is never read or copied.
const CString kScheme("scheme");

// Plain forward search starting at index from; -1 when the unit is absent or from is at or past
// the end.
int32_t findUnit(const CString& text, int32_t unit, int32_t from)
{
  for (int32_t i = from; i < text.length(); ++i)
    if (text.unitAt(i) == unit)
      return i;
  return -1;
}

// Text a reference was replaced by is final: braces and "?" inside it belong
// to the value, so the scans step over it. Spans are kept rightmost first;
// every later replacement lies to their left or swallows them.
struct CLiteralSpan
{
  int32_t start;
  int32_t end; // one past the last unit
};
using CLiteralSpans = CArray<CLiteralSpan, 8>;

// The first unit at or after from outside the spans, or -1.
int32_t findUnitOutside(const CString& text, int32_t unit, int32_t from, const CLiteralSpans& spans)
{
  // Spans are stored rightmost first, so s starts at the leftmost span and moves right each time i
  // passes a span's end.
  int32_t s = spans.count() - 1;
  for (int32_t i = from; i < text.length(); ++i) {
    while (s >= 0 && spans[s].end <= i)
      --s;
    if (s >= 0 && spans[s].start <= i) {
      // Jump to the span's last unit so that the loop's increment lands just after the span.
      i = spans[s].end - 1;
      continue;
    }
    if (text.unitAt(i) == unit)
      return i;
  }
  return -1;
}

// The last unit outside the spans, or -1.
int32_t findLastUnitOutside(const CString& text, int32_t unit, const CLiteralSpans& spans)
{
  // Scanning leftward, s starts at the rightmost span and moves left each time i drops below a
  // span's start.
  int32_t s = 0;
  for (int32_t i = text.length() - 1; i >= 0; --i) {
    while (s < spans.count() && spans[s].start > i)
      ++s;
    if (s < spans.count() && spans[s].end > i) {
      // Jump to the span's first unit so that the loop's decrement lands just before the span.
      i = spans[s].start;
      continue;
    }
    if (text.unitAt(i) == unit)
      return i;
  }
  return -1;
}

// The reference at [p, c] became count units of final text.
void markReplaced(CLiteralSpans& spans, int32_t p, int32_t c, int32_t count)
{
  // p is the last "{" outside the spans, so every span starts right of p; those starting before c
  // lie inside the replaced reference and go with it, and being leftmost they sit at the end of
  // the array.
  while (!spans.isEmpty() && spans[spans.count() - 1].start < c)
    spans.removeAt(spans.count() - 1);
  // The remaining spans lie right of c and move by the change in length: replacing "{x}" with "1"
  // gives delta 1 - 3 = -2.
  const int32_t delta = count - (c - p + 1);
  for (CLiteralSpan& span : spans) {
    span.start += delta;
    span.end += delta;
  }
  // An empty replacement leaves no text to protect, so no span is added.
  if (count > 0)
    spans.add(CLiteralSpan{p, p + count});
}

// The notifications under way on this thread. Bindings may form a cycle
// (A follows B's attribute and B follows A's); passing a change on around it
// would recurse without end, so an attribute already being passed on is not
// passed on again.
struct CNotification
{
  const CObject* object;
  // Points at the caller's name, so it is valid only while the matching CNotificationScope lives.
  const CString* name;
};
// Nesting deeper than this is handled and reported as if it were a cycle.
constexpr int32_t kMaxNotifications = 64;
thread_local CNotification tNotifications[kMaxNotifications];
thread_local int32_t tNotificationCount = 0;

// Objects are compared by address, names by value.
bool isBeingNotified(const CObject* object, const CString& name)
{
  for (int32_t i = 0; i < tNotificationCount; ++i)
    if (tNotifications[i].object == object && *tNotifications[i].name == name)
      return true;
  return false;
}

void writeCycleLine(const CString& name, const CString& fullName)
{
  char line[1280];
  const CString n = name.getNarrow();
  const CString f = fullName.getNarrow();
  // snprintf cuts the line to the buffer size.
  std::snprintf(line, sizeof line, "Attribute bindings form a cycle; '%s' is not passed on again // %s", n.narrow(),
                f.narrow());
  writeConsole(line, true);
}

class CNotificationScope
{
public:
  CNotificationScope(const CObject* object, const CString& name)
  {
    // No capacity check is made here; notifyAttrListeners compares tNotificationCount with
    // kMaxNotifications before making a scope.
    tNotifications[tNotificationCount] = CNotification{object, &name};
    ++tNotificationCount;
  }
  // Pops on every return path of notifyAttrListeners, error returns included.
  ~CNotificationScope() { --tNotificationCount; }
  CNotificationScope(const CNotificationScope&) = delete;
  CNotificationScope& operator=(const CNotificationScope&) = delete;
};

} // namespace

void replaceRange(CString& text, uint32_t start, uint32_t count, const CString& replacement)
{
  text.replace(start, count, replacement);
}

bool CObject::expandReferences(const CString& name, const CString& text, CString& w)
{
  // w ends up equal to text when the result is false.
  w = text;
  CLiteralSpans spans;
  bool expanded = false;
  // Each round turns one "{" of the written text into final text, so the
  // loop ends even when a value reproduces its own reference.
  for (;;) {
    // Nesting composes names: in "{{y}}" with y = "x", the inner "{y}" becomes the protected text
    // "x", then the outer braces read "{x}", and the value of x replaces them.
    const int32_t p = findLastUnitOutside(w, '{', spans);
    if (p < 0)
      break;
    const int32_t c = findUnitOutside(w, '}', p + 1, spans);
    if (c < 0)
      break;
    const int32_t q = findUnitOutside(w, '?', p + 1, spans);
    // A "?" beyond the "}" belongs to later text, so r falls back to c and there is no default;
    // "{x?0}" gives ref "x" and default "0".
    const int32_t r = q >= 0 && q <= c ? q : c;
    const CString ref = w.substr(p + 1, uint32_t(r - p - 1));
    const CString defaultText = r == c ? CString() : w.substr(r + 1, uint32_t(c - r - 1));
    const CString* result;
    // An empty ref, as in "{}" or "{?d}", looks up the attribute being set; "@" limits the lookup
    // to this object; "*" makes a binding.
    if (ref.isEmpty())
      result = resolveReference(gEmptyString, name, defaultText, false);
    else if (ref.unitAt(0) == '@')
      result = resolveReference(ref.substr(1), name, defaultText, true);
    else if (ref.unitAt(0) == '*')
      result = resolveBinding(name, ref.substr(1));
    else
      result = resolveReference(ref, name, defaultText, false);
    const CString replacement(*result);
    replaceRange(w, uint32_t(p), uint32_t(c - p + 1), replacement);
    markReplaced(spans, p, c, replacement.length());
    expanded = true;
  }
  return expanded;
}

// Null when nothing may be stored; otherwise the existing entry for name or a newly inserted one.
CAttrValue* CObject::writableValue(const CString& name)
{
  if (readOnly || name.isEmpty())
    return nullptr;
  return &attributes.findOrInsert(name)->value;
}

CError* CObject::afterStore(const CString& name, CAttrValue& value, bool immediate)
{
  // The class handler goes first; its error keeps the listeners from hearing of the change.
  if (CError* e = runAttrHandler(name, value, immediate))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = notifyAttrListeners(name, value))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CObject::setAttribute(const CString& name, const CString& text, bool immediate)
{
  if (readOnly || name.isEmpty())
    return nullptr;
  CString expanded;
  // When no reference was replaced, the original text is stored unchanged.
  const bool changed = expandReferences(name, text, expanded);
  CAttrValue* value = writableValue(name);
  if (!value)
    return nullptr; // an expansion may have made this object read-only
  value->setText(changed ? expanded : text);
  return afterStore(name, *value, immediate);
}

CError* CObject::setAttributeValue(const CString& name, const CAttrValue& source, bool immediate)
{
  if (readOnly || name.isEmpty())
    return nullptr;
  CString expanded;
  // Only string values not marked literal are expanded; ints, doubles, pointers and literal
  // strings are copied as they are.
  const bool changed = source.getType() == CAttrValue::kString && !source.isLiteral() &&
                       expandReferences(name, source.getOwnString(), expanded);
  CAttrValue* value = writableValue(name);
  if (!value)
    return nullptr;
  if (changed)
    value->setText(expanded);
  else
    value->copyFrom(source);
  return afterStore(name, *value, immediate);
}

CError* CObject::setAttrInt(const CString& name, int32_t number, bool immediate)
{
  // The typed setters store without any expansion.
  CAttrValue* value = writableValue(name);
  if (!value)
    return nullptr;
  value->setInt(number);
  return afterStore(name, *value, immediate);
}

CError* CObject::setAttrString(const CString& name, const CString& text, bool immediate)
{
  CAttrValue* value = writableValue(name);
  if (!value)
    return nullptr;
  // Marked literal, so copying this value later through setAttributeValue keeps any braces as they
  // are.
  value->setLiteralString(text);
  return afterStore(name, *value, immediate);
}

CError* CObject::setAttrDouble(const CString& name, double number, bool immediate)
{
  CAttrValue* value = writableValue(name);
  if (!value)
    return nullptr;
  value->setDouble(number);
  return afterStore(name, *value, immediate);
}

CError* CObject::setAttrPointer(const CString& name, void* pointer, bool immediate)
{
  CAttrValue* value = writableValue(name);
  if (!value)
    return nullptr;
  value->setPointer(pointer);
  return afterStore(name, *value, immediate);
}

CError* CObject::runAttrHandler(const CString& name, CAttrValue& value, bool immediate)
{
  // The handler is looked up by name in the class record once per value and kept on it; kNoHandler
  // marks that the class has none.
  if (!value.isHandlerResolved()) {
    const auto* node = classAttrHandlers ? classAttrHandlers->find(name) : nullptr;
    value.resolveHandler(node ? node->value : nullptr);
  }
  if (value.handler == &CAttrValue::kNoHandler)
    return nullptr;
  if (immediate) {
    if (CError* e = value.handler(this, value))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  // A deferred handler goes on the front of the object's pending list, each value at most once
  // however often it is stored before the list runs.
  if (!value.isQueued()) {
    value.nextPending = pendingHandlers;
    pendingHandlers = &value;
    value.markQueued();
  }
  return nullptr;
}

CError* CObject::notifyAttrListeners(const CString& name, CAttrValue& value)
{
  if (attrListeners.isEmpty())
    return nullptr;
  // At the depth limit the change is reported like a cycle and no listener hears it.
  if (tNotificationCount == kMaxNotifications || isBeingNotified(this, name)) {
    writeCycleLine(name, getFullName());
    return nullptr;
  }
  const CNotificationScope scope(this, name);
  for (auto& node : attrListeners) {
    // An empty name map means the listener takes every attribute under its own name; otherwise
    // only mapped names pass, renamed to the listener's attribute.
    if (node.value.isEmpty()) {
      if (CError* e = node.key->onAttributeChanged(this, name, value))
        return ZAN_ERROR_PASS(e, getFullName());
    } else if (const auto* mapped = node.value.find(name)) {
      if (CError* e = node.key->onAttributeChanged(this, mapped->value, value))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  return nullptr;
}

const CString* CObject::resolveReference(const CString& refName, const CString& attrName, const CString& defaultText,
                                         bool thisObjectOnly)
{
  const CString& key = refName.isEmpty() ? attrName : refName;
  CObject* start = this;
  CString name = key;
  // A key starting with "/" is an object path, then optionally a blank and an attribute: "/a/b
  // color" reads color from a/b, while "/a/b" reads the attribute being set.
  if (!key.isEmpty() && key.unitAt(0) == '/') {
    const int32_t blank = findUnit(key, ' ', 1);
    const CString path = blank < 0 ? key.substr(1) : key.substr(1, uint32_t(blank - 1));
    name = blank < 0 ? attrName : key.substr(blank + 1);
    start = findObject(path);
    // An unknown path yields the default text.
    if (!start)
      return &defaultText;
  }
  // The lookup climbs ancestors unless "@" asked for one object only, which after a path means the
  // object found.
  for (CObject* o = start; o; o = thisObjectOnly ? nullptr : o->parent) {
    if (auto* node = o->attributes.find(name)) {
      const CString* text = node->value.findString();
      // A found attribute that is not a string gives empty text, not the default.
      return text ? text : &gEmptyString;
    }
  }
  return &defaultText;
}

CObject* CObject::findBindingObject(const CString& word)
{
  // A "/" word is a path; otherwise the nearest object, from this one up, that has children of
  // that base name gives the first entry of its index map.
  if (word.isEmpty())
    return nullptr;
  if (word.unitAt(0) == '/')
    return findObject(word.substr(1));
  for (CObject* o = this; o; o = o->parent) {
    const auto* entry = o->childIndex.find(word);
    if (entry && !entry->value.isEmpty())
      return entry->value.first()->value;
  }
  return nullptr;
}

const CString* CObject::resolveBinding(const CString& attrName, const CString& text)
{
  CStringArray words;
  text.split(words, ' ', true, true);
  // Needs an object word and an attribute word, as in "{*panel width}".
  if (words.count() < 2)
    return &gEmptyString;
  CObject* source = findBindingObject(words[0]);
  // Read-only sources and a binding to this object itself give empty text and register nothing.
  if (!source || source->readOnly || source == this)
    return &gEmptyString;
  // This object now hears changes of the source's attribute under its own attrName, and
  // attrListened records the source.
  source->attrListeners.findOrAdd(this)->value.findOrAdd(words[1])->value = attrName;
  attrListened.findOrAdd(source)->value = 0;
  if (words[1] == kScheme)
    return &gEmptyString;
  auto* node = source->attributes.find(words[1]);
  if (!node)
    return &gEmptyString;
  const CString* found = node->value.findString();
  return found ? found : &gEmptyString;
}

CError* CObject::processSchemeAttribute(const CString& text, bool immediate)
{
  CStringArray words;
  text.split(words, ' ', true, true);
  if (words.isEmpty())
    return nullptr;
  // An unknown scheme object is skipped without error.
  CObject* schemeObject = findBindingObject(words[0]);
  if (!schemeObject)
    return nullptr;
  if (schemeObject->readOnly)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CObject_processSchemeAttribute_ReadOnlyScheme Attaching to read-only scheme '%1' is an "
                         "error.",
                         words[0]);
  if (schemeObject == this)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CObject_processSchemeAttribute_CircularSchemeRef Circular scheme '%1' reference.",
                         words[0]);
  CStringMap& names = schemeObject->attrListeners.findOrAdd(this)->value;
  // Each further word "from=to" or "from" maps a scheme attribute onto one of this object's and
  // copies its current value now: "base color=tint" sets tint from base's color.
  for (int32_t i = 1; i < words.count(); ++i) {
    CStringArray parts;
    words[i].split(parts, '=', true, true);
    if (parts.isEmpty())
      continue;
    const CString& from = parts[0];
    const CString& to = parts.count() > 1 ? parts[1] : parts[0];
    names.findOrAdd(from)->value = to;
    if (from == kScheme)
      continue;
    if (auto* node = schemeObject->attributes.find(from)) {
      if (CError* e = setAttributeValue(to, node->value, immediate))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  // A lone object word adds no names, so the listener map may stay empty and pass on every change;
  // every attribute but full-name and scheme is copied now.
  if (words.count() == 1) {
    for (auto& node : schemeObject->attributes) {
      // The scheme's own identity is not copied: this object keeps its name.
      if (node.key == kFullName || node.key == kScheme)
        continue;
      if (CError* e = setAttributeValue(node.key, node.value, immediate))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  attrListened.findOrAdd(schemeObject)->value = 0;
  return nullptr;
}

} // namespace zan
