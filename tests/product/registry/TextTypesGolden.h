#pragma once
// Golden records of the text view, the read-outs, the caption and the last-check date: per type, the
// type whose record it extends and its own names with their kinds (A attribute, E0 plain event, E1
// event with parameters; "!" marks a name of the base bound again to a stub of its own), and what a
// new object must hold.

#include "Sources/UI/Controls/Caption.h"
#include "Sources/UI/Text/ReadOutAlt.h"
#include "Sources/UI/Text/TextView.h"
#include "tests/product/registry/ViewTypesGolden.h"
#include "tests/product/registry/TypeRecordGolden.h"

#include <gtest/gtest.h>

namespace zantest {

// No layout before the first init phase, no paragraph edited or asked for.
inline void expectFreshTextView(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* view = dynamic_cast<zan::CTextView*>(made);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->layout(), nullptr);
  EXPECT_EQ(view->editParagraph(), -1);
  EXPECT_FALSE(view->isEditBoxRequested());
}

// The caret shown but placed nowhere, no selection or history, left and top.
inline void expectFreshReadOutAlt(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* view = dynamic_cast<zan::CReadOutAlt*>(made);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isCaretVisible());
  EXPECT_EQ(view->caret(), -1);
  EXPECT_EQ(view->selStart(), -1);
  EXPECT_EQ(view->selEnd(), -1);
  EXPECT_EQ(view->history().Index, -1);
  EXPECT_EQ(view->maxParagraphLength(), -1);
  EXPECT_EQ(view->textAlignment(), -1);
  EXPECT_EQ(view->textAlignmentV(), -1);
  EXPECT_EQ(view->element(), 0); // -1 (none) once init ran
  EXPECT_TRUE(view->editText().isEmpty());
}

// Both colour slots and both alignments -1, no text.
inline void expectFreshCaption(zan::CObject* made)
{
  expectFreshViewPart(made);
  auto* caption = dynamic_cast<zan::CCaption*>(made);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->captionText().textSlot, -1);
  EXPECT_EQ(caption->captionText().shadowSlot, -1);
  EXPECT_EQ(caption->captionText().alignH, -1);
  EXPECT_EQ(caption->captionText().alignV, -1);
  EXPECT_TRUE(caption->captionText().text.isEmpty());
}

inline const TypeRecordGolden kTextTypesGolden[] = {
    {"ui:caption", "ui:view", "font-name=A text-alignment=A text-alignment-v=A text-color=A title=A", &expectFreshCaption},
    {"ui:last-check-date", "ui:textview", "check=E0", &expectFreshTextView},
    {"ui:readout", "ui:textview", "element=A", &expectFreshTextView},
    {"ui:readout-alt", "ui:view",
     "copy=E0 cursor-timer=E0 element=A font-name=A paste=E0 text-alignment=A text-alignment-v=A "
     "text-color=A title=A virtual-keyboard-press=E1",
     &expectFreshReadOutAlt},
    {"ui:textview", "ui:view",
     "auto-click=E1 copy=E0 cursor-timer=E0 editbox-text-changed=E1 editbox-timer=E0 font-name=A "
     "is-paragraph-hoverable=A is-paragraph-selectable=A is-text-wrapped=A line-height-modifier=A "
     "max-text-height=A paragraph-hover-color=A paragraph-select-color=A "
     "paragraph-select-text-color=A paragraph-spacing=A paste=E0 text-alignment=A text-alignment-v=A "
     "text-color=A text-color1=A text-color2=A text-source-update=E0 title=A "
     "virtual-keyboard-press=E1",
     &expectFreshTextView},
};

} // namespace zantest
