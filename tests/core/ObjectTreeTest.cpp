#include "tests/core/ObjectTestUtil.h"

using zan::CObject;
using zan::CString;
using zantest::ObjectWorld;
using zantest::text;

namespace {

using ObjectNode = ObjectWorld;

std::string nameOf(CObject* o)
{
  return o ? text(o->getName()) : "(null)";
}

TEST_F(ObjectNode, SiblingNamesTakeTheRequestedOrNextIndex)
{
  CObject* panel = add(root, "panel");
  const char* requested[] = {"knob", "knob", "knob", "knob#5", "knob#1", "x#0", "x", "x#0"};
  const char* named[] = {"knob", "knob#1", "knob#2", "knob#5", "knob#6", "x", "x#1", "x#2"};
  CObject* made[8];
  for (int i = 0; i < 8; ++i) {
    made[i] = add(panel, requested[i]);
    EXPECT_EQ(nameOf(made[i]), named[i]) << requested[i];
    EXPECT_EQ(text(made[i]->getFullName()), std::string("panel.") + named[i]);
  }
  EXPECT_EQ(panel->findChild("knob"), made[0]);
  EXPECT_EQ(panel->findChild("knob#"), made[4]);
  EXPECT_EQ(panel->findChild("knob#5"), made[3]);
  EXPECT_EQ(panel->findChild("knob#3"), nullptr);
  EXPECT_EQ(panel->findChild("knob#abc"), nullptr);
  EXPECT_EQ(panel->findChild("dial"), nullptr);

  CObject::destroyObject(made[0]);
  EXPECT_EQ(panel->findChild("knob"), made[1]);
  EXPECT_EQ(panel->findChild("knob#"), made[4]);
  EXPECT_EQ(panel->children.count(), 7);
  EXPECT_EQ(panel->children[0], made[1]);
}

TEST_F(ObjectNode, FullNamesUnderARootWithoutName)
{
  CObject* plugin = add(root, "plugin");
  CObject* audio = add(plugin, "audio");
  EXPECT_EQ(text(plugin->getFullName()), "plugin");
  EXPECT_EQ(text(audio->getFullName()), "plugin.audio");
  EXPECT_EQ(text(audio->getName()), "audio");
  EXPECT_EQ(text(root->getFullName()), "");
  EXPECT_EQ(text(root->getName()), "");
}

TEST_F(ObjectNode, MakeFullName)
{
  CObject* plugin = add(root, "plugin");
  CObject* a = add(plugin, "a");
  CObject* b = add(a, "b");
  add(shared, "project");
  struct Case
  {
    CObject* from;
    const char* path;
    const char* full;
  };
  const Case cases[] = {
      {b, "", ""},
      {b, ".", "plugin.a.b"},
      {b, "^", "plugin.a"},
      {b, "^^", "plugin"},
      {root, "^", ""},
      {b, "plugin.a.b.", "plugin.a.b"},
      {b, "plugin.a.b", "plugin.a.b"},
      {b, "/", ""},
      {a, "/plugin", "plugin"},
      {b, "plugin.missing", "plugin.missing"},
      {b, "plugin.missing.x", "plugin.missing.x"},
      // Unresolved directly under a root without a full name: no leading ".".
      {b, "missing.x", "missing.x"},
      {b, "missing", "missing"},
      {a, ".b", "plugin.a.b"},
      {a, ".c.d", "plugin.a.c.d"},
      {b, "^.^.a", "plugin.a"},
      {b, "shared::project", "project"},
      {b, "shared::", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(c.from->makeFullName(c.path)), c.full) << c.path;
}

TEST_F(ObjectNode, FindObject)
{
  CObject* plugin = add(root, "plugin");
  CObject* a = add(plugin, "a");
  CObject* b = add(a, "b");
  CObject* b1 = add(a, "b");
  CObject* project = add(shared, "project");
  struct Case
  {
    CObject* from;
    const char* path;
    CObject* found;
  };
  const Case cases[] = {
      {b, "", nullptr},        {b, ".", b},
      {b, "^", a},             {b, "^^", plugin},
      {root, "^", nullptr},    {b, "plugin.a.b.", b},
      {b, "/plugin.a.b#1", b1}, {b, "plugin.a.b#", b1},
      {b, "plugin.a.c", nullptr}, {a, ".b#1", b1},
      {b, "shared::project", project}, {b, "shared::", shared},
      {b, "plugin.a.b^", plugin}, // "^" drops the segment before it   {b, "^.b#1", b1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.from->findObject(c.path), c.found) << c.path;

  CString full;
  b->findFullName("^.b#1", full);
  EXPECT_EQ(text(full), "plugin.a.b#1");
  b->findFullName("nowhere", full);
  EXPECT_EQ(text(full), "");

  zan::CObject::setSharedObject(nullptr);
  EXPECT_EQ(b->findObject("shared::project"), nullptr);
  EXPECT_EQ(text(b->makeFullName("shared::project")), "");
  zan::CObject::setSharedObject(shared);
}

TEST_F(ObjectNode, DescendantTests)
{
  CObject* a = add(root, "a");
  CObject* ab = add(a, "b");
  CObject* abc = add(root, "ab");
  CObject* abcC = add(abc, "c");
  EXPECT_TRUE(ab->isDescendantOf(""));
  EXPECT_TRUE(ab->isDescendantOf("a"));
  EXPECT_FALSE(abcC->isDescendantOf("a"));
  EXPECT_FALSE(a->isDescendantOf("a"));
  EXPECT_TRUE(a->isSelfOrDescendantOf("a"));
  EXPECT_FALSE(abc->isSelfOrDescendantOf("a"));
}

TEST_F(ObjectNode, RootsTreesAndInitStates)
{
  EXPECT_EQ(root->root, root);
  EXPECT_EQ(root->objectId, 0u);
  EXPECT_EQ(shared->objectId, CObject::kNoObjectId);
  const uint32_t instance = root->getInstanceId();
  EXPECT_EQ(zan::CObjectTree::findByInstance(instance), root->tree);

  CObject* child = nullptr;
  ASSERT_EQ(zantest::firstLine(root->addChild(child, "content", "c", false)), "");
  EXPECT_EQ(child->initState, CObject::kCreated);
  EXPECT_EQ(child->objectId, 1u);
  EXPECT_EQ(child->tree, root->tree);
  EXPECT_EQ(child->root, root);
  EXPECT_EQ(text(child->tag), "content");
  EXPECT_EQ(zantest::firstLine(child->init()), "");
  EXPECT_EQ(child->initState, CObject::kInitDone);
  EXPECT_EQ(zantest::firstLine(child->initAttrs()), "");
  EXPECT_EQ(child->initState, CObject::kAttrsDone);
  EXPECT_EQ(zantest::firstLine(child->initChilds()), "");
  EXPECT_EQ(child->initState, CObject::kChildsDone);
  EXPECT_EQ(child->readOnly, 0);

  // Without a shared object an initialised object turns read-only: it
  // ignores settings and refuses children.
  CObject::setSharedObject(nullptr);
  EXPECT_EQ(zantest::firstLine(child->initChilds()), "");
  CObject::setSharedObject(shared);
  EXPECT_EQ(child->readOnly, 1);
  set(child, "a", "1");
  EXPECT_EQ(child->attributes.find("a"), nullptr);
  CObject* refused = nullptr;
  EXPECT_EQ(zantest::firstLine(child->addChild(refused, "content", "x", false)),
            "Error adding child to read-only object.");
  EXPECT_EQ(refused, nullptr);

  // A second tree gets the next instance number; its root id 0.
  CObject* other = CObject::createObject();
  other->initRoot(zan::CObjectTree::create());
  EXPECT_EQ(other->getInstanceId(), instance + 1);
  EXPECT_EQ(other->objectId, 0u);
  CObject::destroyObject(other);
  EXPECT_EQ(zan::CObjectTree::findByInstance(instance + 1), nullptr);
}

// Records the order in which destruction reaches the objects.
struct OrderedObject : CObject
{
  static std::vector<std::string>* order;
  ~OrderedObject() override { order->push_back(text(getName())); }
  static CObject* createObject() { return createInPool<OrderedObject>(); }
};
std::vector<std::string>* OrderedObject::order = nullptr;

TEST_F(ObjectNode, DestroyingASubtreeFreesEverything)
{
  const zan::CCreatorEntry table[] = {{"test:ordered", &OrderedObject::createObject, &CObject::initObjectClass},
                                      {"", nullptr, nullptr}};
  ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  std::vector<std::string> order;
  OrderedObject::order = &order;
  CObject* keep = add(root, "keep");
  const char* label = "a text long enough to need a block of its own";
  set(keep, "mirror", label);
  const uint64_t before = zan::CMemPool::countLiveBlocks();

  CObject* panel = add(root, "panel", "test:ordered");
  for (int i = 0; i < 12; ++i) { // past the inline children
    CObject* row = add(panel, "row", "test:ordered");
    set(row, "label", label);
    set(row, "link", "{*/^ label}");
    add(row, "cell", "test:ordered");
  }
  set(keep, "mirror", "{*/panel.row#3 label}");
  panel->templates.findOrAdd("fake")->value = panel->children[0];
  ASSERT_GT(zan::CMemPool::countLiveBlocks(), before);

  CObject::destroyObject(panel);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before) << "blocks left behind";
  EXPECT_EQ(attr(keep, "mirror"), label);
  EXPECT_EQ(root->children.count(), 1);
  EXPECT_EQ(root->findChild("panel"), nullptr);
  EXPECT_TRUE(keep->attrListened.isEmpty());
  // Children go before their parent, the last child first.
  ASSERT_EQ(order.size(), 25u);
  EXPECT_EQ(order[0], "cell");
  EXPECT_EQ(order[1], "row#11");
  EXPECT_EQ(order.back(), "panel");
  OrderedObject::order = nullptr;
}

} // namespace
