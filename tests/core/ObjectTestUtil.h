#pragma once
// A small object world for the object-model tests: the root class record
// bound as at start-up, a published shared object and an instance root with
// its own tree; console lines are captured.

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zantest {

inline std::string text(const zan::CString& s)
{
  return s.getNarrow().narrow();
}

inline std::vector<std::string> linesOf(const zan::CError* report)
{
  std::vector<std::string> out;
  for (int32_t i = 0; i < report->lines().count(); ++i)
    out.push_back(text(report->lines()[i]));
  return out;
}

// The report's first line, the report destroyed; "" for success.
inline std::string firstLine(zan::CError* report)
{
  if (!report)
    return "";
  const std::string line = text(report->lines()[0]);
  zan::CError::destroy(report);
  return line;
}

struct ConsoleCapture : zan::CConsole
{
  std::vector<std::string> lines;
  ConsoleCapture() { zan::setConsoleSink(this); }
  ~ConsoleCapture() override { zan::setConsoleSink(nullptr); }
  void clear() override {}
  void addText(const char* t) override { lines.emplace_back(t); }
};

class ObjectWorld : public ::testing::Test
{
protected:
  void SetUp() override
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    shared = zan::CObject::createObject();
    shared->initRoot(nullptr);
    zan::CObject::setSharedObject(shared);
    root = zan::CObject::createObject();
    root->initRoot(zan::CObjectTree::create());
  }

  void TearDown() override
  {
    zan::CObject::destroyObject(root);
    zan::CObject::destroyObject(shared);
    zan::CObject::setSharedObject(nullptr);
    zan::CCreatorRegistry::reset();
  }

  // A plain child, initialised like one read from definition data.
  zan::CObject* add(zan::CObject* parent, const char* name, const char* tag = "content")
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, tag, name, false)), "");
    EXPECT_EQ(firstLine(child->init()), "");
    EXPECT_EQ(firstLine(child->initAttrs()), "");
    EXPECT_EQ(firstLine(child->initChilds()), "");
    return child;
  }

  void set(zan::CObject* o, const char* name, const char* value, bool immediate = true)
  {
    EXPECT_EQ(firstLine(o->setAttribute(name, value, immediate)), "");
  }

  std::string attr(zan::CObject* o, const char* name) { return text(o->getAttrString(name)); }

  ConsoleCapture console;
  zan::CObject* shared = nullptr;
  zan::CObject* root = nullptr;
};

} // namespace zantest
