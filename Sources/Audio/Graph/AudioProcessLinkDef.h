#pragma once
// The link, link-state and bypass-state definitions of a container:
// "audio:process-link" connects an output port of one sub-process ("*": the
// container's input) to an input port of another ("*": its output);
// "audio:process-bypass-state" is a numbered condition on one or two
// parameters that removes the processes and links naming it while it holds;
// a link-state definition names the parameter that selects a group of links
// (no type string makes one in this product). Read-only after init.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Array.h"

#include <cstdint>

namespace zan {

class CAudioProcessLinkDef : public CObject
{
public:
  static CObject* createObject();
  [[nodiscard]] CError* init() override;

  const CString& sourceName() const { return mSourceName; }
  int32_t sourcePort() const { return mSourcePort; }
  const CString& destinationName() const { return mDestinationName; }
  int32_t destinationPort() const { return mDestinationPort; }
  // -1: in force whatever the link state.
  int32_t stateId() const { return mStateId; }
  const CArray<int32_t>& bypassStateIds() const { return mBypassStateIds; }

private:
  CString mSourceName;
  int32_t mSourcePort = 0;
  CString mDestinationName;
  int32_t mDestinationPort = 0;
  int32_t mStateId = -1;
  CArray<int32_t> mBypassStateIds;
};

class CAudioProcessLinkStateDef : public CObject
{
public:
  static CObject* createObject();
  [[nodiscard]] CError* init() override;
  // A full name, used as written.
  const CString& paramName() const { return *mParam; }

private:
  const CString* mParam = &gEmptyString;
};

// A value range in units of its step: [0;1] is 0 .. 100 in steps of 0.01.
struct CAudioProcessRange
{
  bool defined = false;
  int32_t low = 0;
  bool lowOpen = false;
  bool lowInclusive = false;
  int32_t high = 0;
  bool highOpen = false;
  bool highInclusive = false;
  double step = 0.01;
};

class CAudioProcessBypassStateDef : public CObject
{
public:
  static CObject* createObject();
  [[nodiscard]] CError* init() override;

  // "[" or "(", low;high or low;high;step, "]" or ")"; a bound "*" is open.
  // A step that is not a positive number fails, as the bounds are divided
  // by it. range's defined flag is set only on success.
  static bool parseRange(const CString& text, CAudioProcessRange& range);

  int32_t id() const { return mId; }
  const CString& paramName() const { return *mParam; }
  double value() const { return mValue; }
  const CAudioProcessRange& range() const { return mRange; }
  // Empty: no second test.
  const CString& andParamName() const { return *mAndParam; }
  double andValue() const { return mAndValue; }
  const CAudioProcessRange& andRange() const { return mAndRange; }
  bool isInverted() const { return mInverted; }

private:
  int32_t mId = 0;
  const CString* mParam = &gEmptyString;
  double mValue = 0.0;
  CAudioProcessRange mRange;
  const CString* mAndParam = &gEmptyString;
  double mAndValue = 0.0;
  CAudioProcessRange mAndRange;
  bool mInverted = false;
};

} // namespace zan
