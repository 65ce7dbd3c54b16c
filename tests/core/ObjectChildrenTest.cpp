/*
 * Tests how CObject children come into being. Creator tables are registered into CCreatorRegistry,
 * and addChild either uses the creator registered for the tag or falls back to a plain CObject.
 * createChild prefers a run-time template found up the parent chain or on the shared object, and
 * replays that template's stored body. Typed createChild, findObjectByAttr and findObjectChecked
 * reject objects of the wrong class. The fixture registers three creators before each test, and
 * declareTemplate wires a FakeBody into a parent's templates map so that createChild can find it
 * and count how it is replayed.
 */
#include "tests/core/ObjectTestUtil.h"

using zan::CAttrList;
using zan::CCreatorEntry;
using zan::CCreatorRegistry;
using zan::CError;
using zan::CObject;
using zan::CString;
using zantest::firstLine;
using zantest::text;

namespace {

// An interface implemented beside CObject.
struct Listener
{
  virtual ~Listener() = default;
  // Meter answers 42, so a typed lookup through Listener* that returns 42 proves it reached the
  // Meter.
  virtual int answer() const = 0;
};

// Widget has an init function that binds a "size" attribute handler, so its class record is its
// own; tests compare classAttrHandlers and classEvents pointers against that record.
struct Widget : CObject
{
  static CObject* createObject() { return createInPool<Widget>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    // The base init runs first so the Widget record starts from the root class entries;
    // CreatorOrPlainObject expects release-child-bridged among the Widget's class events.
    CObject::initObjectClass(record);
    record->attrHandlers.bind("size", [](CObject*, zan::CAttrValue&) -> CError* { return nullptr; });
  }
};

// Meter has no init function in the table; deriving from both CObject and Listener lets typed
// createChild and findObjectChecked hand it out as a Listener*.
struct Meter : CObject, Listener
{
  static CObject* createObject() { return createInPool<Meter>(); }
  int answer() const override { return 42; }
};

// A creator that yields no object: addChild reports this as out of memory, attaches nothing and
// leaves the caller's out pointer as it was.
CObject* createNothing()
{
  return nullptr;
}

// Stands for the loader's stored node: counts what the object model asks.
struct FakeBody : zan::CTemplateBody
{
  // Returned as the template's type string; createChild builds the object for this type, not for
  // the tag it was asked for.
  CString type;
  int attributeReads = 0;
  int childReads = 0;
  // When set, readChildren returns an error, which drives the init-failure test.
  bool failChildren = false;
  explicit FakeBody(const char* t) : type(t) {}
  const CString& getTypeString() const override { return type; }
  CError* readAttributes(CObject* o) override
  {
    ++attributeReads;
    // Each replay stores from-template=yes on the new object, which tests read back to prove the
    // attributes were replayed.
    return o->setAttribute("from-template", "yes", false);
  }
  CError* readChildren(CObject* o) override
  {
    ++childReads;
    if (failChildren)
      return ZAN_ERROR_NEW(zan::gEmptyString, "Broken body.");
    CObject* child = nullptr;
    // Each replay attaches a plain "content" child named "inner", which is visible after
    // createChild.
    return o->addChild(child, "content", "inner", false);
  }
};

class ObjectChildren : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    // The list ends at the entry with an empty name; the ASSERT requires this registration to
    // produce no report, so none of these names may be registered already when SetUp runs.
    static const CCreatorEntry table[] = {{"test:meter", &Meter::createObject, nullptr},
                                          {"test:nothing", &createNothing, nullptr},
                                          {"test:widget", &Widget::createObject, &Widget::initObjectClass},
                                          {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(CCreatorRegistry::registerCreators(table)), "");
  }

  // A template object named name under parent, whose body has that type.
  FakeBody* declareTemplate(CObject* parent, const char* name, const char* type)
  {
    CObject* t = add(parent, name, "template");
    // The body is placed in CMemPool storage and handed to the template's templateBody.
    FakeBody* body = new (zan::CMemPool::allocateOrAbort(sizeof(FakeBody))) FakeBody(type);
    t->templateBody.reset(body);
    // createChild looks the template up by this map key, not by the template object's child list.
    parent->templates.findOrAdd(name)->value = t;
    return body;
  }
};

TEST_F(ObjectChildren, RegistryKeepsTheFirstCreator)
{
  const int32_t records = zan::CObjectClass::recordCount();
  const CCreatorEntry again[] = {{"test:alpha", &Widget::createObject, nullptr},
                                 {"test:widget", &Meter::createObject, nullptr},
                                 {"test:zeta", &Widget::createObject, nullptr},
                                 {"", nullptr, nullptr}};
  // The duplicate is reported and Widget's earlier creator stays; zeta, listed after it, is not
  // findable, the report has three lines, and two class records are added.
  CError* report = CCreatorRegistry::registerCreators(again);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(zantest::linesOf(report).size(), 3u);
  EXPECT_EQ(firstLine(report), "Creator for 'test:widget' has already been registered.");
  EXPECT_EQ(zan::CObjectClass::recordCount(), records + 2);
  EXPECT_EQ(CCreatorRegistry::find("test:widget")->create, &Widget::createObject);
  EXPECT_NE(CCreatorRegistry::find("test:alpha"), nullptr);
  EXPECT_EQ(CCreatorRegistry::find("test:zeta"), nullptr);

  // A table holding only the terminator yields no report and adds no class records.
  const CCreatorEntry empty[] = {{"", nullptr, nullptr}};
  EXPECT_EQ(firstLine(CCreatorRegistry::registerCreators(empty)), "");
  EXPECT_EQ(zan::CObjectClass::recordCount(), records + 2);
}

TEST_F(ObjectChildren, CreatorOrPlainObject)
{
  CObject* panel = add(root, "plugin");
  CObject* child = nullptr;
  ASSERT_EQ(firstLine(panel->addChild(child, "test:widget", "w", false)), "");
  ASSERT_NE(dynamic_cast<Widget*>(child), nullptr);
  const zan::CCreator* creator = CCreatorRegistry::find("test:widget");
  // The child points at the creator's own record tables, so every Widget shares one set of
  // handlers.
  EXPECT_EQ(child->classAttrHandlers, &creator->record->attrHandlers);
  EXPECT_EQ(child->classEvents, &creator->record->events);
  EXPECT_NE(child->classEvents->find("release-child-bridged"), nullptr);
  EXPECT_EQ(text(child->tag), "test:widget");
  EXPECT_EQ(panel->children[0], child);
  EXPECT_TRUE(console.lines.empty());

  // "content" and "template" become plain objects with the root class tables and, unlike an
  // unknown tag, log nothing.
  for (const char* quiet : {"content", "template"}) {
    ASSERT_EQ(firstLine(panel->addChild(child, quiet, "q", false)), "");
    EXPECT_EQ(child->classAttrHandlers, &zan::CObjectClass::rootClass().attrHandlers);
  }
  EXPECT_TRUE(console.lines.empty());
  ASSERT_EQ(firstLine(panel->addChild(child, "foo", "x", false)), "");
  EXPECT_EQ(text(child->tag), "foo");
  ASSERT_EQ(console.lines.size(), 1u);
  // An unknown tag logs a creation line that ends with the parent's full name after "//"; under
  // root there is no such suffix.
  EXPECT_EQ(console.lines[0], "Creating CObject 'x' (tag 'foo') // plugin");
  ASSERT_EQ(firstLine(root->addChild(child, "foo", "y", false)), "");
  EXPECT_EQ(console.lines.back(), "Creating CObject 'y' (tag 'foo')");
}

TEST_F(ObjectChildren, CreateFunctionWithoutObjectReports)
{
  // Preset to root so the test can show that a failed create leaves the out pointer unchanged.
  CObject* child = root;
  CError* report = root->addChild(child, "test:nothing", "n", false);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(firstLine(report), "Unable to create object 'n' of type 'test:nothing' (out of memory).");
  EXPECT_EQ(child, root); // untouched
  EXPECT_EQ(root->children.count(), 0);
  EXPECT_EQ(root->findChild("n"), nullptr);
}

TEST_F(ObjectChildren, FailingOnChildAddedLeavesTheChildAttached)
{
  struct Refusing : CObject
  {
    // Refusing errors in onChildAdded; the error comes back from addChild, but the child is
    // already attached and the out pointer is set.
    CError* onChildAdded(CObject*) override { return ZAN_ERROR_NEW(zan::gEmptyString, "No."); }
  };
  Refusing* parent = new (zan::CMemPool::allocateOrAbort(sizeof(Refusing))) Refusing();
  // A standalone root; destroyObject at the end frees it together with the child it kept.
  parent->initRoot(nullptr);
  CObject* child = nullptr;
  EXPECT_EQ(firstLine(parent->addChild(child, "content", "c", false)), "No.");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(parent->findChild("c"), child);
  EXPECT_EQ(parent->children.count(), 1);
  CObject::destroyObject(parent);
}

TEST_F(ObjectChildren, TemplatesWinAndReplayAtInit)
{
  CObject* plugin = add(root, "plugin");
  CObject* sibling = add(root, "sibling");
  // The template's name equals a registered tag while its body names another type, so the test can
  // tell whether the template or the tag won; view finds it through its parent plugin.
  FakeBody* body = declareTemplate(plugin, "test:meter", "test:widget");
  CObject* view = add(plugin, "view");

  CObject* made = nullptr;
  ASSERT_EQ(firstLine(view->createChild(made, "test:meter", "m", true, nullptr, nullptr)), "");
  ASSERT_NE(dynamic_cast<Widget*>(made), nullptr); // the template's type, not the tag's
  EXPECT_EQ(text(made->tag), "test:widget");
  EXPECT_EQ(made->templateObject, plugin->templates.find("test:meter")->value);
  EXPECT_EQ(body->attributeReads, 1);
  EXPECT_EQ(body->childReads, 1);
  EXPECT_EQ(attr(made, "from-template"), "yes");
  EXPECT_NE(made->findChild("inner"), nullptr);
  // kChildsDone after the replay of both attributes and children; the counters show each was read
  // once.
  EXPECT_EQ(made->initState, CObject::kChildsDone);

  // Without templates the tag's own creator.
  ASSERT_EQ(firstLine(view->addChild(made, "test:meter", "m", false)), "");
  // addChild ignores the template of the same name and uses Meter's creator.
  EXPECT_NE(dynamic_cast<Meter*>(made), nullptr);
  EXPECT_EQ(made->templateObject, nullptr);

  // Not visible from a sibling subtree; the shared object's are visible.
  CObject* none = sibling;
  EXPECT_EQ(firstLine(sibling->createChild(none, "test:meter", "m", true, nullptr, nullptr)),
            "Run-time template 'test:meter' does not exist.");
  // Unlike a creator that yields nothing, a missing template clears the out pointer; still nothing
  // is attached.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(sibling->children.count(), 0);
  // A template on the shared object is found from any subtree; its body type is unregistered, so a
  // plain CObject is made and logged under the body type, while the tag stays the template name.
  declareTemplate(shared, "plugin-template", "core:nothing-registered");
  console.lines.clear();
  ASSERT_EQ(firstLine(sibling->createChild(made, "plugin-template", "p", true, nullptr, nullptr)), "");
  EXPECT_EQ(text(made->tag), "plugin-template");
  EXPECT_EQ(made->classEvents, &zan::CObjectClass::rootClass().events);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Creating CObject 'p' (tag 'core:nothing-registered') // sibling");

  // An entry without a stored body has nothing to replay: made as for the tag.
  sibling->templates.findOrAdd("bodiless")->value = sibling;
  ASSERT_EQ(firstLine(sibling->createChild(made, "bodiless", "b", true, nullptr, nullptr)), "");
  EXPECT_EQ(made->templateObject, nullptr);
  EXPECT_EQ(text(made->tag), "bodiless");
  sibling->templates.removeKey("bodiless");

  // Removing a template object removes its entry.
  CObject::destroyObject(plugin->templates.find("test:meter")->value);
  EXPECT_EQ(plugin->templates.find("test:meter"), nullptr);
  EXPECT_FALSE(view->hasTemplate("test:meter"));
  EXPECT_TRUE(view->hasTemplate("plugin-template"));
}

TEST_F(ObjectChildren, CreateChildAppliesAttributesThenTemplateThenScheme)
{
  declareTemplate(root, "row", "test:widget");
  CAttrList attributes;
  attributes.findOrInsert("from-template")->value.setText("caller");
  attributes.findOrInsert("a")->value.setText("caller");
  CAttrList scheme;
  scheme.findOrInsert("a")->value.setText("scheme");
  scheme.findOrInsert("b")->value.setText("scheme");
  Widget* row = nullptr;
  ASSERT_EQ(firstLine(root->createChild(row, "row", "r", true, &scheme, &attributes)), "");
  ASSERT_NE(row, nullptr);
  // The caller's from-template value is overwritten by the replayed template body ("yes"), and the
  // caller's "a" by the scheme ("scheme"); "b" comes only from the scheme.
  EXPECT_EQ(attr(row, "from-template"), "yes");
  EXPECT_EQ(attr(row, "a"), "scheme");
  EXPECT_EQ(attr(row, "b"), "scheme");
}

TEST_F(ObjectChildren, InitFailureLeavesTheChildAttached)
{
  CObject* plugin = add(root, "plugin");
  declareTemplate(plugin, "row", "test:widget")->failChildren = true;
  Widget* row = nullptr;
  // readChildren fails during replay, after the attributes were read.
  CError* report = plugin->createChild(row, "row", "r", true, nullptr, nullptr);
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = zantest::linesOf(report);
  CError::destroy(report);
  // The cause, its place, then initAttrs on the child and createChild on this object.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Broken body.");
  EXPECT_NE(lines[2].find("// plugin.r"), std::string::npos);
  EXPECT_NE(lines[3].find("// plugin"), std::string::npos);
  EXPECT_EQ(lines[3].find("// plugin.r"), std::string::npos);
  // The child stays attached with the out pointer set, stuck at kAttrsDone because its children
  // failed.
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(plugin->findChild("r"), row);
  EXPECT_EQ(row->initState, CObject::kAttrsDone);
}

TEST_F(ObjectChildren, TypedCreateChildDestroysAChildOfAnotherClass)
{
  declareTemplate(root, "meter", "test:meter");
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  // A non-null value that must come back as nullptr.
  Widget* w = reinterpret_cast<Widget*>(root);
  EXPECT_EQ(firstLine(root->createChild(w, "meter", "m", true, nullptr, nullptr)),
            "Object of invalid class created (child tag 'meter', child name 'm').");
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(root->findChild("m"), nullptr);
  // The Meter made from the template is detached and destroyed, and the live block count returns
  // to its earlier value.
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);

  Listener* l = nullptr;
  // Meter derives from Listener, so the same template satisfies a Listener* request.
  ASSERT_EQ(firstLine(root->createChild(l, "meter", "m", true, nullptr, nullptr)), "");
  EXPECT_EQ(l->answer(), 42);
}

TEST_F(ObjectChildren, TypedLookupsReport)
{
  CObject* plugin = add(root, "plugin");
  CObject* caller = add(plugin, "caller");
  CObject* meterObject = nullptr;
  ASSERT_EQ(firstLine(plugin->addChild(meterObject, "test:meter", "meter", false)), "");

  Widget* w = reinterpret_cast<Widget*>(root);
  // An unset attribute with the required flag false is no error, but the out pointer is still
  // cleared; with true it becomes an error.
  EXPECT_EQ(firstLine(caller->findObjectByAttr(w, "palette", false)), "");
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(firstLine(caller->findObjectByAttr(w, "palette", true)),
            "Object name attribute 'palette' cannot be empty at plugin.caller.");

  set(caller, "list", "^.list");
  w = reinterpret_cast<Widget*>(root);
  // "^" climbs to caller's parent, so "^.list" names plugin.list; a missing target leaves the out
  // pointer untouched.
  EXPECT_EQ(firstLine(caller->findObjectByAttr(w, "list", true)),
            "Name attribute 'list' refers to a non-existent object '^.list' ('plugin.list') at plugin.caller.");
  EXPECT_EQ(w, reinterpret_cast<Widget*>(root)); // untouched

  set(caller, "palette", "^.meter");
  // A target that exists but is not a Widget clears the pointer, unlike a missing target.
  EXPECT_EQ(firstLine(caller->findObjectByAttr(w, "palette", true)),
            "Name attribute 'palette' refers to object '^.meter' ('plugin.meter') of incompatible type at "
            "plugin.caller.");
  EXPECT_EQ(w, nullptr);
  Meter* m = nullptr;
  EXPECT_EQ(firstLine(caller->findObjectByAttr(m, "palette", true)), "");
  EXPECT_EQ(m, meterObject);

  Listener* l = nullptr;
  EXPECT_EQ(firstLine(caller->findObjectChecked(l, "plugin.meter")), "");
  EXPECT_EQ(l->answer(), 42);
  // A leading "." is relative to caller itself; "^" resolves to plugin, which is not a Listener.
  EXPECT_EQ(firstLine(caller->findObjectChecked(l, ".gone")),
            "Unable to find object '.gone' ('plugin.caller.gone') at plugin.caller.");
  EXPECT_EQ(firstLine(caller->findObjectChecked(l, "^")),
            "Incompatible type of object '^' ('plugin') at plugin.caller.");
  EXPECT_EQ(l, nullptr);
}

TEST_F(ObjectChildren, ReleaseChildBridgedDestroysTheSender)
{
  CObject* plugin = add(root, "plugin");
  CObject* child = add(plugin, "child");
  add(child, "grandchild");
  const zan::CEventHandler& entry = plugin->classEvents->find("release-child-bridged")->value;
  // Form 1 with no plain function: the handler is invoked through withParams with a parameter
  // list.
  EXPECT_EQ(entry.form, 1);
  EXPECT_EQ(entry.plain, nullptr);
  CAttrList parameters;
  parameters.findOrInsert("sender")->value.setText("plugin.nobody");
  // A sender naming no existing object is ignored without error; naming the child destroys it
  // along with its grandchild.
  EXPECT_EQ(firstLine(entry.withParams(plugin, parameters)), "");
  EXPECT_EQ(plugin->children.count(), 1);
  parameters.findOrInsert("sender")->value.setText("plugin.child");
  EXPECT_EQ(firstLine(entry.withParams(plugin, parameters)), "");
  EXPECT_EQ(plugin->children.count(), 0);
}

} // namespace
