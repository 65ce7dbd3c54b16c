#pragma once
// Golden records of frames, buttons and the basic views: per type, the type whose record it extends
// and its own names with their kinds (A attribute, E0 plain event, E1 event with parameters; "!" marks
// a name of the base bound again to a stub of its own), and what a new object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kFrameTypesGolden[] = {
    {"ui:button-ab", "ui:button-base", "copy-button-ready=E0", nullptr},
    {"ui:button-base", "ui:frame-base",
     "image-set-index=A is-active=A is-item-list-empty=A is-temp-pushed=A item-list-updated=E0 "
     "popup-toggle-check-press=E1 popup-toggle-check-release=E0 selected-item=A shared-attr-toggle=E0 "
     "title=A ui-style-shadow-hidden=A",
     nullptr},
    {"ui:color-fill", "ui:view", "", nullptr},
    {"ui:frame-base", "ui:view", "caption-changed=E0", nullptr},
    {"ui:gradient-base", "ui:view", "", nullptr},
    {"ui:mouse-move-notifier", "ui:view", "", nullptr},
    {"ui:picture", "ui:view", "", nullptr},
    {"ui:ruler-area", "ui:view", "", nullptr},
    {"ui:shadow", "ui:frame-base", "", nullptr},
    {"ui:spotlight-base", "ui:view", "", nullptr},
    {"ui:status-line-controller", "ui:frame-base", "", nullptr},
    {"ui:win-error-message", "ui:frame-base", "copy-to-clipboard=E0", nullptr},
    {"ui:window-drag", "ui:frame-base", "", nullptr},
};

} // namespace zantest
