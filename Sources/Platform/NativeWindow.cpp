#include "Sources/Platform/NativeWindow.h"

#include "Sources/Platform/HeadlessWindows.h"

#include <cstring>

namespace zan {

namespace {

CWindowSystem* gSystem = nullptr;

} // namespace

namespace {

CWindowEventParam& addParam(std::vector<CWindowEventParam>& params, const char* name, CWindowEventParam::CKind kind)
{
  params.emplace_back();
  params.back().name = name;
  params.back().kind = kind;
  return params.back();
}

} // namespace

void CWindowEvent::addInt(const char* param, int64_t value)
{
  addParam(params, param, CWindowEventParam::CKind::kInt).intValue = value;
}

void CWindowEvent::addDouble(const char* param, double value)
{
  addParam(params, param, CWindowEventParam::CKind::kDouble).doubleValue = value;
}

void CWindowEvent::addText(const char* param, const std::string& value)
{
  addParam(params, param, CWindowEventParam::CKind::kText).text = value;
}

const CWindowEventParam* CWindowEvent::find(const char* param) const
{
  for (const CWindowEventParam& p : params)
    if (p.name == param)
      return &p;
  return nullptr;
}

CWindowSystem& windowSystem()
{
  if (gSystem != nullptr)
    return *gSystem;
  return headlessWindows();
}

void setWindowSystem(CWindowSystem* system)
{
  gSystem = system;
}

} // namespace zan
