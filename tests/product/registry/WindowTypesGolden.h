#pragma once
// Golden records of windows, timers and the URL opener: per type, the type whose record it extends and
// its own names with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks a
// name of the base bound again to a stub of its own), and what a new object must hold.

#include "Sources/UI/Window/WindowCloser.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// The first paint sets the layer up; no native window, no name yet.
inline void expectFreshWindowRenderer(zan::CObject* made)
{
  auto* renderer = dynamic_cast<zan::CWindowRenderer*>(made);
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(renderer->layerSetupPending);
  EXPECT_TRUE(renderer->uniqueName.isEmpty());
}

// -1 equals no interval, so the first "fps" or "interval" registers it.
inline void expectFreshUpdateTimer(zan::CObject* made)
{
  auto* timer = dynamic_cast<zan::CUpdateTimer*>(made);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), -1);
  EXPECT_EQ(timer->order(), 0);
}

inline void expectFreshWindowCloser(zan::CObject* made)
{
  auto* closer = dynamic_cast<zan::CWindowCloser*>(made);
  ASSERT_NE(closer, nullptr);
  // Requests are numbered from 1.
  EXPECT_EQ(closer->beginQueue(zan::CString("performer")), 1u);
  EXPECT_EQ(closer->beginQueue(zan::CString("performer")), 2u);
}

inline void expectFreshWindowSharedData(zan::CObject* made)
{
  auto* data = dynamic_cast<zan::CWindowSharedData*>(made);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->pressedButton, 63); // no button
  EXPECT_EQ(data->popupCounter, 0u);
}

inline const TypeRecordGolden kWindowTypesGolden[] = {
    {"ui:interval-timer", "core:object", "interval=A update-timer=E0", nullptr},
    {"ui:update-timer", "core:object", "fps=A interval=A", &expectFreshUpdateTimer},
    {"ui:update-timer-group", "core:object", "system-timer-tick=E0", nullptr},
    {"ui:url-opener", "core:object", "open-url=E0", nullptr},
    {"ui:window-closer", "core:object", "confirm-close-window=E1 deny-close-window=E1", &expectFreshWindowCloser},
    {"ui:window-opener", "core:object", "update-timer=E0", nullptr},
    {"ui:window-renderer", "core:object",
     "activate-window=E0 auto-click-timer=E0 change-key-focus=E1 close-app=E0 close-window=E0 "
     "constrain-window=E0 content-ready=E0 deactivate-timer=E0 deactivate-window=E0 drop-files=E1 "
     "focus-lost=E0 is-retina-mode=A key-press=E1 key-release=E1 minimize-window=E0 mouse-button=E1 "
     "mouse-exit=E1 mouse-move=E1 mouse-wheel=E1 mouse-xbutton=E1 move-mouse-cursor=E1 paint=E1 "
     "perform-close-window=E0 popup-changed=E1 popup-close=E0 popup-position-timer=E0 render-timer=E0 "
     "reset-auto-click=E0 update-actual-pos-timer=E0 update-pixel-size=E0 update-window-bounds=E1 "
     "update-window-origin=E0 update-window-scale=E1 wrap-around-mouse-cursor=E0 x=A y=A",
     &expectFreshWindowRenderer},
    {"ui:window-shared-data", "core:object", "", &expectFreshWindowSharedData},
};

} // namespace zantest
