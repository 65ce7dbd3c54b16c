#include "tests/core/ObjectTestUtil.h"

using zan::CAttrList;
using zan::CAttrValue;
using zan::CError;
using zan::CObject;
using zan::CString;
using zantest::firstLine;
using zantest::text;

namespace {

// Handlers of "tone3", "a", "b" and "c" write "<object>:<name>=<value>" to a
// log; "fail" reports.
struct Recorder : CObject
{
  static std::vector<std::string> log;

  static CObject* createObject() { return createInPool<Recorder>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    CObject::initObjectClass(record);
    for (const char* name : {"tone3", "a", "b", "c"})
      record->attrHandlers.bind(name, &Recorder::record);
    record->attrHandlers.bind("fail", &Recorder::fail);
  }
  static CError* record(CObject* o, CAttrValue& v)
  {
    // The value is the object's own stored value.
    for (auto& node : o->attributes)
      if (&node.value == &v)
        log.push_back(text(o->getName()) + ":" + text(node.key) + "=" + text(v.getString()));
    return nullptr;
  }
  static CError* fail(CObject* o, CAttrValue&)
  {
    log.push_back(text(o->getName()) + ":fail");
    return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Recorder_fail_Refused Refused.");
  }
};
std::vector<std::string> Recorder::log;

class ObjectAttributes : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {{"test:recorder", &Recorder::createObject, &Recorder::initObjectClass},
                                               {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    Recorder::log.clear();
  }
};

TEST_F(ObjectAttributes, ReferencesExpandBeforeStoring)
{
  CObject* panel = add(root, "panel");
  CObject* group = add(panel, "group");
  CObject* item = add(group, "item");
  add(root, "styles");
  set(panel, "palette-path", "x");
  set(panel, "color", "red");
  set(root->findChild("styles"), "accent", "blue");
  set(group, "cmods-path", "styles");
  set(item, "color", "green");
  struct Case
  {
    const char* name;
    const char* text;
    const char* stored;
  };
  const Case cases[] = {
      {"p", "{palette-path}", "x"},
      {"p2", "{@palette-path}", ""},
      {"color", "{/^?Panel}", "red"},         // the parent has none: the nearest ancestor's
      {"size", "{/^?Panel}", "Panel"},
      {"color", "{}", "red"},                 // its own current value, set just above
      {"shade", "{}", ""},
      {"q", "{missing}abc", "abc"},
      {"q", "{missing?x}abc", "xabc"},
      {"q", "a{b", "a{b"},
      {"q", "ab{", "ab{"},
      {"q", "}{", "}{"},
      {"q", "[{/styles accent}]", "[blue]"},
      {"q", "{@/styles accent}", "blue"},
      {"q", "{@/^ palette-path?none}", "none"},
      {"q", "{/{cmods-path} accent}", "blue"}, // innermost first
      {"q", "{missing?a?b}", "a?b"},
      {"q", "{/nowhere x?dflt}", "dflt"},
      {"n", "{/styles accent}{palette-path}", "bluex"},
  };
  for (const Case& c : cases) {
    set(item, c.name, c.text);
    EXPECT_EQ(attr(item, c.name), c.stored) << c.text;
  }
  // An expanded canonical integer is typed as one.
  set(panel, "width", "12");
  set(item, "w", "{width}");
  EXPECT_EQ(item->attributes.find("w")->value.getType(), CAttrValue::kInt);
}

TEST_F(ObjectAttributes, StarReferenceBindsToTheOtherAttribute)
{
  CObject* parent = add(root, "panel", "test:recorder");
  CObject* child = add(parent, "knob", "test:recorder");
  set(parent, "tone3", "5");
  Recorder::log.clear();
  set(child, "tone3", "{*/^ tone3}");
  EXPECT_EQ(attr(child, "tone3"), "5");
  EXPECT_EQ(Recorder::log, std::vector<std::string>{"knob:tone3=5"});
  EXPECT_NE(parent->attrListeners.find(child), nullptr);
  EXPECT_NE(child->attrListened.find(parent), nullptr);

  // A later setting of the parent's tone3 reaches the child's handler at once.
  Recorder::log.clear();
  set(parent, "tone3", "7", false);
  EXPECT_EQ(attr(child, "tone3"), "7");
  EXPECT_EQ(Recorder::log, std::vector<std::string>{"knob:tone3=7"});

  // Another name, a sibling found by child name, an attribute not there yet.
  set(child, "a", "{*/^ tone3}");
  CObject* other = add(parent, "other", "test:recorder");
  set(other, "b", "{*knob a}");
  EXPECT_EQ(attr(other, "b"), "7");
  set(other, "c", "{*knob later}");
  EXPECT_EQ(attr(other, "c"), "");
  Recorder::log.clear();
  set(child, "later", "now");
  EXPECT_EQ(attr(other, "c"), "now");
  EXPECT_EQ(Recorder::log, std::vector<std::string>{"other:c=now"});

  // No binding: a single word, this object, an unknown object, "scheme".
  const char* unbound[] = {"{*/^}", "{*/. tone3}", "{*nobody tone3}", "{*/^ scheme}"};
  for (const char* t : unbound) {
    set(other, "z", t);
    EXPECT_EQ(attr(other, "z"), "") << t;
  }
  EXPECT_EQ(other->attrListeners.find(other), nullptr);

  // Destroying the listener unlinks it from the source.
  CObject::destroyObject(child);
  EXPECT_EQ(parent->attrListeners.find(child), nullptr);
  set(parent, "tone3", "8");
}

TEST_F(ObjectAttributes, QueuedHandlersRunOnceInInitAttrsMostRecentFirst)
{
  CObject* o = nullptr;
  ASSERT_EQ(firstLine(root->addChild(o, "test:recorder", "r", false)), "");
  for (const char* name : {"a", "b", "a", "c", "plain"})
    set(o, name, name, false);
  set(o, "a", "again", false);
  EXPECT_TRUE(Recorder::log.empty());
  EXPECT_EQ(firstLine(o->init()), "");
  EXPECT_EQ(firstLine(o->initAttrs()), "");
  EXPECT_EQ(Recorder::log, (std::vector<std::string>{"r:c=c", "r:b=b", "r:a=again"}));
  EXPECT_EQ(o->pendingHandlers, nullptr);
  EXPECT_FALSE(o->attributes.find("a")->value.isQueued());

  // A failing handler ends the walk; the rest may be queued again.
  Recorder::log.clear();
  set(o, "a", "1", false);
  set(o, "fail", "1", false);
  set(o, "b", "2", false);
  CError* report = o->runPendingHandlers();
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = zantest::linesOf(report);
  CError::destroy(report);
  EXPECT_EQ(lines[0], "Refused.");
  EXPECT_EQ(lines.size(), 3u); // the failure's place and the runner's
  EXPECT_EQ(Recorder::log, (std::vector<std::string>{"r:b=2", "r:fail"}));
  EXPECT_FALSE(o->attributes.find("a")->value.isQueued());
  set(o, "a", "3", false);
  EXPECT_EQ(firstLine(o->runPendingHandlers()), "");
  EXPECT_EQ(Recorder::log.back(), "r:a=3");
}

TEST_F(ObjectAttributes, HandlerFailureKeepsTheValueAndSkipsListeners)
{
  CObject* source = add(root, "source", "test:recorder");
  CObject* follower = add(root, "follower", "test:recorder");
  set(follower, "a", "{*source fail}");
  CError* report = source->setAttribute("fail", "x", true);
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = zantest::linesOf(report);
  CError::destroy(report);
  EXPECT_EQ(lines[0], "Refused.");
  EXPECT_NE(lines.back().find("// source"), std::string::npos);
  EXPECT_EQ(attr(source, "fail"), "x");
  EXPECT_EQ(attr(follower, "a"), "");
}

TEST_F(ObjectAttributes, TypedSettersStoreTheirOwnType)
{
  CObject* o = add(root, "o", "test:recorder");
  EXPECT_EQ(firstLine(o->setAttrInt("a", 12, true)), "");
  EXPECT_EQ(firstLine(o->setAttrDouble("b", 0.25, true)), "");
  int marker = 0;
  EXPECT_EQ(firstLine(o->setAttrPointer("p", &marker, true)), "");
  EXPECT_EQ(o->attributes.find("b")->value.getType(), CAttrValue::kDouble);
  EXPECT_EQ(o->getAttrDouble("b"), 0.25);
  EXPECT_EQ(attr(o, "b"), "0.2500");
  EXPECT_EQ(o->attributes.find("p")->value.getPointer(), &marker);
  EXPECT_EQ(attr(o, "p"), "");
  EXPECT_EQ(Recorder::log, (std::vector<std::string>{"o:a=12", "o:b=0.2500"}));
  // No reference expansion and no setting under an empty name.
  CAttrValue braces;
  braces.setText("{a}");
  EXPECT_EQ(firstLine(o->setAttributeValue("c", braces, true)), "");
  EXPECT_EQ(attr(o, "c"), "12");
  EXPECT_EQ(firstLine(o->setAttrInt("", 1, true)), "");
  EXPECT_EQ(o->attributes.find(""), nullptr);

  set(o, "num", "007");
  EXPECT_EQ(o->getAttrInt("num"), 7);
  set(o, "frac", "1.5");
  EXPECT_TRUE(o->getAttrBool("frac"));
  EXPECT_EQ(o->getAttrInt("frac"), 0);
  EXPECT_EQ(o->getAttrInt("absent"), 0);
  EXPECT_FALSE(o->getAttrBool("absent"));
  EXPECT_EQ(&o->getAttrString("absent"), &zan::gEmptyString);
}

// A typed setter whose handler fails: the handler's lines, then the
// setter's; the value stays stored and no listener hears of it. A read-only
// object or an empty name: success, nothing stored, nothing run.
TEST_F(ObjectAttributes, TypedSetterFailuresKeepTheValueAndTellNoListener)
{
  CObject* source = add(root, "source", "test:recorder");
  CObject* follower = add(root, "follower", "test:recorder");
  set(follower, "a", "{*source fail}");
  for (const bool asDouble : {false, true}) {
    SCOPED_TRACE(asDouble ? "setAttrDouble" : "setAttrInt");
    Recorder::log.clear();
    CError* report = asDouble ? source->setAttrDouble("fail", 2.5, true) : source->setAttrInt("fail", 7, true);
    ASSERT_NE(report, nullptr);
    const std::vector<std::string> lines = zantest::linesOf(report);
    CError::destroy(report);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Refused.");
    // The handler's own location, then the object model's with the object.
    EXPECT_NE(lines[1].find("ObjectAttributesTest.cpp( "), std::string::npos) << lines[1];
    for (size_t i = 2; i < lines.size(); ++i)
      EXPECT_NE(lines[i].find("ObjectAttributes.cpp( "), std::string::npos) << lines[i];
    EXPECT_NE(lines.back().find("// source"), std::string::npos) << lines.back();
    EXPECT_EQ(attr(source, "fail"), asDouble ? "2.5000" : "7");
    EXPECT_EQ(attr(follower, "a"), "");
    EXPECT_EQ(Recorder::log, std::vector<std::string>{"source:fail"});
  }

  Recorder::log.clear();
  source->readOnly = 1;
  EXPECT_EQ(source->setAttrInt("late", 1, true), nullptr);
  EXPECT_EQ(source->setAttrDouble("fail", 9.0, true), nullptr);
  source->readOnly = 0;
  EXPECT_EQ(source->setAttrDouble("", 1.0, true), nullptr);
  EXPECT_EQ(source->attributes.find("late"), nullptr);
  EXPECT_EQ(source->attributes.find(""), nullptr);
  EXPECT_EQ(attr(source, "fail"), "2.5000");
  EXPECT_TRUE(Recorder::log.empty());
}

// What a reference gives is final: braces, "?" and "}" inside a value are
// the value's own and never expand against the object being set.
TEST_F(ObjectAttributes, ReplacedTextIsNeverExpandedAgain)
{
  CObject* o = add(root, "o");
  set(o, "b", "B");
  set(o, "end", "E");
  // Values holding braces, stored as they are.
  o->attributes.findOrInsert("raw")->value.setText("{b}");
  o->attributes.findOrInsert("self")->value.setText("{self}");
  o->attributes.findOrInsert("r0")->value.setText("{end}");
  o->attributes.findOrInsert("close")->value.setText("x}y");
  o->attributes.findOrInsert("qname")->value.setText("b?z");
  struct Case
  {
    const char* text;
    const char* stored;
  };
  const Case cases[] = {
      {"{raw}", "{b}"},
      {"x{self}", "x{self}"},        // a value naming itself expands once
      {"{r0}", "{end}"},             // a chain stops at its first link
      {"{raw}{b}", "{b}B"},          // written references beside it still expand
      {"{missing?{raw}}", "{b}"},    // a replaced default keeps its braces
      {"{missing?{close}}", "x}y"}, // a "}" inside the value closes nothing
      {"{{qname}}", ""},            // nor does a "?" start a default
      {"{b}{", "{b}{"},             // the last written "{" still decides
  };
  console.lines.clear();
  for (const Case& c : cases) {
    set(o, "q", c.text);
    EXPECT_EQ(attr(o, "q"), c.stored) << c.text;
  }
  EXPECT_TRUE(console.lines.empty());
}

// Texts set literally reach followers and schemes' objects as they are;
// other strings in the same paths still expand.
TEST_F(ObjectAttributes, LiteralTextsStayLiteralWhereTheyAreCopied)
{
  CObject* source = add(root, "source", "test:recorder");
  CObject* follower = add(root, "follower", "test:recorder");
  set(source, "b", "B");
  set(follower, "b", "F");
  set(follower, "a", "{*source a}");
  Recorder::log.clear();
  EXPECT_EQ(firstLine(source->setAttrString("a", "{b}", true)), "");
  EXPECT_EQ(attr(source, "a"), "{b}");
  EXPECT_EQ(attr(follower, "a"), "{b}");
  EXPECT_EQ(Recorder::log, (std::vector<std::string>{"source:a={b}", "follower:a={b}"}));
  EXPECT_TRUE(follower->attributes.find("a")->value.isLiteral());
  // A later store of either kind drops the mark.
  set(source, "a", "{b}");
  EXPECT_EQ(attr(follower, "a"), "B");
  EXPECT_FALSE(follower->attributes.find("a")->value.isLiteral());

  CObject* made = add(root, "made", "test:recorder");
  set(made, "b", "M");
  CAttrList list;
  list.findOrInsert("a")->value.setLiteralString("{b}");
  list.findOrInsert("c")->value.setText("{b}");
  EXPECT_EQ(firstLine(made->applyScheme(list, false)), "");
  EXPECT_EQ(attr(made, "a"), "{b}");
  EXPECT_EQ(attr(made, "c"), "M");
}

TEST_F(ObjectAttributes, SchemeAttachment)
{
  CObject* schemeObject = add(root, "dark", "test:recorder");
  set(schemeObject, "a", "1");
  set(schemeObject, "b", "2");
  set(schemeObject, "scheme", "base");
  CObject* o = add(root, "knob", "test:recorder");

  // The name alone copies every attribute but the scheme's identity.
  Recorder::log.clear();
  EXPECT_EQ(firstLine(o->processSchemeAttribute("dark", true)), "");
  EXPECT_EQ(text(o->getFullName()), "knob");
  EXPECT_EQ(attr(o, "scheme"), "");
  EXPECT_EQ(attr(o, "a"), "1");
  EXPECT_EQ(attr(o, "b"), "2");
  EXPECT_EQ(Recorder::log, (std::vector<std::string>{"knob:a=1", "knob:b=2"}));
  set(schemeObject, "b", "3");
  EXPECT_EQ(attr(o, "b"), "3");

  // Named words map the scheme's attribute onto one of this object's.
  CObject* other = add(root, "other", "test:recorder");
  EXPECT_EQ(firstLine(other->processSchemeAttribute("  dark a=c scheme  ", false)), "");
  EXPECT_EQ(attr(other, "c"), "1");
  EXPECT_EQ(attr(other, "a"), "");
  EXPECT_EQ(attr(other, "scheme"), "");
  set(schemeObject, "a", "4");
  EXPECT_EQ(attr(other, "c"), "4");
  EXPECT_EQ(attr(other, "b"), ""); // not followed

  EXPECT_EQ(firstLine(o->processSchemeAttribute("knob", true)), "Circular scheme 'knob' reference.");
  EXPECT_EQ(firstLine(o->processSchemeAttribute("nothing", true)), "");
  EXPECT_EQ(firstLine(o->processSchemeAttribute("   ", true)), "");
  schemeObject->readOnly = 1;
  EXPECT_EQ(firstLine(o->processSchemeAttribute("dark", true)), "Attaching to read-only scheme 'dark' is an error.");
}

TEST_F(ObjectAttributes, ApplySchemeQueuesOrRunsHandlers)
{
  CObject* o = add(root, "o", "test:recorder");
  CAttrList list;
  list.findOrInsert("b")->value.setText("2");
  list.findOrInsert("a")->value.setText("{@x?1}");
  EXPECT_EQ(firstLine(o->applyScheme(list, false)), "");
  EXPECT_TRUE(Recorder::log.empty());
  EXPECT_EQ(attr(o, "a"), "1");
  EXPECT_EQ(firstLine(o->applyScheme(list, true)), "");
  EXPECT_EQ(Recorder::log, (std::vector<std::string>{"o:b=2", "o:a=1"}));
}

// Two objects that follow each other's attribute, through "*" references and
// through schemes: a change goes round once and stops with one console line.
TEST_F(ObjectAttributes, BindingCyclesStopInsteadOfRecursing)
{
  CObject* a = add(root, "a", "test:recorder");
  CObject* b = add(root, "b", "test:recorder");
  set(a, "tone3", "{*b tone3}");
  set(b, "tone3", "{*a tone3}");
  console.lines.clear();
  Recorder::log.clear();
  set(a, "tone3", "9");
  EXPECT_EQ(attr(a, "tone3"), "9");
  EXPECT_EQ(attr(b, "tone3"), "9");
  EXPECT_EQ(Recorder::log, (std::vector<std::string>{"a:tone3=9", "b:tone3=9", "a:tone3=9"}));
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Attribute bindings form a cycle; 'tone3' is not passed on again // a");

  // Schemes following each other whole, with a third object in the ring.
  CObject* x = add(root, "x", "test:recorder");
  CObject* y = add(root, "y", "test:recorder");
  CObject* z = add(root, "z", "test:recorder");
  EXPECT_EQ(firstLine(x->processSchemeAttribute("y", true)), "");
  EXPECT_EQ(firstLine(y->processSchemeAttribute("z", true)), "");
  EXPECT_EQ(firstLine(z->processSchemeAttribute("x", true)), "");
  console.lines.clear();
  set(y, "b", "ring");
  EXPECT_EQ(attr(x, "b"), "ring");
  EXPECT_EQ(attr(z, "b"), "ring");
  EXPECT_EQ(console.lines.size(), 1u);

  // Not a cycle: one object's change passed on through two others.
  CObject* p = add(root, "p", "test:recorder");
  CObject* q = add(root, "q", "test:recorder");
  set(p, "c", "{*x b}");
  set(q, "c", "{*p c}");
  console.lines.clear();
  set(x, "b", "chain");
  EXPECT_EQ(attr(q, "c"), "chain");
}

} // namespace
