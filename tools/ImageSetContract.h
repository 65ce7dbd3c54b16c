#pragma once
// What the readers of the product's image sets ask for: one row per image a
// view reads (a set, a range of it, an index from the range's first slot),
// how the reader places it and its logical size (width + extra width,
// height + extra height) in layer pixels at scale 2.0, two per layout unit.
// zan_imagesetgen draws the rows' pictures at these sizes; the contract test
// loads the generated sets and asks every row through the sets' objects.
// A reader that starts asking for another image adds its row here.

#include <cstdint>

namespace imagesetcontract {

enum class Kind : uint8_t
{
  // One of the nine pieces of a frame (index = the frame's piece number:
  // 0 bottom edge, 1 left edge, 2 right edge, 3 top edge, 4-7 the corners
  // bottom-left, bottom-right, top-left, top-right, 8 the centre), drawn
  // from its top-left corner.
  kFramePiece,
  // Drawn with its centre on the position the view gives.
  kCentred,
  // Drawn from its top-left corner.
  kTopLeft,
  // A slider track's body: centred across a vertical track, running down
  // from the far end's position (or right from it on a horizontal track),
  // clipped by the view to the room between the ends.
  kTrackBodyDown,
  kTrackBodyRight,
  // Tiled by the view from its top-left corner.
  kTile,
};

struct Row
{
  const char* set;
  const char* range;
  int32_t index;
  Kind kind;
  int32_t width;
  int32_t height;
};

// The nine pieces of a frame of corner x corner pixel corners and edge
// pixel edges.
#define ZAN_FRAME_ROWS(set, range, corner, edge)                                                                  \
  {set, range, 0, Kind::kFramePiece, edge, corner}, {set, range, 1, Kind::kFramePiece, corner, edge},            \
      {set, range, 2, Kind::kFramePiece, corner, edge}, {set, range, 3, Kind::kFramePiece, edge, corner},        \
      {set, range, 4, Kind::kFramePiece, corner, corner}, {set, range, 5, Kind::kFramePiece, corner, corner},    \
      {set, range, 6, Kind::kFramePiece, corner, corner}, {set, range, 7, Kind::kFramePiece, corner, corner},    \
      {set, range, 8, Kind::kFramePiece, edge, edge}

// The 61 frames of a knob's turning layer, all of the dial's size.
#define ZAN_DIAL_ROWS_10(range, from)                                                                             \
  {"knob4", range, from + 0, Kind::kTopLeft, 148, 148}, {"knob4", range, from + 1, Kind::kTopLeft, 148, 148},    \
      {"knob4", range, from + 2, Kind::kTopLeft, 148, 148}, {"knob4", range, from + 3, Kind::kTopLeft, 148, 148}, \
      {"knob4", range, from + 4, Kind::kTopLeft, 148, 148}, {"knob4", range, from + 5, Kind::kTopLeft, 148, 148}, \
      {"knob4", range, from + 6, Kind::kTopLeft, 148, 148}, {"knob4", range, from + 7, Kind::kTopLeft, 148, 148}, \
      {"knob4", range, from + 8, Kind::kTopLeft, 148, 148}, {"knob4", range, from + 9, Kind::kTopLeft, 148, 148}
#define ZAN_DIAL_ROWS_61(range)                                                                                   \
  ZAN_DIAL_ROWS_10(range, 0), ZAN_DIAL_ROWS_10(range, 10), ZAN_DIAL_ROWS_10(range, 20),                          \
      ZAN_DIAL_ROWS_10(range, 30), ZAN_DIAL_ROWS_10(range, 40), ZAN_DIAL_ROWS_10(range, 50),                      \
      {"knob4", range, 60, Kind::kTopLeft, 148, 148}

inline constexpr Row kRows[] = {
    // CButton, CSelector and the text markup's images (CCaptionText,
    // CTextWrapper): the idle, "Active" and "Pushed" faces and the small
    // pictures the markup names.
    ZAN_FRAME_ROWS("button", "", 8, 16),
    ZAN_FRAME_ROWS("button", "Active", 8, 16),
    ZAN_FRAME_ROWS("button", "Pushed", 8, 16),
    {"button", "HR", 0, Kind::kTopLeft, 80, 6},
    {"button", "DynListCircle", 0, Kind::kTopLeft, 12, 12},
    {"button", "DynListArrow", 0, Kind::kTopLeft, 12, 16},
    {"button", "Color", 0, Kind::kTopLeft, 24, 24},
    {"button", "ArrowSm", 0, Kind::kTopLeft, 12, 8},
    {"button", "ListArrow", 0, Kind::kTopLeft, 16, 12},
    {"button", "IconCMD", 0, Kind::kTopLeft, 24, 24},
    {"button", "IconLMB", 0, Kind::kTopLeft, 20, 28},
    {"button", "IconLMBD", 0, Kind::kTopLeft, 20, 28},
    {"button", "IconRMB", 0, Kind::kTopLeft, 20, 28},
    // CButtonAB: the face idle and pushed.
    {"buttonab", "", 0, Kind::kTopLeft, 80, 36},
    {"buttonab", "Active", 0, Kind::kTopLeft, 80, 36},
    {"buttonab", "Pushed", 0, Kind::kTopLeft, 80, 36},
    // CButton as a checkbox: off, on, pressed.
    {"checkbox", "", 0, Kind::kTopLeft, 24, 24},
    {"checkbox", "Active", 0, Kind::kTopLeft, 24, 24},
    {"checkbox", "Pushed", 0, Kind::kTopLeft, 24, 24},
    // CColorPicker: the square's two gradients, its marker, the hue strip
    // and the strip's marker.
    {"colorpicker", "GradWhite", 0, Kind::kTopLeft, 512, 512},
    {"colorpicker", "GradBlack", 0, Kind::kTopLeft, 512, 512},
    {"colorpicker", "GradSelector", 0, Kind::kTopLeft, 60, 60},
    {"colorpicker", "Spectrum", 0, Kind::kTopLeft, 64, 512},
    {"colorpicker", "SpectrumSelector", 0, Kind::kTopLeft, 64, 1024},
    // CControlSurfaceVisual (no range; indices as the painting numbers
    // them): markers, overlays and their band-hiding (+300) and end-point
    // (+400) variants, the selection area's border pieces, then the vertical
    // (100-105) and horizontal (200-205) sliders: knob, selected knob, far
    // end, body, near end, knob shadow.
    {"csurface", "", 0, Kind::kCentred, 20, 20},
    {"csurface", "", 300, Kind::kCentred, 20, 20},
    {"csurface", "", 400, Kind::kCentred, 20, 20},
    {"csurface", "", 30, Kind::kCentred, 24, 24},
    {"csurface", "", 10, Kind::kCentred, 36, 36},
    {"csurface", "", 310, Kind::kCentred, 36, 36},
    {"csurface", "", 410, Kind::kCentred, 36, 36},
    {"csurface", "", 20, Kind::kCentred, 40, 40},
    {"csurface", "", 320, Kind::kCentred, 40, 40},
    {"csurface", "", 420, Kind::kCentred, 40, 40},
    {"csurface", "", 40, Kind::kCentred, 40, 40},
    {"csurface", "", 70, Kind::kCentred, 44, 44},
    {"csurface", "", 50, Kind::kTile, 16, 2},
    {"csurface", "", 60, Kind::kTile, 2, 16},
    {"csurface", "", 100, Kind::kCentred, 28, 16},
    {"csurface", "", 101, Kind::kCentred, 28, 16},
    {"csurface", "", 102, Kind::kCentred, 8, 8},
    {"csurface", "", 103, Kind::kTrackBodyDown, 8, 1600},
    {"csurface", "", 104, Kind::kCentred, 8, 8},
    {"csurface", "", 105, Kind::kCentred, 36, 28},
    {"csurface", "", 200, Kind::kCentred, 16, 28},
    {"csurface", "", 201, Kind::kCentred, 16, 28},
    {"csurface", "", 202, Kind::kCentred, 8, 8},
    {"csurface", "", 203, Kind::kTrackBodyRight, 1600, 8},
    {"csurface", "", 204, Kind::kCentred, 8, 8},
    {"csurface", "", 205, Kind::kCentred, 28, 36},
    // CSimpleSlider ("HSlider"): thumb, pushed thumb, pit start, pit
    // middle, pit end, thumb shadow.
    {"csurface", "HSlider", 0, Kind::kCentred, 24, 24},
    {"csurface", "HSlider", 1, Kind::kCentred, 24, 24},
    {"csurface", "HSlider", 2, Kind::kCentred, 8, 8},
    {"csurface", "HSlider", 3, Kind::kCentred, 1600, 8},
    {"csurface", "HSlider", 4, Kind::kCentred, 8, 8},
    {"csurface", "HSlider", 5, Kind::kCentred, 32, 32},
    // CFrame: the edit box the text views open (the "ui:editbox"
    // template).
    ZAN_FRAME_ROWS("editbox", "", 8, 16),
    // CFrame: the face's outer decoration, round the panels.
    ZAN_FRAME_ROWS("framedecor", "", 24, 16),
    // CFrame: the panels, and the grooves round groups inside them.
    ZAN_FRAME_ROWS("framex1", "", 12, 16),
    ZAN_FRAME_ROWS("framex2", "", 8, 16),
    // CFrame: the tab a group's caption stands on.
    ZAN_FRAME_ROWS("groupcaption", "", 12, 16),
    // CFrame: the field the instance's program name stands in
    // (CInstancePresetSelector's name).
    ZAN_FRAME_ROWS("instancename", "", 8, 16),
    // CKnob: the well, the cap's ten turns, the pointer and the LED's 61
    // positions, the arc, the hover halo, the ticks and the zero mark.
    {"knob4", "BG", 0, Kind::kTopLeft, 148, 148},
    ZAN_DIAL_ROWS_10("Base", 0),
    ZAN_DIAL_ROWS_61("Indicator"),
    ZAN_DIAL_ROWS_61("LED"),
    {"knob4", "Color", 0, Kind::kTopLeft, 148, 148},
    {"knob4", "ColorHover", 0, Kind::kTopLeft, 148, 148},
    {"knob4", "Hairlines", 0, Kind::kTopLeft, 148, 148},
    {"knob4", "HairlineZero", 0, Kind::kTopLeft, 148, 148},
    // CPicture of the knob labels' template: their backdrop, centred on
    // the knob by alignment.
    {"knoblabels", "LabelBG", 0, Kind::kTopLeft, 208, 208},
    // CMultiChangeDisplay: the frame of the rows a linked drag shows.
    ZAN_FRAME_ROWS("multichange", "", 12, 16),
    // CFrame: the popup windows' own frames, and the list windows that
    // open from selectors.
    ZAN_FRAME_ROWS("popup2", "", 12, 16),
    ZAN_FRAME_ROWS("popup", "", 8, 16),
    // CRuler areas beside the response graph: the strip the scale stands
    // in.
    ZAN_FRAME_ROWS("ruler", "", 8, 16),
    // CScrollerBar: the thumb's middle, caps and resize handles.
    {"scroller", "VBar", 0, Kind::kTopLeft, 24, 32},
    {"scroller", "VBar", 1, Kind::kTopLeft, 24, 12},
    {"scroller", "VBar", 2, Kind::kTopLeft, 24, 12},
    {"scroller", "VBar", 3, Kind::kTopLeft, 24, 20},
    {"scroller", "VBar", 4, Kind::kTopLeft, 24, 20},
    {"scroller", "HBar", 0, Kind::kTopLeft, 32, 24},
    {"scroller", "HBar", 1, Kind::kTopLeft, 12, 24},
    {"scroller", "HBar", 2, Kind::kTopLeft, 12, 24},
    {"scroller", "HBar", 3, Kind::kTopLeft, 20, 24},
    {"scroller", "HBar", 4, Kind::kTopLeft, 20, 24},
    // CFrame: soft drop shadows, and the hard-edged ones under popups.
    ZAN_FRAME_ROWS("shadow", "", 16, 16),
    ZAN_FRAME_ROWS("shadowhard", "", 12, 16),
    // CKnob: the knob's drop shadow.
    {"shadowknob", "", 0, Kind::kTopLeft, 148, 148},
    // CStatusLineController: the status line's strip.
    ZAN_FRAME_ROWS("statusbar", "", 12, 16),
    // CFrame with a textured background: the face's grain, tiled.
    {"texture", "", 0, Kind::kTile, 128, 128},
    // CPicture: the maker's logotype in the header.
    {"zandmer", "", 0, Kind::kTopLeft, 80, 22},
};

#undef ZAN_FRAME_ROWS
#undef ZAN_DIAL_ROWS_10
#undef ZAN_DIAL_ROWS_61

} // namespace imagesetcontract
