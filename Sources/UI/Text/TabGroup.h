#pragma once
// Tab groups and on-screen keys, shared by the text view and the editable
// read-out. Members of one group (views whose "tab-group" texts are equal
// once every "." and "#" is "--") are listed by full name, in joining order,
// in a value list below the root view; that order is the Tab order.
//
// Main thread only. Nothing here is owned: the list is a child of the root
// view, the views are the caller's.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CAttrList;
class CView;

// The list's path (".tab-group-value-list-…") for a group text; empty for
// an empty text.
CString tabGroupListPath(const CString& group);

// Appends the view's full name to the list at path below its root view,
// creating the list from the view's "value-list-manual-tag" when there is
// none.
[[nodiscard]] CError* joinTabGroup(CView* view, const CString& path);
// Removes the first entry of the view's name; a failure is printed.
void leaveTabGroup(CView* view, const CString& path);
// The next (or previous) visible, enabled member other than owner and
// skip, wrapping around; null when there is none.
CView* nextTabGroupMember(CView* owner, const CString& path, bool backward, CView* skip);
// Runs the window's "change-key-focus" (nothing without a window).
[[nodiscard]] CError* changeWindowKeyFocus(CView* view, const CString& viewName, bool isTab);

// Closes the window's last on-screen keyboard, opens the view's
// ("virtual-keyboard-tag") below it and records it on the window.
// lineHeight: the height of the view's line of text in window pixels; a
// view laid out shorter than that gets the keyboard below the line.
[[nodiscard]] CError* openViewVirtualKeyboard(CView* view, double lineHeight = 0.0);
// Turns an on-screen key ("key", "caps-button") into a "key-press" to the
// view; "CAPS" toggles the caps button instead.
[[nodiscard]] CError* pressVirtualKey(CView* view, CAttrList& parameters);

} // namespace zan
