#pragma once
// The second layer of every view: named view states declared by
// "ui:view-state" children, switched on and off by name; the view's
// attributes follow the active states (opacity, width and height by value
// morphs, colour state and image-set range by a cross-fade of looks, others
// at once). It also keeps the view's command table ("ui:view-command"
// children) and runs the commands of an event.
//
// Animation runs on getTime, stepped by the window renderer's "render"
// event while something moves. Main thread only.

#include "Sources/UI/Views/ViewBasePlacement.h"
#include "Sources/UI/Views/ViewStateData.h"

namespace zan {

class CViewBaseState : public CViewBasePlacement
{
public:
  CViewBaseState();
  ~CViewBaseState() override;

  [[nodiscard]] CError* init() override;
  // Applies the active states for the first time.
  [[nodiscard]] CError* initChilds() override;

  // Seconds on the view's animation clock.
  virtual double getTime();
  [[nodiscard]] virtual CError* onSetState(CAttrList& parameters);
  // One render tick: steps the morphs; when all rest, "state-ready" runs
  // and the morphs' use of the ticks ends.
  [[nodiscard]] virtual CError* onTimer();
  [[nodiscard]] virtual CError* onUnsetState(CAttrList& parameters);

  // The placement layer's names, then "render-tick", "set-state", "timer",
  // "unset-state".
  static void initObjectClass(CObjectClass* record);

  // Render ticks -----------------------------------------------------------------

  // What of the view needs its window renderer's "render" ticks. A listener
  // holds one handler per sender and event, so all uses share one
  // subscription: one of their own each would drop, or end, the others'.
  enum ERenderUse : uint32_t
  {
    kRenderMorphs = 1u << 0,   // the state morphs (onTimer)
    kRenderGradient = 1u << 1, // the animated gradient (CView)
    kRenderOwn = 1u << 2,      // a view class's own animation (its onRenderTick)
  };
  // Turns use on or off; the subscription starts with the first use and
  // ends with the last. Without a root view nothing starts.
  void useRender(uint32_t use, bool on);
  bool usesRender(uint32_t use) const { return (mRenderUses & use) != 0; }
  // "render-tick": one tick for the uses on now. Here the morphs; a class
  // with another use runs its own after its base's.
  [[nodiscard]] virtual CError* onRenderTick();

  // States -------------------------------------------------------------------

  // names: blank-separated; nothing without a state data block.
  [[nodiscard]] CError* setState(const CString& names, bool immediate);
  [[nodiscard]] CError* unsetState(const CString& names, bool immediate);
  // The whole text is one name.
  [[nodiscard]] CError* toggleState(const CString& name, bool immediate);
  // Recomputes the attributes from the base values and the active states
  // and switches to them; immediate: no animation.
  [[nodiscard]] CError* applyStates(bool immediate);
  bool isStateActive(const CString& name) const;
  bool isMorphRunning() const;

  CViewStateData* createStateData();
  CViewStateData* stateData() const { return mStateData; }
  // A state definition (a second one of the same name replaces the first);
  // captures the view's own values of what it names.
  [[nodiscard]] CError* attachViewState(const CString& name, CViewState* state);
  void detachViewState(const CString& name);
  // What one state sets: "duration", "morph-duration" and each name of its
  // "state-attrs" with the state's text for it.
  [[nodiscard]] CError* addViewState(CViewState* state, CAttrList& out);
  [[nodiscard]] CError* startValueMorph(CViewValueMorph& morph, const CString& name, const CString& target,
                                        double duration);
  [[nodiscard]] CError* startLookMorph(const CViewStateLook& look, double duration);
  [[nodiscard]] CError* stepValueMorphs();
  void stepLookMorph();

  // Commands -------------------------------------------------------------------

  // Runs the commands of the event in registration order; parameters (may
  // be null) are those of the event that triggered them.
  [[nodiscard]] CError* runCommand(const CString& event, CAttrList* parameters);
  void addViewCommand(const CString& event, CViewCommand* command);
  void removeViewCommand(const CString& event, CViewCommand* command);

private:
  [[nodiscard]] CError* switchStates(const CString& names, bool on, bool immediate);
  [[nodiscard]] CError* runOneCommand(CViewCommand* command, const CString& event, CAttrList* parameters);
  [[nodiscard]] CError* runCommandEvent(CViewCommand* command, const CString& event, CAttrList* parameters);
  CViewBaseState* findStateTarget(CViewCommand* command);
  [[nodiscard]] CError* buildCommandParameters(CViewCommand* command, CAttrList* parameters, CAttrList& list);
  [[nodiscard]] CError* stepValueMorph(CViewValueMorph& morph);
  // The sine ease of both morph kinds, 1 for an empty span.
  double ease(double start, double end);
  [[nodiscard]] CError* morphStarted(bool stillRunning);

  CViewStateData* mStateData = nullptr;
  CString mRenderSender; // the renderer subscribed to, while mRenderUses
  uint32_t mRenderUses = 0;
};

} // namespace zan
