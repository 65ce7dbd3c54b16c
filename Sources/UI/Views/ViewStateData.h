#pragma once
// A view's state data block: its command table, active states, looks and
// morphs. Made on first need (colour state, image-set range, has-view-states,
// a state or a command) and owned by the view. Main thread only; tile
// workers read the looks and the mix while the main thread waits for them.

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"

namespace zan {

class CViewCommand;
class CViewState;

using CViewCommandList = CArray<CViewCommand*, 8>;

// What the cross-fade shows: the active state names (joined by one blank),
// the colour state and the image-set range.
struct CViewStateLook
{
  CString names;
  CString colorState;
  CString imageSetRange;
};

// One animated attribute ("opacity", "width", "height").
struct CViewValueMorph
{
  CString name;
  double current = 0.0;
  bool done = true;
  bool startIsPercent = false;
  bool targetIsPercent = false;
  double startValue = 0.0;
  double targetValue = 0.0;
  double startTime = 0.0;
  double endTime = 0.0;
};

struct CViewStateData : public CZanMemAllocator
{
  CMap<CString, CViewCommandList> commands; // by event name; commands not owned
  CStringSet activeStates;                  // in CString::compare order
  CViewStateLook baseLook;
  // The view's own text of every attribute a state names, and of
  // "duration" and "morph-duration".
  CAttrList baseAttributes;
  bool lookMorphRunning = false;
  bool valueMorphsRunning = false;
  CViewStateLook currentLook; // fully shown when no look morph runs
  double mix = 0.0;           // weight of the target look
  CViewStateLook targetLook;
  CViewStateLook nextLook; // the latest request, waiting behind the target
  double lookMorphDuration = 0.0;
  double lookMorphStart = 0.0;
  double lookMorphEnd = 0.0;
  CViewValueMorph opacityMorph;
  CViewValueMorph widthMorph;
  CViewValueMorph heightMorph;
  CMap<CString, CViewState*> definitions; // not owned
};

} // namespace zan
