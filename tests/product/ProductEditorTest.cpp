// The product's editor, headless: its definition ("UserInterface.xml") built
// through the editor view's buildUserInterface for an initialised effect on
// the headless window system, painted through the main loop as a host's
// run loop would drive it, and given pointer records as the X server would.
// The fixtures are in ProductEditorFixture.h.

#include "tests/product/ProductEditorFixture.h"

#include "Sources/Core/Runtime/BuildInfo.h"
#include "tests/core/HangAlarm.h"
#include "tests/core/NonFileNodes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace producteditortest;

namespace {

const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new zantest::StartupEnvironment);

const char* const kPanels[] = {"reverb", "character", "damping", "eq", "output"};

// The whole main window as the product's renderer paints it on its first
// frame, with the default palette and the product's fonts, at UI scales 1
// and 2. Any change to the window's data changes these pictures: rerun with
// --update-goldens and look at both before committing them. It runs first:
// later cases leave colours changed for the rest of the program.
TEST_F(ProductEditor, MainWindowFirstFrameMatchesItsGoldens)
{
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE(s);
    if (root) {
      zan::CObject::destroyObject(root);
      root = nullptr;
    }
    build(s);
    settle();
    const int32_t w = surface->fbWidth();
    const int32_t h = surface->fbHeight();
    EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "main_window_scale1" : "main_window_scale2",
                                             surface->framebuffer().data(), w, h, w * 4));
  }
}

// The face fills the window under everything else; five framed panels
// with their captions in their grooves' gaps; the status line in the
// footer's row right of its selectors, reaching the window's right margin,
// with its label, which the window names for its hints.
TEST_F(ProductEditor, FaceFramesPanelsAndStatusLine)
{
  build();
  zan::CView* main = find<zan::CView>("");
  ASSERT_NE(main, nullptr);
  zan::CFrame* face = find<zan::CFrame>("face");
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->hasBorders());
  // The first view of the window, so every other view draws over it.
  EXPECT_EQ(main->children[1], face);
  const zan::CLayoutRect& window = main->area()->totalRect();
  EXPECT_DOUBLE_EQ(face->area()->totalRect().width, window.width);
  EXPECT_DOUBLE_EQ(face->area()->totalRect().height, window.height);
  EXPECT_DOUBLE_EQ(face->getContentOpacity(), 1.0);
  zan::CCaption* name = find<zan::CCaption>("header.product-name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(text(name->getAttrString("title")), "Brindlehall Plus");

  double right = 0.0;
  for (const char* panel : kPanels) {
    SCOPED_TRACE(panel);
    const std::string base = std::string("panels.") + panel;
    zan::CFrame* frame = find<zan::CFrame>(base);
    zan::CFrame* groove = find<zan::CFrame>(base + ".groove");
    zan::CCaption* caption = find<zan::CCaption>(base + ".caption");
    ASSERT_TRUE(frame && groove && caption);
    EXPECT_TRUE(frame->hasBorders() && frame->hasCenter() && frame->arePiecesValid());
    EXPECT_FALSE(frame->getAttrString("hint").isEmpty());
    EXPECT_FALSE(caption->getAttrString("title").isEmpty());
    // Panels side by side, left to right, inside the window.
    const zan::CLayoutRect& r = frame->area()->totalRect();
    EXPECT_GT(r.x, right);
    EXPECT_LE(r.x + r.width, window.width);
    right = r.x + r.width;
    // The groove's top edge leaves the caption's width and a gap each side.
    const zan::CIntRect left = groove->clipSlot(groove->cellClipSlot(3)).base;
    const zan::CIntRect rightHalf = groove->clipSlot(groove->cellClipSlot(zan::CFrame::kTopRightHalf)).base;
    const zan::CLayoutRect& c = caption->area()->totalRect();
    EXPECT_GT(c.width, 0.0);
    EXPECT_EQ(left.x + left.width + 5, int32_t(c.x));
    EXPECT_EQ(int32_t(c.x + c.width) + 5, rightHalf.x);
  }

  auto* status = find<zan::CStatusLineController>("window-status.frame");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(text(status->getAttrString("placement")), "bottom");
  const zan::CLayoutRect& s = status->area()->totalRect();
  const zan::CLayoutRect& footer = find<zan::CView>("footer")->area()->totalRect();
  EXPECT_GE(s.x, footer.x + footer.width);
  EXPECT_DOUBLE_EQ(s.x + s.width, window.width - 6);
  EXPECT_GE(s.y, footer.y);
  EXPECT_LE(s.y + s.height, footer.y + footer.height);
  EXPECT_GT(s.height, 14.0);
  EXPECT_TRUE(find<zan::CView>("window-status")->area()->isEffectivelyVisible());
  EXPECT_EQ(root->findObject(zan::CString("ui.main-window.") + main->getAttrString("window-status-path")),
            find<zan::CTextView>("window-status.frame.label"));
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("Range not found"), std::string::npos) << line;
}

// The two notifier templates as "Controls, part 3" and "part 4" use them.
TEST_F(ProductEditor, NotifierTemplates)
{
  build();
  zan::CView* holder = find<zan::CView>("header.product-name");
  ASSERT_NE(holder, nullptr);
  zan::CMouseMoveNotifier* button = nullptr;
  ASSERT_EQ(firstLine(holder->createChild(button, zan::CString("ui:caption-button-notifier"), zan::CString("n1"),
                                          true, nullptr, nullptr)),
            "");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentReceiver(), nullptr);
  for (int32_t e = 0; e < zan::CMouseMoveNotifier::kEventCount; ++e) {
    const auto event = zan::CMouseMoveNotifier::Event(e);
    EXPECT_EQ(text(button->mappedName(event)), zan::CMouseMoveNotifier::eventName(event));
  }
  EXPECT_EQ(text(button->getAttrString("target-view")), "^^button");
  EXPECT_FALSE(button->isClickThrough());

  zan::CMouseMoveNotifier* readout = nullptr;
  ASSERT_EQ(firstLine(holder->createChild(readout, zan::CString("ui:readout-notifier"), zan::CString("n2"), true,
                                          nullptr, nullptr)),
            "");
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->parentReceiver(), holder);
  EXPECT_TRUE(readout->isClickThrough());
  EXPECT_EQ(text(readout->getAttrString("target-view")), "^^");
  for (int32_t e = 0; e < zan::CMouseMoveNotifier::kEventCount; ++e) {
    const auto event = zan::CMouseMoveNotifier::Event(e);
    const char* expected = event == zan::CMouseMoveNotifier::kEnter ? "readout-enter"
                           : event == zan::CMouseMoveNotifier::kExit ? "readout-exit"
                                                                      : "";
    EXPECT_EQ(text(readout->mappedName(event)), expected);
  }
  // Both lie exactly over their parent.
  ASSERT_EQ(firstLine(find<zan::CView>("")->updateLayout()), "");
  EXPECT_DOUBLE_EQ(readout->area()->totalRect().width, holder->area()->totalRect().width);
}

// The controller's template: vertical, sensitivity 1, written at once, the
// editor's client and update timer.
TEST_F(ProductEditor, ParamControllerTemplate)
{
  build();
  zan::CView* holder = find<zan::CView>("header.product-name");
  ASSERT_NE(holder, nullptr);
  zan::CUIParamController* ctl = nullptr;
  ASSERT_EQ(firstLine(holder->createChild(ctl, zan::CString("ui:ui-param-controller"), zan::CString("ctl"), true,
                                          nullptr, nullptr)),
            "");
  ASSERT_NE(ctl, nullptr);
  EXPECT_DOUBLE_EQ(ctl->sensitivity(), 1.0);
  EXPECT_TRUE(ctl->getAttrBool("is-vertical"));
  EXPECT_FALSE(ctl->getAttrBool("use-first-element-reset"));
  EXPECT_EQ(text(ctl->getAttrString("interface-client")), "ui.interface-client");
  EXPECT_EQ(text(ctl->getAttrString("timer-tag")), "ui:update-timer");
  EXPECT_EQ(ctl->updateTimer(), nullptr);
  EXPECT_EQ(ctl->uiParam(), nullptr);
}

// A text view's edit box from the product's template: it opens over the
// paragraph with its text, and the text typed into its
// read-out returns to the paragraph when Enter ends the editing.
TEST_F(ProductEditor, EditBoxTemplateReturnsTheTypedText)
{
  build();
  zan::CTextView* view = namesWithEditBox();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(dynamic_cast<zan::CFrame*>(view->findObject(".temp-editbox")), nullptr);
  auto* readout = dynamic_cast<zan::CTextView*>(view->findObject(".temp-editbox.readout"));
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(text(readout->layout()->paragraphAt(0).Text), "Hall");
  ASSERT_EQ(typeIntoEditBox(readout, "Room"), "");
  settle();
  EXPECT_EQ(text(view->layout()->paragraphAt(0).RawText), "Room");
  EXPECT_TRUE(view->editBoxPath().isEmpty());
}

// The hint of the view under the pointer (or of its nearest ancestor with
// one) shows in the status line; where no view has one the line is empty.
// The pointer coming in flips the line's edge, but its overlay is as tall
// as the line, so it stays in the footer's row.
TEST_F(ProductEditor, HintsShowInTheStatusLineWhichMovesAway)
{
  build();
  zan::CFrame* reverb = find<zan::CFrame>("panels.reverb");
  ASSERT_NE(reverb, nullptr);
  const zan::CLayoutRect& r = reverb->area()->totalRect();
  moveTo(r.x + 8, r.y + 40); // in the groove, left of the knobs
  EXPECT_EQ(statusText(), text(reverb->getAttrString("hint")));
  // The caption has no hint of its own: its panel's shows.
  zan::CCaption* caption = find<zan::CCaption>("panels.eq.caption");
  const zan::CLayoutRect& c = caption->area()->totalRect();
  moveTo(c.x + c.width / 2, c.y + c.height / 2);
  EXPECT_EQ(statusText(), text(find<zan::CFrame>("panels.eq")->getAttrString("hint")));
  // The header between the name and the first selector: no hint.
  const zan::CLayoutRect& name = find<zan::CView>("header.product-name")->area()->totalRect();
  const zan::CLayoutRect& first = find<zan::CView>("header.ramp-type")->area()->totalRect();
  ASSERT_GT(first.x, name.x + name.width + 4);
  moveTo((name.x + name.width + first.x) / 2, 8);
  EXPECT_EQ(statusText(), "");

  auto* status = find<zan::CStatusLineController>("window-status.frame");
  const zan::CLayoutRect& s = status->area()->totalRect();
  const double lineY = s.y;
  moveTo(s.x + 30, s.y + s.height / 2);
  EXPECT_EQ(text(status->getAttrString("placement")), "top");
  settle();
  EXPECT_DOUBLE_EQ(status->area()->totalRect().y, lineY);
  moveTo(300, 100);
  moveTo(s.x + 30, s.y + s.height / 2);
  EXPECT_EQ(text(status->getAttrString("placement")), "bottom");
  EXPECT_DOUBLE_EQ(status->area()->totalRect().y, lineY);
}

// The status line's flip is laid out the moment the pointer comes, before
// any paint: a click that follows at once reaches the footer's control, and
// moving on over the footer leaves the line where it is.
TEST_F(ProductButtons, AClickRightAfterThePointerCameIntoTheFooterReachesItsControl)
{
  build();
  settle();
  auto* status = find<zan::CStatusLineController>("window-status.frame");
  auto* selector = find<zan::CInstancePresetSelector>("footer.instance-preset-selector");
  zan::CView* next = find<zan::CView>("footer.instance-preset-selector.next");
  ASSERT_TRUE(status && selector && next);
  const int32_t current = selector->currentProgram();
  ASSERT_GE(current, 0);
  const double lineY = status->area()->totalRect().y;
  const zan::CLayoutRect& r = next->area()->totalRect();
  click(surface, r.x + r.width / 2, r.y + r.height / 2);
  EXPECT_NE(selector->currentProgram(), current) << "the click reached the button";

  const zan::CLayoutRect& footer = find<zan::CView>("footer")->area()->totalRect();
  for (int step = 1; step <= 8; ++step) {
    moveTo(footer.x + footer.width * step / 9.0, footer.y + footer.height / 2);
    EXPECT_DOUBLE_EQ(status->area()->totalRect().y, lineY) << step;
  }
}

// A partial repaint after a change leaves the same pixels as a repaint of
// the whole window: the status line's edge flip and new hints leave
// nothing behind where they were.
TEST_F(ProductEditor, PartialRepaintsLeaveNoStalePixels)
{
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE(s);
    if (root) {
      zan::CObject::destroyObject(root);
      root = nullptr;
      zan::headlessWindows().reset();
    }
    build(s);
    auto* status = find<zan::CStatusLineController>("window-status.frame");
    const zan::CLayoutRect& line = status->area()->totalRect();
    const std::vector<uint8_t> before = surface->framebuffer();
    // Pixel scale 1: points are window pixels.
    moveTo(100, 60); // a hint
    const zan::CLayoutRect& undo = find<zan::CView>("footer.history.button-undo")->area()->totalRect();
    moveTo(line.x + 30, line.y + line.height / 2);              // into the line: its edge flips
    moveTo(undo.x + undo.width / 2, undo.y + undo.height / 2); // another hint
    ASSERT_TRUE(pumpUntilPresented());
    settle();
    const std::vector<uint8_t> partial = surface->framebuffer();
    EXPECT_NE(partial, before);
    zan::CView* main = find<zan::CView>("");
    main->invalidate();
    main->invalidateSubtree();
    ASSERT_TRUE(pumpUntilPresented());
    settle();
    const std::vector<uint8_t> whole = surface->framebuffer();
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); i += 4)
      differing += std::equal(&whole[i], &whole[i] + 3, &partial[i]) ? 0 : 1;
    EXPECT_EQ(differing, 0u) << "of " << whole.size() / 4 << " pixels";
  }
}

// Every image set the shared data names loads through its object, made at
// scale 2: the frames their nine images in the main range with image 5's
// first layer carrying the flat fill's shade; the pictures (the A/B face,
// the checkbox) their images, with the looks the button's states name; the
// button the images the text markup names; the slider's pieces centred.
TEST_F(ProductEditor, ImageSetsLoadThroughTheirObjects)
{
  zan::CObject* sets = zan::CObject::getSharedObject()->findChild(zan::CString("is"));
  ASSERT_NE(sets, nullptr);
  std::vector<std::string> names;
  for (zan::CObject* child : sets->children) {
    names.push_back(text(child->getName()));
    auto* object = dynamic_cast<zan::CImageSetObject*>(child);
    ASSERT_NE(object, nullptr);
    zan::CImageSet* set = object->getImageSet();
    ASSERT_NE(set, nullptr) << names.back();
    if (names.back() == "csurface") {
      // The slider's six pieces, each drawn at its centre.
      const int32_t first = set->findRange(zan::CString("HSlider"));
      ASSERT_GE(first, 0);
      for (int32_t n = first; n < first + 6; ++n) {
        zan::CImage* image = set->getImage(n);
        ASSERT_NE(image, nullptr) << n;
        const zan::CImageLayer& layer = image->layers[0];
        EXPECT_EQ(layer.offsetX, -(layer.width / 2)) << n;
        EXPECT_EQ(layer.offsetY, -(layer.height / 2)) << n;
      }
      continue;
    }
    for (int32_t n = 0; n < set->getImageCount(); ++n) {
      zan::CImage* image = set->getImage(n);
      ASSERT_NE(image, nullptr) << names.back() << " " << n;
      const zan::CImageLayer& layer = image->layers[0];
      EXPECT_EQ(layer.scale, 2.0);
      // The colour editor's pictures carry their own colours.
      EXPECT_EQ(layer.bytesPerPixel, names.back() == "colorpicker" ? 4 : 2);
      EXPECT_EQ(layer.encoded, 0);
    }
    // The frames' nine pieces in slot 0, the flat fill light.
    const std::string& name = names.back();
    if (name == "framex1" || name == "framex2" || name == "popup" || name == "shadow" || name == "button") {
      EXPECT_EQ(set->findRange(zan::CString("")), 0);
      EXPECT_GE(set->getImageCount(), 9) << name;
      for (int32_t n = 0; n <= 8 && name != "button"; ++n)
        EXPECT_EQ(set->getImage(n)->layers[0].colorSlot, 0);
      EXPECT_GE(set->getImage(5)->layers[0].shade, 200) << name;
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"button",     "buttonab",     "checkbox",     "colorpicker", "csurface",
                                             "editbox",    "framedecor",   "framex1",      "framex2",     "groupcaption",
                                             "instancename", "knob4",      "knoblabels",   "multichange", "popup2",
                                             "popup",      "ruler",        "scroller",     "shadow",      "shadowhard",
                                             "shadowknob", "statusbar",    "texture",      "zandmer"}));
  // The dial's ranges: the background first, one frame per layer but the
  // turning ones.
  zan::CImageSet* knob = static_cast<zan::CImageSetObject*>(sets->findChild(zan::CString("knob4")))->getImageSet();
  for (const char* range : {"BG", "Base", "Indicator", "LED", "Color", "ColorHover", "Hairlines", "HairlineZero"})
    EXPECT_NE(knob->getRanges().find(zan::CString(range)), nullptr) << range;
  EXPECT_EQ(knob->findRange(zan::CString("BG")), 0);
  const auto* base = knob->getRanges().find(zan::CString("Base"));
  EXPECT_EQ(base->value.lastSlot - base->value.firstSlot, 9u);
  zan::CImageSet* button = dynamic_cast<zan::CImageSetObject*>(sets->findChild(zan::CString("button")))->getImageSet();
  EXPECT_EQ(button->findRange(zan::CString("Active")), 9);
  EXPECT_EQ(button->findRange(zan::CString("Pushed")), 18);
  for (const char* image : {"HR", "DynListCircle", "DynListArrow", "Color", "ArrowSm", "ListArrow", "IconCMD", "IconLMB",
                            "IconLMBD", "IconRMB"})
    EXPECT_NE(zan::CImageSetObject::findImage(zan::CString("is.button"), zan::CString(image), false), nullptr) << image;
  zan::CImageSet* checkbox =
      dynamic_cast<zan::CImageSetObject*>(sets->findChild(zan::CString("checkbox")))->getImageSet();
  EXPECT_EQ(checkbox->findRange(zan::CString("Active")), 1);
  EXPECT_NE(checkbox->getImage(2), nullptr);
}

// UI parameters and logic objects -----------------------------------------------------

// Records the index of every "group-change" it hears.
struct GroupChangeLog : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<GroupChangeLog>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindWithParams("seen-group-change", [](zan::CObject* o, zan::CAttrList& p) -> zan::CError* {
      auto* index = p.find("index");
      static_cast<GroupChangeLog*>(o)->seen.push_back(index ? index->value.getInt() : -1);
      return nullptr;
    });
  }
  std::vector<int32_t> seen;
};

// The selector of the shown group, bound to the product's group parameter:
// active once the client delivered the description, and its group set
// through the parameter comes back as one announcement.
TEST_F(ProductEditor, GroupSelectorFollowsTheGroupParameter)
{
  static const zan::CCreatorEntry table[] = {
      {"test:group-change-log", &GroupChangeLog::createObject, &GroupChangeLog::initObjectClass},
      {"", nullptr, nullptr}};
  if (!zan::CCreatorRegistry::find("test:group-change-log")) {
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  }
  build();
  settle();
  auto* selector = dynamic_cast<zan::CParamGroupSelector*>(root->findObject(zan::CString("ui.groupsel")));
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->active, 1);
  EXPECT_EQ(selector->getGroupIndex(), 0);
  zan::CObject* made = nullptr;
  ASSERT_EQ(firstLine(root->findObject(zan::CString("ui"))->addChild(made, "test:group-change-log", "group-log", false)),
            "");
  ASSERT_EQ(firstLine(made->init()), "");
  auto* log = static_cast<GroupChangeLog*>(made);
  log->listenObject("ui.groupsel", "group-change", "seen-group-change");
  EXPECT_EQ(firstLine(selector->setGroupIndex(2)), "");
  settle();
  EXPECT_EQ(log->seen, std::vector<int32_t>{2});
  EXPECT_EQ(selector->getGroupIndex(), 2);
}

// The axis ranges read the full display range of their parameters once the
// client delivered the descriptions; the colour controller and the bridges
// the state switches read find their parameters.
TEST_F(ProductEditor, RangesControllerAndSwitchBridges)
{
  build();
  settle();
  auto* freq = dynamic_cast<zan::CMinMax*>(root->findObject(zan::CString("ui.min-max-freq")));
  ASSERT_NE(freq, nullptr);
  EXPECT_NEAR(freq->getMin(), 20.0, 1e-9);
  EXPECT_NEAR(freq->getMax(), 21000.0, 1e-6);
  EXPECT_FALSE(freq->isLog());
  EXPECT_EQ(freq->getScalePower(), 1.0);
  auto* time = dynamic_cast<zan::CMinMax*>(root->findObject(zan::CString("ui.min-max-gain")));
  ASSERT_NE(time, nullptr);
  EXPECT_NEAR(time->getMin(), 1.0, 1e-9);
  EXPECT_NEAR(time->getMax(), 250.0, 1e-9);

  auto* controller = dynamic_cast<zan::CParamGroupController*>(root->findObject(zan::CString("ui.uicolor-controller")));
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->getBridgeCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const zan::CTarget<zan::CParamBridge*>& reference = controller->getBridgeReference(i);
    auto* bridge = dynamic_cast<zan::CParamBridge*>(reference.owner->findObject(reference.defaultPath));
    ASSERT_NE(bridge, nullptr) << i;
    EXPECT_NE(bridge->getInfo(), nullptr) << i;
  }
  for (const char* name : {"ui.host-offline-bridge", "ui.host-latency-change-bridge", "ui.drymute-bridge"}) {
    auto* bridge = dynamic_cast<zan::CParamBridge*>(root->findObject(zan::CString(name)));
    ASSERT_NE(bridge, nullptr) << name;
    EXPECT_NE(bridge->getInfo(), nullptr) << name;
  }
}

// The version history of the shared data, newest first, 8 versions with a
// rule between them and 32 notes.
TEST_F(ProductEditor, VersionHistory)
{
  zan::CDynListWhatsNew history;
  zan::CStringArray titles;
  history.getListItems(0, titles);
  ASSERT_EQ(titles.count(), 47);
  EXPECT_EQ(text(titles[0]), "[B]Version 1.7, 09-apr-2026[/B]");
  EXPECT_EQ(text(titles[46 - 4]), "[B]Version 1.0, 21-nov-2022[/B]");
}

// The editor in its own colours: the palette bound to the plug-in's palette
// parameter, whose stored default reached it and computed every colour (the
// embedded cache already held them), with no colour missing; the style at the
// product's defaults; a style colour edit reaches the parameter and redraws.
TEST_F(ProductEditor, PaletteAndStyle)
{
  build();
  settle();
  auto* palette = dynamic_cast<zan::CDynamicPalette*>(root->findObject("ui.palette"));
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(palette->active);
  auto* param = dynamic_cast<zan::CUIParam*>(palette->findObject(".ui-param-palette"));
  ASSERT_NE(param, nullptr);
  auto value = [&] {
    const zan::CByteBuffer* data = param->getValueData(0, 0);
    return data ? std::vector<uint8_t>(data->data(), data->data() + data->size()) : std::vector<uint8_t>{};
  };
  auto written = [&] {
    zan::CByteBuffer blob;
    palette->writeBlob(blob);
    return std::vector<uint8_t>(blob.data(), blob.data() + blob.size());
  };
  EXPECT_GT(value().size(), 4u);
  EXPECT_EQ(value(), written());
  for (const char* name : {"Border", "Panel", "PanelText", "FlatPanels"}) {
    zan::CDynamicColor* color = palette->findColor(name);
    ASSERT_NE(color, nullptr) << name;
    EXPECT_TRUE(color->isReady()) << name;
    EXPECT_EQ(palette->getColor(name, 0.0)->getChangeCount(), 0u) << name; // from the cache
  }
  const zan::CPixel panel = palette->getColor("Panel", 0.0)->getShade(255);
  EXPECT_EQ((std::vector<int>{panel.r, panel.g, panel.b}), (std::vector<int>{0xf6, 0xed, 0xce}));
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("Color not found"), std::string::npos) << line;

  zan::CObject* style = root->findObject("ui.style");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(text(style->getAttrString("frame-spread")), "1");
  EXPECT_EQ(text(style->getAttrString("panel-color")), "Panel");
  EXPECT_EQ(style->getAttrDouble("is-shadow-hidden"), 1.0);
  EXPECT_EQ(style->getAttrDouble("overlay-gradient-opacity"), 0.0);

  const std::vector<uint8_t> before = value();
  ASSERT_EQ(firstLine(palette->findColor("LargerPanelBorder")->setAttrDouble("brightness", 60, true)), "");
  EXPECT_EQ(text(style->getAttrString("frame-spread")), "0.25");
  EXPECT_NE(value(), before);
  EXPECT_EQ(value(), written());
  EXPECT_TRUE(pumpUntilPresented());
}

// The shading over the panels, their grooves and the status line follows
// the style's gradient opacity (none while the panels are flat, the
// product's default); the spotlight over each panel finds its palette
// colour and shows only while the user's spotlight setting is on. With flat
// panels off, the rows near a panel's top darken and those near its bottom
// lighten.
TEST_F(ProductEditor, GradientsFollowTheStyleAndSpotlightsFindTheirColour)
{
  build();
  settle();
  std::vector<std::string> gradients = {"window-status.frame.gradient"};
  for (const char* panel : kPanels) {
    gradients.push_back(std::string("panels.") + panel + ".gradient");
    gradients.push_back(std::string("panels.") + panel + ".groove.gradient");
  }
  auto opacities = [&] {
    std::vector<double> all;
    for (const std::string& path : gradients) {
      auto* gradient = find<zan::CGradientBase>(path);
      EXPECT_NE(gradient, nullptr) << path;
      all.push_back(gradient ? gradient->effectiveDrawOpacity() : -1.0);
    }
    return all;
  };
  auto lightsShown = [&] {
    std::vector<bool> shown;
    for (const char* panel : kPanels) {
      auto* light = find<zan::CSpotlightBase>(std::string("panels.") + panel + ".overlay-global-light");
      EXPECT_NE(light, nullptr) << panel;
      shown.push_back(light && light->area()->isVisible());
    }
    return shown;
  };
  const std::vector<bool> allShown(std::size(kPanels), true);
  const std::vector<bool> noneShown(std::size(kPanels), false);
  EXPECT_EQ(opacities(), std::vector<double>(gradients.size(), 0.0));
  EXPECT_EQ(lightsShown(), noneShown);

  zan::CObject* style = root->findObject("ui.style");
  ASSERT_NE(style, nullptr);
  auto* palette = dynamic_cast<zan::CDynamicPalette*>(root->findObject("ui.palette"));
  ASSERT_NE(palette, nullptr);
  zan::CView* main = find<zan::CView>("");
  auto repaint = [&] {
    main->invalidate();
    main->invalidateSubtree();
    ASSERT_TRUE(pumpUntilPresented());
    settle();
  };

  ASSERT_EQ(firstLine(style->setAttribute(zan::CString("ui-spotlight"), zan::CString("true"), true)), "");
  EXPECT_EQ(opacities(), std::vector<double>(gradients.size(), 0.0));
  EXPECT_EQ(lightsShown(), allShown);
  repaint();
  for (const char* panel : kPanels) {
    SCOPED_TRACE(panel);
    auto* light = find<zan::CSpotlightBase>(std::string("panels.") + panel + ".overlay-global-light");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->isClickThrough());
    EXPECT_DOUBLE_EQ(light->radius(), 320.0);
    EXPECT_GT(light->lastLevel(), 0.0); // the colour was found
  }

  // The pixel scale is 1: a row near the top and one near the bottom of
  // the reverb panel, clear of its groove and borders.
  const zan::CLayoutRect r = find<zan::CView>("panels.reverb")->area()->totalRect();
  auto pixel = [&](int32_t y) {
    const size_t at = (size_t(y) * size_t(surface->fbWidth()) + size_t(r.x + 2)) * 4;
    return std::vector<int>(surface->framebuffer().begin() + long(at), surface->framebuffer().begin() + long(at) + 3);
  };
  const int32_t top = int32_t(r.y) + 2;
  const int32_t bottom = int32_t(r.y + r.height) - 3;
  const std::vector<int> flatTop = pixel(top);
  const std::vector<int> flatBottom = pixel(bottom);

  ASSERT_EQ(firstLine(palette->findColor("FlatPanels")->setAttrDouble("brightness", -5, true)), "");
  EXPECT_EQ(style->getAttrDouble("overlay-gradient-opacity"), 0.66);
  EXPECT_EQ(opacities(), std::vector<double>(gradients.size(), 0.66));
  repaint();
  const std::vector<int> shadedTop = pixel(top);
  const std::vector<int> shadedBottom = pixel(bottom);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    if (flatTop[c] > 0) {
      EXPECT_LT(shadedTop[c], flatTop[c]);
    }
    if (flatBottom[c] < 255) {
      EXPECT_GT(shadedBottom[c], flatBottom[c]);
    }
  }

  ASSERT_EQ(firstLine(style->setAttribute(zan::CString("ui-spotlight"), zan::CString("false"), true)), "");
  EXPECT_EQ(opacities(), std::vector<double>(gradients.size(), 1.0));
  EXPECT_EQ(lightsShown(), noneShown);
  // Only the timing lines: no colour, z-index target or binding missing.
  for (const std::string& line : console.lines) {
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    EXPECT_EQ(line.find("gradient"), std::string::npos) << line;
    EXPECT_EQ(line.find("overlay-global-light"), std::string::npos) << line;
  }
}

// Knobs ----------------------------------------------------------------------------------

// Every knob is bound to an active parameter and shows its value; a host
// parameter's value is the knob's.
TEST_F(ProductKnobs, EveryKnobShowsItsParameter)
{
  build();
  settle();
  for (const auto& k : kKnobs) {
    zan::CKnob* knob = find<zan::CKnob>(k.first);
    ASSERT_NE(knob, nullptr) << k.first;
    ASSERT_NE(knob->uiParam(), nullptr) << k.first;
    EXPECT_TRUE(knob->uiParam()->isActive()) << k.first;
    EXPECT_FALSE(knob->isDisabled()) << k.first;
    EXPECT_GE(knob->value(), 0.0) << k.first;
    EXPECT_LE(knob->value(), 1.0) << k.first;
    EXPECT_EQ(knob->style(), zan::CKnob::kStyleLayered) << k.first;
    if (*k.second) {
      EXPECT_NEAR(knob->value(), effect->getParamNormalized(hostId(k.second)), 1e-9) << k.first;
    }
  }
  // The gains with a zero inside their range carry a zero tick; the
  // symmetric EQ does not.
  zan::CKnob* reverbGain = find<zan::CKnob>(kKnobs[15].first);
  EXPECT_NE(reverbGain->zeroTickX() + reverbGain->zeroTickY(), 0);
  zan::CKnob* eq = find<zan::CKnob>(kKnobs[12].first);
  EXPECT_EQ(eq->zeroTickX(), 0);
  EXPECT_EQ(eq->zeroTickY(), 0);
}

// At scales 1, 1.5 and 2 the labels of every hovered knob are drawn whole:
// neither their backdrop nor a caption is cut by the knob's cell (only the
// window may cut them).
TEST_F(ProductKnobs, HoveredLabelsAreDrawnWhole)
{
  for (const double s : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(s);
    rebuild(s);
    settle();
    const zan::CLayoutRect window = renderer->rootView()->area()->clipRect();
    for (const auto& k : kKnobs) {
      SCOPED_TRACE(k.first);
      zan::CKnob* knob = find<zan::CKnob>(k.first);
      ASSERT_NE(knob, nullptr);
      const zan::CLayoutRect& r = knob->area()->totalRect();
      pointer(surface, zan::CX11RecordType::kMotion, r.x + knob->centerPxX(), r.y + knob->centerPxY(), 0);
      settle();
      zan::CKnobLabels* labels = knob->knobLabels();
      ASSERT_NE(labels, nullptr);
      ASSERT_EQ(labels->labels().count(), 7);
      auto whole = [&](zan::CView* v) {
        const zan::CLayoutRect& total = v->area()->totalRect();
        const zan::CLayoutRect& clip = v->area()->clipRect();
        const bool inWindow = total.x >= window.x && total.y >= window.y &&
                              total.x + total.width <= window.x + window.width &&
                              total.y + total.height <= window.y + window.height;
        // Cut by the window alone.
        return !inWindow || (std::fabs(clip.x - total.x) < 0.01 && std::fabs(clip.y - total.y) < 0.01 &&
                             std::fabs(clip.width - total.width) < 0.01 && std::fabs(clip.height - total.height) < 0.01);
      };
      EXPECT_TRUE(whole(labels));
      for (zan::CCaption* caption : labels->labels()) {
        ASSERT_NE(caption, nullptr);
        EXPECT_TRUE(whole(caption)) << text(caption->getAttrString("title"));
      }
    }
    pointer(surface, zan::CX11RecordType::kMotion, 1, 1, 0);
    settle();
  }
}

// Between the image sets' own scales the disabled Undo and Redo (every
// layer in the half-opaque "Disabled" colour) are their 100 % look
// enlarged: no column or row of a button departs from it, as one does where
// the tiles of an edge or the face overlap (translucent pixels blended
// twice: dashed seams) or leave a gap. Within 3 levels a column or row on
// average; the seams made 7.
TEST_F(ProductEditor, DisabledButtonsAtFractionalScalesAreTheirUnitLookEnlarged)
{
  const char* const buttons[] = {"footer.history.button-undo", "footer.history.button-redo"};
  struct Frame
  {
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    std::vector<zan::CLayoutRect> rects;
  };
  auto frameAt = [&](double s, Frame& f) {
    rebuild(s);
    settle();
    for (const char* b : buttons) {
      auto* v = find<zan::CView>(b);
      ASSERT_NE(v, nullptr) << b;
      f.rects.push_back(v->area()->totalRect());
    }
    for (const char* b : buttons)
      EXPECT_TRUE(find<zan::CView>(b)->isDisabled()) << b;
    f.width = surface->fbWidth();
    f.height = surface->fbHeight();
    f.pixels.assign(surface->framebuffer().begin(), surface->framebuffer().end());
  };
  Frame unit;
  ASSERT_NO_FATAL_FAILURE(frameAt(1.0, unit));
  auto unitAt = [&](double x, double y, int c) {
    x = std::min(std::max(x - 0.5, 0.0), double(unit.width - 1));
    y = std::min(std::max(y - 0.5, 0.0), double(unit.height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, unit.width - 1), y1 = std::min(y0 + 1, unit.height - 1);
    const double fx = x - x0, fy = y - y0;
    auto p = [&](int px, int py) { return double(unit.pixels[(size_t(py) * size_t(unit.width) + size_t(px)) * 4 + size_t(c)]); };
    return (p(x0, y0) * (1 - fx) + p(x1, y0) * fx) * (1 - fy) + (p(x0, y1) * (1 - fx) + p(x1, y1) * fx) * fy;
  };
  for (const double s : {1.1, 1.25}) {
    Frame scaled;
    ASSERT_NO_FATAL_FAILURE(frameAt(s, scaled));
    for (size_t b = 0; b < std::size(buttons); ++b) {
      SCOPED_TRACE(std::string(buttons[b]) + " at " + std::to_string(s));
      // The button less its outermost pixel, whose edge the scale moves.
      const zan::CLayoutRect& r = scaled.rects[b];
      const int x0 = int(std::ceil(r.x)) + 1, x1 = int(std::floor(r.x + r.width)) - 1;
      const int y0 = int(std::ceil(r.y)) + 1, y1 = int(std::floor(r.y + r.height)) - 1;
      ASSERT_GT(x1, x0);
      ASSERT_GT(y1, y0);
      std::vector<double> columns(size_t(x1 - x0), 0.0), rows(size_t(y1 - y0), 0.0);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          // A piece's edge may land a pixel off the enlargement's: the
          // nearest of the neighbouring places counts.
          double d = 1e9;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              double here = 0;
              for (int c = 0; c < 3; ++c)
                here += std::fabs(double(scaled.pixels[(size_t(y) * size_t(scaled.width) + size_t(x)) * 4 + size_t(c)]) -
                                  unitAt((x + dx + 0.5) / s, (y + dy + 0.5) / s, c));
              d = std::min(d, here);
            }
          columns[size_t(x - x0)] += d / 3 / (y1 - y0);
          rows[size_t(y - y0)] += d / 3 / (x1 - x0);
        }
      EXPECT_LE(*std::max_element(columns.begin(), columns.end()), 3.0) << "a column departs: a seam";
      EXPECT_LE(*std::max_element(rows.begin(), rows.end()), 3.0) << "a row departs: a seam";
    }
  }
}

// A host change moves the knob; an edit of the knob reaches the host in one
// undo entry.
TEST_F(ProductKnobs, HostAndKnobFollowEachOther)
{
  build();
  settle();
  const Steinberg::Vst::ParamID time = hostId("Time");
  zan::CKnob* knob = find<zan::CKnob>("panels.reverb.groove.time.knob-base");
  ASSERT_NE(knob, nullptr);
  ASSERT_EQ(effect->setParamNormalized(time, 0.25), Steinberg::kResultOk);
  settle();
  EXPECT_NEAR(knob->value(), 0.25, 1e-9);

  const int32_t before = undoEntries();
  zan::CAttrList parameters;
  parameters.findOrInsert("delta")->value.setDouble(-500.0); // adds 500 ms
  ASSERT_EQ(firstLine(knob->runEvent("adjust-value", parameters)), "");
  settle();
  EXPECT_GT(effect->getParamNormalized(time), 0.25);
  EXPECT_NEAR(knob->value(), effect->getParamNormalized(time), 1e-9);
  EXPECT_EQ(undoEntries(), before + 1);
}

// Every knob's read-out shows its parameter's text; a drag over the Time
// knob (press, motion up, release, as the window system sends them) edits
// the host parameter in one undo entry, and the read-out follows.
TEST_F(ProductKnobs, DragOnAKnobEditsTheHostParameterOnce)
{
  build();
  settle();
  for (const auto& k : kKnobs) {
    auto* readout = find<zan::CReadOut>(std::string(k.first) + ".readout");
    ASSERT_NE(readout, nullptr) << k.first;
    EXPECT_FALSE(readout->valueText().isEmpty()) << k.first;
    EXPECT_NE(readout->controller(), nullptr) << k.first;
  }
  const Steinberg::Vst::ParamID time = hostId("Time");
  zan::CKnob* knob = nullptr;
  zan::CReadOut* readout = nullptr;
  ASSERT_NO_FATAL_FAILURE(timeKnobAt(0.25, knob, readout));
  const std::string textBefore = text(readout->valueText());
  const int32_t before = undoEntries();

  const zan::CLayoutRect& r = knob->area()->totalRect();
  const double x = r.x + knob->centerPxX(), y = r.y + knob->centerPxY();
  pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
  settle();
  // The labels have faded in over the knob; the press still reaches it.
  ASSERT_NE(knob->knobLabels(), nullptr);
  EXPECT_EQ(knob->knobLabels()->effectiveOpacity(), 1.0);
  pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
  settle();
  EXPECT_EQ(knob->dragMode(), zan::CKnob::kLinearDrag);
  for (int i = 1; i <= 4; ++i) {
    pointer(surface, zan::CX11RecordType::kMotion, x, y - 10.0 * i, kButton1Held);
    settle();
  }
  pointer(surface, zan::CX11RecordType::kButtonRelease, x, y - 40.0, kButton1Held);
  settle();

  EXPECT_EQ(knob->dragMode(), zan::CKnob::kNoDrag);
  EXPECT_GT(effect->getParamNormalized(time), 0.25);
  EXPECT_NEAR(knob->value(), effect->getParamNormalized(time), 1e-9);
  EXPECT_EQ(undoEntries(), before + 1);
  EXPECT_NE(text(readout->valueText()), textBefore);
}

// A double click on the Time knob's read-out opens the edit box over it;
// a value typed there and ended with Enter is one edit of the host
// parameter, in one undo entry, and the read-out shows it.
TEST_F(ProductKnobs, ValueTypedIntoAReadOutEditsTheHostParameter)
{
  build();
  settle();
  const Steinberg::Vst::ParamID time = hostId("Time");
  zan::CKnob* knob = nullptr;
  zan::CReadOut* readout = nullptr;
  ASSERT_NO_FATAL_FAILURE(timeKnobAt(0.25, knob, readout));
  const std::string textBefore = text(readout->valueText());
  const int32_t before = undoEntries();

  doubleClick(readout);
  auto* box = dynamic_cast<zan::CTextView*>(readout->findObject(zan::CString(".temp-editbox.readout")));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text(box->layout()->paragraphAt(0).Text), textBefore);
  EXPECT_EQ(effect->getParamNormalized(time), 0.25); // the clicks moved nothing
  EXPECT_EQ(undoEntries(), before);

  // The box selects its text on focus: typing replaces it. The number is
  // taken without the unit the read-out shows.
  ASSERT_EQ(typeIntoEditBox(box, "1500"), "");
  settle();
  EXPECT_EQ(readout->findObject(zan::CString(".temp-editbox")), nullptr);
  EXPECT_NE(effect->getParamNormalized(time), 0.25);
  EXPECT_NEAR(knob->value(), effect->getParamNormalized(time), 1e-9);
  EXPECT_EQ(undoEntries(), before + 1);
  EXPECT_EQ(text(readout->valueText()), "1500 ms");
  // The host's text stays without it: the host shows its unit label.
  Steinberg::Vst::String128 hostText{};
  ASSERT_EQ(effect->getParamStringByValue(time, effect->getParamNormalized(time), hostText), Steinberg::kResultOk);
  std::string host;
  for (const Steinberg::char16* c = hostText; *c; ++c)
    host.push_back(char(*c));
  EXPECT_EQ(host, "1500");
}

// Dry mute disables the dry gain knob and only it; the notices hide while
// their parameters are 0.
TEST_F(ProductKnobs, SwitchesDisableTheDryKnobAndHideTheNotices)
{
  build();
  settle();
  zan::CView* dry = find<zan::CView>("panels.output.groove.knob#1");
  zan::CView* wet = find<zan::CView>("panels.output.groove.knob");
  ASSERT_TRUE(dry && wet);
  EXPECT_FALSE(dry->isDisabled());
  const Steinberg::Vst::ParamID mute = hostId("DryMute");
  ASSERT_EQ(effect->setParamNormalized(mute, 1.0), Steinberg::kResultOk);
  settle();
  EXPECT_TRUE(dry->isDisabled());
  EXPECT_FALSE(wet->isDisabled());
  ASSERT_EQ(effect->setParamNormalized(mute, 0.0), Steinberg::kResultOk);
  settle();
  EXPECT_FALSE(dry->isDisabled());

  for (const char* notice : {"notice-offline", "notice-latency"}) {
    zan::CView* view = find<zan::CView>(notice);
    ASSERT_NE(view, nullptr) << notice;
    EXPECT_FALSE(view->area()->isVisible()) << notice;
  }
  // The offline notice shows while the host renders offline (written here
  // through the switch's own parameter of the bridge).
  auto* param = dynamic_cast<zan::CUIParam*>(
      find<zan::CObject>("notice-offline-switch")->findChild(zan::CString("ui-param-dynamic")));
  ASSERT_NE(param, nullptr);
  zan::CParamValue on;
  on[0] = 1.0;
  param->setNormValue(0, 0, on);
  settle();
  EXPECT_TRUE(find<zan::CView>("notice-offline")->area()->isVisible());
  EXPECT_FALSE(find<zan::CView>("notice-latency")->area()->isVisible());
}

// The header's buttons and selectors ---------------------------------------------------

TEST_F(ProductButtons, CheckboxesAndSelectorsFollowTheirParameters)
{
  build();
  auto* bypass = find<zan::CButton>("header.bypass.button");
  auto* drymute = find<zan::CButton>("header.drymute.button");
  ASSERT_NE(bypass, nullptr);
  ASSERT_NE(drymute, nullptr);
  EXPECT_NE(bypass->getRegisteredParam(bypass->activityId()), nullptr);
  EXPECT_FALSE(bypass->isActive());
  setValue("bypass-bridge", 1.0);
  EXPECT_TRUE(bypass->isActive());
  EXPECT_TRUE(bypass->isStateActive("active"));
  setValue("drymute-bridge", 1.0);
  EXPECT_TRUE(drymute->isActive());

  EXPECT_EQ(itemTitle("ramp-type"), "Log Up");
  setValue("ramp-type-bridge", 1.0);
  EXPECT_EQ(itemTitle("ramp-type"), "Log Down");
  EXPECT_FALSE(itemTitle("impression").empty());
  EXPECT_NE(itemTitle("impression"), "?");

  auto* ab = find<zan::CButtonAB>("header.ab-pair.ab");
  ASSERT_NE(ab, nullptr);
  EXPECT_TRUE(ab->isA());
  EXPECT_TRUE(ab->area()->totalRect().width > 0);
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

TEST_F(ProductButtons, CaptionClickTogglesBypassLikeTheCheckbox)
{
  build();
  auto* bypass = find<zan::CButton>("header.bypass.button");
  ASSERT_NE(bypass, nullptr);
  clickView(find<zan::CView>("header.bypass.caption"));
  EXPECT_EQ(value("bypass-bridge"), 1.0);
  EXPECT_TRUE(bypass->isActive());
  clickView(bypass);
  EXPECT_EQ(value("bypass-bridge"), 0.0);
  EXPECT_FALSE(bypass->isActive());
}

TEST_F(ProductButtons, ImpressionPopupWritesTheSpatialTypeAndCloses)
{
  build();
  auto* selector = find<zan::CControlArray>("header.impression.param-value-selector");
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->objectCount(), 1);
  auto* button = dynamic_cast<zan::CButton*>(selector->object(0)->findChild(zan::CString("button")));
  ASSERT_NE(button, nullptr);
  clickView(button);
  // The popup: a window of its own below the button, listing the values.
  zan::CView* popup = nullptr;
  for (zan::CObject* child : button->children)
    if (text(child->getName()).rfind("popup-", 0) == 0)
      popup = dynamic_cast<zan::CView*>(child);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(button->isActive()); // active while its popup is open
  auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
  ASSERT_NE(list, nullptr);
  auto* popupRenderer = dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer")));
  ASSERT_NE(popupRenderer, nullptr);
  auto* popupSurface = dynamic_cast<zan::CHeadlessSurface*>(popupRenderer->nativeSurface());
  ASSERT_NE(popupSurface, nullptr);
  // A popup (a menu), named after the product.
  EXPECT_EQ(popupSurface->kind(), zan::CNativeWindowKind::kPopup);
  EXPECT_EQ(popupSurface->title(), zan::kProductName);
  EXPECT_GE(popupSurface->frame().y, surface->frame().y + button->area()->totalRect().y +
                                         button->area()->totalRect().height - 1);
  // Six values: the fifth ("Very Far") from the middle of its line.
  const zan::CLayoutRect& l = list->area()->totalRect();
  ASSERT_EQ(list->layout()->paragraphCount(), 6);
  const zan::TextParagraph& veryFar = list->layout()->paragraphAt(4);
  click(popupSurface, l.x + l.width / 2, l.y + veryFar.StartY + veryFar.Height / 2);
  EXPECT_EQ(value("spatial-type-bridge"), 4.0);
  bool stillOpen = false;
  for (zan::CObject* child : button->children)
    stillOpen = stillOpen || text(child->getName()).rfind("popup-", 0) == 0;
  EXPECT_FALSE(stillOpen);
  EXPECT_FALSE(button->isActive());
}

// Secondary windows ----------------------------------------------------------------------------

TEST_F(ProductWindows, ErrorReportOpensTheErrorWindowWhichCopiesItsMessage)
{
  build();
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  zan::CClipboard::setText(zan::CString("before"));
  ASSERT_TRUE(main->showErrorWindow(ZAN_ERROR_NEW(zan::CString(), "Preset file could not be read."),
                                    zan::CString("Preset file load"), true));
  settle();
  auto* window = dynamic_cast<zan::CWinErrorMessage*>(newestPopup(main));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isDragEnabled());
  EXPECT_EQ(text(window->getAttrString("title-message")), "Preset file could not be read.");
  EXPECT_EQ(text(window->findChild(zan::CString("title"))->getAttrString("title")), "Preset file load");
  zan::CHeadlessSurface* on = surfaceOf(window);
  ASSERT_NE(on, nullptr);
  auto* copy = dynamic_cast<zan::CView*>(window->findObject(zan::CString(".buttons.copy")));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->area()->totalRect().width > 20);
  clickIn(on, copy);
  zan::CString copied;
  zan::CClipboard::getText(copied);
  EXPECT_EQ(text(copied), "Preset file could not be read.");
  // "OK" closes it.
  clickIn(on, dynamic_cast<zan::CView*>(window->findObject(zan::CString(".buttons.ok"))));
  settle();
  EXPECT_EQ(newestPopup(main), nullptr);
}

TEST_F(ProductWindows, MessageConfirmationAndVersionHistoryOpenAsDraggableWindows)
{
  build();
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  struct Row
  {
    const char* tag;
    const char* child; // a view the window must hold
  };
  for (const Row& row : {Row{"ui:win-message", "message"}, Row{"ui:win-confirmation", "buttons.confirm"},
                         Row{"ui:win-whatsnew", "list"}}) {
    zan::CAttrList p;
    p.findOrInsert("popup-tag")->value.setText(zan::CString(row.tag));
    p.findOrInsert("title")->value.setText(zan::CString("Title"));
    p.findOrInsert("title-message")->value.setText(zan::CString("A message."));
    ASSERT_EQ(firstLine(main->runEvent("popup-toggle", p)), "") << row.tag;
    settle();
    auto* window = dynamic_cast<zan::CWinDrag*>(newestPopup(main));
    ASSERT_NE(window, nullptr) << row.tag;
    EXPECT_TRUE(window->isDragEnabled()) << row.tag;
    EXPECT_NE(window->findObject(zan::CString(".") + row.child), nullptr) << row.tag;
    zan::CHeadlessSurface* on = surfaceOf(window);
    ASSERT_NE(on, nullptr) << row.tag;
    EXPECT_GT(on->frame().width, 100) << row.tag;
    EXPECT_GT(on->frame().height, 40) << row.tag;
    ASSERT_EQ(firstLine(window->runEvent("close-window")), "") << row.tag;
    settle();
  }
  // The history lists every version.
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

TEST_F(ProductWindows, ConfirmationRunsItsEventOnTheTargetAndCloses)
{
  build();
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  // The event confirmed: closing a message window opened before.
  zan::CAttrList m;
  m.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-message"));
  ASSERT_EQ(firstLine(main->runEvent("popup-toggle", m)), "");
  settle();
  zan::CView* message = newestPopup(main);
  ASSERT_NE(message, nullptr);
  zan::CView* header = find<zan::CView>("header");
  ASSERT_NE(header, nullptr);
  for (bool confirm : {false, true}) {
    zan::CAttrList p;
    p.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-confirmation"));
    p.findOrInsert("title")->value.setText(zan::CString("Close the message?"));
    p.findOrInsert("title-message")->value.setText(zan::CString("Are you sure?"));
    p.findOrInsert("confirm-title")->value.setText(zan::CString("Close it"));
    p.findOrInsert("confirm-event")->value.setText(zan::CString("close-window"));
    p.findOrInsert("confirm-target")->value.setText(message->getFullName());
    ASSERT_EQ(firstLine(header->runEvent("popup-toggle", p)), "");
    settle();
    zan::CView* window = newestPopup(header);
    ASSERT_NE(window, nullptr);
    auto* button = dynamic_cast<zan::CView*>(window->findObject(zan::CString(confirm ? ".buttons.confirm" : ".buttons.cancel")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(text(button->getAttrString("title")), confirm ? "Close it" : "Cancel");
    clickIn(surfaceOf(window), button);
    settle();
    EXPECT_EQ(newestPopup(header), nullptr) << confirm;
    EXPECT_EQ(newestPopup(main) != nullptr, !confirm) << confirm;
  }
}

TEST_F(ProductSettings, SettingsButtonOpensTheSettingsWindow)
{
  build();
  zan::CView* window = openSettings();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(text(window->getAttrString("window-tag")), "ui:win-settings");
  EXPECT_NE(dynamic_cast<zan::CWinDrag*>(window), nullptr);
  ASSERT_NE(settingsSurface, nullptr);
  EXPECT_GT(settingsSurface->frame().height, 200);
  auto* fps = dynamic_cast<zan::CSelectorFPS*>(in(window, "rows.fps.selector"));
  ASSERT_NE(fps, nullptr);
  ASSERT_EQ(fps->buttonCount(), 6);
  EXPECT_EQ(text(fps->button(2)->getAttrString("title")), "40");
  EXPECT_EQ(fps->activeButton(), 2); // the default frame rate
  EXPECT_GT(fps->button(5)->area()->totalRect().width, 10);
  auto* scale = dynamic_cast<zan::CSelectorScale*>(in(window, "rows.ui-scale.selector"));
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(text(in(window, "rows.ui-scale.selector.button")->getAttrString("title")), "100%");
  EXPECT_EQ(text(in(window, "rows.last-check.last-check-date")->getAttrString("title")), "");
  for (const char* row : {"drag-precision", "mouse-wheel-precision", "shift-key-precision"})
    EXPECT_NE(in(window, (std::string("rows.") + row + ".slider").c_str()), nullptr) << row;
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
  // A second click on the button closes it.
  clickView(find<zan::CView>("header.settings"));
  settle();
  EXPECT_EQ(newestPopup(find<zan::CView>("header.settings")), nullptr);
}

TEST_F(ProductSettings, FrameRateTakesEffectAtOnce)
{
  build();
  zan::CView* window = openSettings();
  ASSERT_NE(window, nullptr);
  auto* fps = dynamic_cast<zan::CSelectorFPS*>(in(window, "rows.fps.selector"));
  ASSERT_NE(fps, nullptr);
  clickIn(settingsSurface, fps->button(4));
  auto* data = root->findObject(zan::CString("ui.global-data.frames-per-second"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(text(data->getAttrString("frames-per-second")), "60");
  EXPECT_EQ(fps->activeButton(), 4);
  auto* timer = dynamic_cast<zan::CUpdateTimer*>(renderer->findChild(zan::CString("render-timer")));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 17); // 1000 / 60
}

TEST_F(ProductSettings, CheckboxTogglesItsGlobalSwitch)
{
  build();
  zan::CView* window = openSettings();
  ASSERT_NE(window, nullptr);
  auto* settings = dynamic_cast<zan::CGlobalSettings*>(root->findObject(zan::CString("ui.global-settings")));
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->radialKnobMode);
  zan::CView* box = in(window, "rows.radial-knob-mode.button");
  clickIn(settingsSurface, box);
  EXPECT_TRUE(settings->radialKnobMode);
  EXPECT_TRUE(box->getAttrBool("is-active"));
  clickIn(settingsSurface, in(window, "rows.radial-knob-mode.caption")); // the caption acts as the box
  EXPECT_FALSE(settings->radialKnobMode);
  for (const char* row : {"show-knob-labels", "is-mouse-wheel-on-lists", "show-virtual-keyboard", "tablet-mode"})
    EXPECT_NE(in(window, (std::string("rows.") + row + ".button").c_str()), nullptr) << row;
}

TEST_F(ProductSettings, ScaleChoiceIsStoredForTheNextEditor)
{
  build();
  zan::CView* window = openSettings();
  ASSERT_NE(window, nullptr);
  zan::CView* button = in(window, "rows.ui-scale.selector.button");
  ASSERT_NE(button, nullptr);
  clickIn(settingsSurface, button);
  zan::CView* popup = newestPopup(button);
  ASSERT_NE(popup, nullptr);
  auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->layout()->paragraphCount(), 7);
  const zan::CLayoutRect& l = list->area()->totalRect();
  const zan::TextParagraph& p150 = list->layout()->paragraphAt(5);
  click(surfaceOf(popup), l.x + l.width / 2, l.y + p150.StartY + p150.Height / 2);
  EXPECT_EQ(local("ui-scale"), "1.5000");
  EXPECT_EQ(text(button->getAttrString("title")), "150%");
  // The window under the host keeps its size; the next editor opens larger.
  EXPECT_EQ(surface->frame().width, 858);
  zan::CObject::destroyObject(root);
  root = nullptr;
  Steinberg::IPlugView* view = effect->createView("editor");
  ASSERT_NE(view, nullptr);
  Steinberg::ViewRect rect;
  ASSERT_EQ(view->getSize(&rect), Steinberg::kResultOk);
  EXPECT_EQ(rect.right - rect.left, 1287); // 858 x 168 at 150 %
  EXPECT_EQ(rect.bottom - rect.top, 252);
  view->release();
}

// The interface-size popup lists the percentages alone ("80%", not
// "80%;0.8"); each pick stores its scale and titles the button, and the
// popup opened next marks it. Every entry is picked once, 100 % last.
TEST_F(ProductSettings, ScalePopupListsPercentagesAndMarksTheChosenOne)
{
  build();
  zan::CView* window = openSettings();
  ASSERT_NE(window, nullptr);
  zan::CView* button = in(window, "rows.ui-scale.selector.button");
  ASSERT_NE(button, nullptr);
  const std::vector<std::string> titles = {"80%", "90%", "100%", "110%", "125%", "150%", "175%"};
  const char* const stored[] = {"0.8000", "0.9000", "1.0000", "1.1000", "1.2500", "1.5000", "1.7500"};
  auto openList = [&]() -> zan::CTextView* {
    clickIn(settingsSurface, button);
    zan::CView* popup = newestPopup(button);
    return popup ? dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list"))) : nullptr;
  };
  int32_t current = int32_t(std::find(titles.begin(), titles.end(), text(button->getAttrString("title"))) -
                            titles.begin());
  ASSERT_LT(current, 7);
  for (int32_t pick : {0, 1, 3, 4, 5, 6, 2}) {
    SCOPED_TRACE(titles[size_t(pick)]);
    zan::CTextView* list = openList();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown;
    for (int32_t k = 0; k < list->layout()->paragraphCount(); ++k)
      shown.push_back(text(list->layout()->paragraphAt(k).Text));
    EXPECT_EQ(shown, titles);
    EXPECT_EQ(list->layout()->SelectedParagraph, current);
    const zan::CLayoutRect& l = list->area()->totalRect();
    const zan::TextParagraph& p = list->layout()->paragraphAt(pick);
    click(surfaceOf(dynamic_cast<zan::CView*>(list->rootViewObject())), l.x + l.width / 2,
          l.y + p.StartY + p.Height / 2);
    EXPECT_EQ(local("ui-scale"), stored[pick]);
    EXPECT_EQ(text(button->getAttrString("title")), titles[size_t(pick)]);
    EXPECT_EQ(button->getAttrInt("selected-item"), pick);
    current = pick;
  }
  zan::CTextView* list = openList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->layout()->SelectedParagraph, 2);
}

// With the on-screen keyboard switched on, a focused edit box opens the
// product's keyboard, a window of its own that does not drag; its keys type
// into the box and "OK" ends the editing.
TEST_F(ProductWindows, OnScreenKeyboardTypesIntoTheFocusedEditBox)
{
  build();
  auto* flag = dynamic_cast<zan::CSharedAttribute*>(root->findObject(zan::CString("ui.global-data.show-virtual-keyboard")));
  ASSERT_NE(flag, nullptr);
  ASSERT_EQ(firstLine(flag->setValue(zan::CString("1"))), "");
  // The setting is the process's: the later cases run with it off.
  struct SwitchOff
  {
    zan::CSharedAttribute* flag;
    ~SwitchOff() { zan::CError::printAndDestroy(flag->setValue(zan::CString("0"))); }
  } switchOff{flag};
  settle();
  zan::CTextView* view = namesWithEditBox();
  ASSERT_NE(view, nullptr);
  auto* readout = dynamic_cast<zan::CTextView*>(view->findObject(".temp-editbox.readout"));
  ASSERT_NE(readout, nullptr);
  ASSERT_NE(readout->sharedData(), nullptr);
  // The box takes the window's key focus as it opens.
  settle();
  EXPECT_TRUE(readout->hasKeyFocus());
  auto* keyboard = dynamic_cast<zan::CWinDrag*>(newestPopup(readout));
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(text(keyboard->getAttrString("window-tag")), "ui:virtual-keyboard");
  EXPECT_FALSE(keyboard->isDragEnabled());
  auto* inner = dynamic_cast<zan::CWinDrag*>(keyboard->findChild(zan::CString("main")));
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->isDragEnabled());
  zan::CHeadlessSurface* on = surfaceOf(keyboard);
  ASSERT_NE(on, nullptr);
  console.lines.clear();
  for (const char* key : {"main.row1.key-r", "main.row1.key-o", "main.row1.key-o", "main.row3.key-m"})
    clickIn(on, dynamic_cast<zan::CView*>(keyboard->findObject(zan::CString(".") + key)));
  // The caps key turns the next letters capital.
  clickIn(on, dynamic_cast<zan::CView*>(keyboard->findObject(zan::CString(".main.row3.key-caps"))));
  clickIn(on, dynamic_cast<zan::CView*>(keyboard->findObject(zan::CString(".main.row1.key-e"))));
  EXPECT_EQ(text(readout->layout()->paragraphAt(0).Text), "roomE");
  // "OK" is Return, which ends the editing and closes the box.
  zan::CWindowSharedData* shared = readout->sharedData();
  clickIn(on, dynamic_cast<zan::CView*>(keyboard->findObject(zan::CString(".main.row3.key-ok"))));
  settle();
  EXPECT_TRUE(shared->keyFocusViewPath.isEmpty());
  EXPECT_EQ(text(view->layout()->paragraphAt(0).RawText), "roomE");
  EXPECT_TRUE(view->editBoxPath().isEmpty());
}

// The popup lists carry the product's scroll bar: hidden while the list
// fits, shown for a long one (the list stops at 300 points), and the wheel
// over the list moves the list and the thumb together.

TEST_F(ProductButtons, AShortPopupListHidesItsScrollBar)
{
  build();
  auto* selector = find<zan::CControlArray>("header.impression.param-value-selector");
  ASSERT_NE(selector, nullptr);
  auto* button = dynamic_cast<zan::CButton*>(selector->object(0)->findChild(zan::CString("button")));
  ASSERT_NE(button, nullptr);
  clickView(button);
  zan::CView* popup = popupOf(button);
  ASSERT_NE(popup, nullptr);
  auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
  ASSERT_NE(list, nullptr);
  auto* bar = dynamic_cast<zan::CScrollerBar*>(list->findScrollerBar());
  ASSERT_NE(bar, nullptr) << "the list's bar is found";
  EXPECT_DOUBLE_EQ(bar->ratio(), 1.0);
  EXPECT_FALSE(bar->parentViewObject()->isStateActive("shown"));
  EXPECT_DOUBLE_EQ(bar->parentViewObject()->area()->totalRect().width, 0.0);
}

TEST_F(ProductButtons, ALongPopupListShowsItsScrollBarWhichFollowsTheWheel)
{
  build();
  // A list of 60 values opened by the product's name.
  zan::CView* opener = find<zan::CView>("header.product-name");
  ASSERT_NE(opener, nullptr);
  zan::CObject* values = nullptr;
  ASSERT_EQ(firstLine(root->findObject(zan::CString("ui"))->addChild(values, "ui:value-list-manual", "long-list", false)),
            "");
  ASSERT_EQ(firstLine(values->init()), "");
  ASSERT_EQ(firstLine(values->initChilds()), "");
  zan::CStringArray titles;
  for (int i = 0; i < 60; ++i)
    titles.add(zan::CString(("Entry " + std::to_string(i)).c_str()));
  ASSERT_EQ(firstLine(static_cast<zan::CValueList*>(values)->setValues(titles)), "");
  zan::CAttrList toggle;
  toggle.findOrInsert("popup-tag")->value.setString(zan::CString("ui:window-app-popup-list"));
  toggle.findOrInsert("text-source")->value.setString(values->getFullName());
  toggle.findOrInsert("is-same-width")->value.setInt(1);
  ASSERT_EQ(firstLine(opener->runEvent("popup-toggle", toggle)), "");
  settle();
  zan::CView* popup = popupOf(opener);
  ASSERT_NE(popup, nullptr);
  auto* popupRenderer = dynamic_cast<zan::CWindowRenderer*>(popup->findChild(zan::CString("window-renderer")));
  ASSERT_NE(popupRenderer, nullptr);
  auto* popupSurface = dynamic_cast<zan::CHeadlessSurface*>(popupRenderer->nativeSurface());
  ASSERT_NE(popupSurface, nullptr);
  // The server's first Expose: the window paints, and its frames end the
  // bar's showing, which gives the bar its strip.
  popupSurface->requestRedraw({0, 0, popupSurface->fbWidth(), popupSurface->fbHeight()});
  settle();
  auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->layout()->paragraphCount(), 60);
  auto* bar = dynamic_cast<zan::CScrollerBar*>(list->findScrollerBar());
  ASSERT_NE(bar, nullptr);
  const zan::CLayoutRect& clip = list->area()->clipRect();
  EXPECT_LE(clip.height, 300.0);
  EXPECT_LT(bar->ratio(), 0.5);
  EXPECT_NEAR(bar->ratio(), list->getAttrDouble("ratio-y"), 1e-9);
  EXPECT_TRUE(bar->parentViewObject()->isStateActive("shown"));
  EXPECT_DOUBLE_EQ(bar->parentViewObject()->area()->totalRect().width, 22.0);
  EXPECT_GT(bar->barLength(), 200.0);
  EXPECT_LE(clip.x + clip.width, bar->area()->totalRect().x + 0.5) << "the list leaves the bar its room";

  // Two wheel notches down over the list: half a page each.
  const double thumbBefore = bar->thumbStart();
  const double x = clip.x + clip.width / 2, y = clip.y + clip.height / 2;
  pointer(popupSurface, zan::CX11RecordType::kMotion, x, y, 0);
  for (int notch = 0; notch < 2; ++notch) {
    zan::CX11Record wheel;
    wheel.type = zan::CX11RecordType::kButtonPress;
    wheel.rootX = x + popupSurface->frame().x;
    wheel.rootY = y + popupSurface->frame().y;
    wheel.button = 5; // down
    wheel.time = ++clockMs;
    popupSurface->inject(wheel);
    settle();
  }
  EXPECT_NEAR(bar->offset(), bar->ratio(), 1e-9) << "two halves of a page";
  EXPECT_NEAR(list->getAttrDouble("offset-y"), bar->offset(), 1e-4) << "the list moved with it";
  EXPECT_GT(bar->thumbStart(), thumbBefore) << "and the thumb";
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

// The run-time scroller templates make working bars: a scrollable view
// made at run time gets "ui:scroller-v" (found by findScrollerBar, its
// timer bound) and "ui:scroller-h" (a horizontal bar).
TEST_F(ProductButtons, ScrollerTemplatesMakeWorkingBars)
{
  build();
  zan::CView* main = find<zan::CView>("");
  ASSERT_NE(main, nullptr);
  zan::CAttrList viewAttrs;
  for (const auto& a : std::vector<std::pair<const char*, const char*>>{
           {"is-scrollable", "1"}, {"placement", "overlay"}, {"width", "100"}, {"height", "200"}})
    viewAttrs.findOrInsert(a.first)->value.setText(zan::CString(a.second));
  zan::CView* view = nullptr;
  ASSERT_EQ(firstLine(main->createChild(view, "ui:view", "scrolled", false, nullptr, &viewAttrs)), "");
  zan::CView* vertical = nullptr;
  zan::CView* horizontal = nullptr;
  ASSERT_EQ(firstLine(view->createChild(vertical, "ui:scroller-v", "scroller-v", true, nullptr, nullptr)), "");
  ASSERT_EQ(firstLine(view->createChild(horizontal, "ui:scroller-h", "scroller-h", true, nullptr, nullptr)), "");
  ASSERT_EQ(firstLine(main->updateLayout()), "");
  auto* bar = dynamic_cast<zan::CScrollerBar*>(view->findScrollerBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVertical());
  EXPECT_EQ(bar->scrolledView(), view);
  EXPECT_NE(bar->findChild(zan::CString("scroll-timer")), nullptr);
  auto* across = dynamic_cast<zan::CScrollerBar*>(horizontal->findChild(zan::CString("bar")));
  ASSERT_NE(across, nullptr);
  EXPECT_FALSE(across->isVertical());

  ASSERT_EQ(firstLine(view->setAttrDouble("ratio-y", 0.25, true)), "");
  ASSERT_EQ(firstLine(view->setAttrDouble("offset-y", 0.5, true)), "");
  ASSERT_EQ(firstLine(bar->runEvent("update-scroller")), "");
  EXPECT_DOUBLE_EQ(bar->ratio(), 0.25);
  EXPECT_DOUBLE_EQ(bar->offset(), 0.5);
  EXPECT_TRUE(vertical->isStateActive("shown"));
  EXPECT_FALSE(horizontal->isStateActive("shown")) << "all of the width shows";
  // The step buttons: "scroll-start" forward on a press, "scroll-stop" on the release.
  zan::CView* next = dynamic_cast<zan::CView*>(vertical->findChild(zan::CString("button-next")));
  ASSERT_NE(next, nullptr);
  zan::CAttrList press;
  ASSERT_EQ(firstLine(next->runEvent("mouse-press", press)), "");
  EXPECT_TRUE(bar->isFastScrollActive());
  EXPECT_GT(bar->offset(), 0.5);
  EXPECT_GT(bar->fastScrollStep(), 0.0);
  ASSERT_EQ(firstLine(next->runEvent("mouse-release", press)), "");
  EXPECT_FALSE(bar->isFastScrollActive());
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

TEST_F(ProductSettings, ColourEditorOpensFromTheSettingsAndLoadsTheChosenColour)
{
  build();
  zan::CView* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  zan::CView* button = in(settings, "buttons.colors");
  ASSERT_NE(button, nullptr);
  console.lines.clear();
  clickIn(settingsSurface, button);
  settle();
  auto* window = dynamic_cast<zan::CWinDrag*>(newestPopup(settings));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(text(window->getAttrString("window-tag")), "ui:win-color-editor");
  EXPECT_TRUE(window->isDragEnabled());
  // Every reference of the picker resolves; the window's opening is the
  // only console line.
  for (const std::string& line : console.lines)
    if (line.rfind("Open window on:", 0) != 0)
      ADD_FAILURE() << line;
  auto* picker = dynamic_cast<zan::CColorPicker*>(in(window, "color-picker"));
  ASSERT_NE(picker, nullptr);
  auto* list = dynamic_cast<zan::CTextView*>(in(window, "color-picker.color-selector.list"));
  ASSERT_NE(list, nullptr);
  auto* values = dynamic_cast<zan::CValueList*>(root->findObject(zan::CString("ui.palette.color-list")));
  ASSERT_NE(values, nullptr);
  // The first entry that names a colour.
  int32_t entry = -1;
  for (int32_t i = 0; i < values->items.count() && entry < 0; ++i)
    if (text(values->items[i]).find(';') != std::string::npos && text(values->items[i]).find("[N/A]") != 0)
      entry = i;
  ASSERT_GE(entry, 0);
  const std::string item = text(values->items[entry]);
  const std::string name = item.substr(item.find(';') + 1);
  list->layout()->SelectedParagraph = entry;
  ASSERT_EQ(firstLine(list->runEventBridged("selected-paragraph-changed", false)), "");
  EXPECT_EQ(text(picker->colorPath()), "ui.palette." + name);
  zan::CDynamicColor* colour = picker->color();
  ASSERT_NE(colour, nullptr);
  auto* readout = dynamic_cast<zan::CReadOut*>(in(window, "color-picker.color-editor.color-frame.tone-editor.editbox.readout"));
  ASSERT_NE(readout, nullptr);
  if (colour->hasFeature(zan::CDynamicColor::kFeatureTone)) {
    EXPECT_EQ(text(readout->getAttrString("title")), text(colour->getAttrString("tone")));
  }
  ASSERT_EQ(firstLine(window->runEvent("close-window")), "");
  settle();
}

TEST_F(ProductWindows, TheVersionHistoryShowsItsScrollBarWhichFollowsTheWheel)
{
  build();
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  zan::CAttrList p;
  p.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-whatsnew"));
  ASSERT_EQ(firstLine(main->runEvent("popup-toggle", p)), "");
  settle();
  zan::CView* window = newestPopup(main);
  ASSERT_NE(window, nullptr);
  zan::CHeadlessSurface* on = surfaceOf(window);
  ASSERT_NE(on, nullptr);
  auto* list = dynamic_cast<zan::CTextView*>(window->findChild(zan::CString("list")));
  ASSERT_NE(list, nullptr);
  auto* bar = dynamic_cast<zan::CScrollerBar*>(list->findScrollerBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->scrolledView(), list);
  // Every version is more than the window holds: the bar shows, beside the text.
  EXPECT_LT(bar->ratio(), 0.9);
  EXPECT_NEAR(bar->ratio(), list->getAttrDouble("ratio-y"), 1e-9);
  EXPECT_TRUE(bar->parentViewObject()->isStateActive("shown"));
  EXPECT_DOUBLE_EQ(bar->parentViewObject()->area()->totalRect().width, 22.0);
  const zan::CLayoutRect& clip = list->area()->clipRect();
  EXPECT_LE(clip.x + clip.width, bar->area()->totalRect().x + 0.5) << "the text leaves the bar its room";
  EXPECT_LE(bar->area()->totalRect().x + bar->area()->totalRect().width, on->frame().width + 0.5);

  // One wheel notch down over the text: half a page, list and thumb together.
  const double thumbBefore = bar->thumbStart();
  const double x = clip.x + clip.width / 2, y = clip.y + clip.height / 2;
  pointer(on, zan::CX11RecordType::kMotion, x, y, 0);
  zan::CX11Record wheel;
  wheel.type = zan::CX11RecordType::kButtonPress;
  wheel.rootX = x + on->frame().x;
  wheel.rootY = y + on->frame().y;
  wheel.button = 5; // down
  wheel.time = ++clockMs;
  on->inject(wheel);
  settle();
  EXPECT_NEAR(bar->offset(), std::min(bar->ratio() / 2, 1 - bar->ratio()), 1e-9);
  EXPECT_NEAR(list->getAttrDouble("offset-y"), bar->offset(), 1e-4) << "the list moved with it";
  EXPECT_GT(bar->thumbStart(), thumbBefore) << "and the thumb";
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

// The control surface's two child templates: a hidden point number whose
// caption shows its title, and a hairlines view taking the width and
// stepping it is given, with two rulers drawing hairlines only.
TEST_F(ProductEditor, ControlSurfaceChildTemplates)
{
  build();
  zan::CView* holder = find<zan::CView>("header.product-name");
  ASSERT_NE(holder, nullptr);
  zan::CView* number = nullptr;
  ASSERT_EQ(firstLine(holder->createChild(number, zan::CString("ui:control-surface-point-num"),
                                          zan::CString("point-num"), true, nullptr, nullptr)),
            "");
  ASSERT_NE(number, nullptr);
  EXPECT_TRUE(number->getAttrBool("is-hidden"));
  ASSERT_EQ(firstLine(number->setAttrString(zan::CString("title"), zan::CString("7"), true)), "");
  auto* label = dynamic_cast<zan::CCaption*>(number->findChild(zan::CString("label")));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(text(label->getAttrString("title")), "7");

  zan::CAttrList attrs;
  attrs.findOrInsert("ruler-stepping")->value.setText(zan::CString("10%/20%"));
  attrs.findOrInsert("width")->value.setDouble(6.0);
  zan::CView* hairlines = nullptr;
  ASSERT_EQ(firstLine(holder->createChild(hairlines, zan::CString("ui:control-surface-hairlines"),
                                          zan::CString("hairlines"), true, nullptr, &attrs)),
            "");
  ASSERT_NE(hairlines, nullptr);
  for (const char* name : {"ruler1", "ruler2"}) {
    auto* ruler = dynamic_cast<zan::CRuler*>(hairlines->findChild(zan::CString(name)));
    ASSERT_NE(ruler, nullptr) << name;
    EXPECT_TRUE(ruler->getAttrBool("is-show-hairlines")) << name;
    EXPECT_FALSE(ruler->getAttrBool("is-show-labels")) << name;
    EXPECT_EQ(text(ruler->getAttrString("ruler-stepping")), "10%/20%") << name;
  }
  ASSERT_EQ(firstLine(find<zan::CView>("")->updateLayout()), "");
  EXPECT_DOUBLE_EQ(hairlines->area()->totalRect().width, 6.0 * holder->drawingScale());
  EXPECT_DOUBLE_EQ(hairlines->area()->totalRect().height, holder->area()->totalRect().height);
}

} // namespace

// Preset windows --------------------------------------------------------------------------------

namespace {

// One row per fact the windows must carry: the window, an object in it,
// and an attribute (or a parameter of a popup's holder) with its text.
struct WindowFact
{
  const char* name;
  const char* window;
  const char* path; // below the window's root; "" for the root
  const char* attr;
  const char* expected;
};

const WindowFact kWindowFacts[] = {
    {"MainTitle", "ui:win-preset-manager", "", "title", "Preset Manager"},
    {"MainHint", "ui:win-preset-manager", "", "hint",
     "[B]Preset manager[/B]. Preset manager contents are shared between other instances of this plug-in, and are "
     "preserved between sessions without project dependency."},
    {"MainRegistry", "ui:win-preset-manager", "", "param-registry", "plugin.param-registry"},
    {"MainStore", "ui:win-preset-manager", "", "store-name", "shared-banks"},
    {"MainFilenamePrefix", "ui:win-preset-manager", "", "filename-prefix", "BrindlehallPlus_"},
    {"MainDefaultNames", "ui:win-preset-manager", "", "defbankname", "Bank"},
    {"MainDefaultPresetName", "ui:win-preset-manager", "", "defpresetname", "Preset"},
    {"BankListWidth", "ui:win-preset-manager", "c.banks.frame", "width", "160"},
    {"BankListHeight", "ui:win-preset-manager", "c.banks.frame", "height", "216"},
    {"BankNameLength", "ui:win-preset-manager", "c.banks.frame.list", "max-paragraph-length", "15"},
    {"PresetNameLength", "ui:win-preset-manager", "c.presets.frame.list", "max-paragraph-length", "28"},
    {"BankListRenameCheck", "ui:win-preset-manager", "c.banks.frame.list", "editbox-can-rename-event", "bank-can-rename"},
    {"PresetListRenameCheck", "ui:win-preset-manager", "c.presets.frame.list", "editbox-can-rename-event",
     "preset-can-rename"},
    {"BankListHint", "ui:win-preset-manager", "c.banks.frame.list", "hint",
     "[B]Bank list[/B]. [B]Session Bank[/B] lists programs directly visible to the host application. "
     "[B]Factory ROM[/B] is a read-only bank of factory presets. [IMG=is.button#IconLMB:HIDIcon] and wait to change "
     "bank's name (names of the [B]Session Bank[/B] and [B]Factory ROM[/B] banks cannot be changed)."},
    {"PresetListHint", "ui:win-preset-manager", "c.presets.frame.list", "hint",
     "Presets in the selected bank. [IMG=is.button#IconLMBD:HIDIcon] Left-double-click on the preset to activate it. "
     "[IMG=is.button#IconLMB:HIDIcon] and wait to change preset's name (preset names in the [B]Factory ROM[/B] bank "
     "cannot be changed). An arrow in the [B]Session Bank[/B] shows the current program."},
    {"ActiveArrow", "ui:win-preset-manager", "c.presets.frame.list", "active-paragraph-prefix",
     "[IMG=is.button#ListArrow] "},
    {"BankAddTitle", "ui:win-preset-manager", "c.banks.buttons.add", "title", "+"},
    {"BankAddHint", "ui:win-preset-manager", "c.banks.buttons.add", "hint",
     "Add a new empty bank ([IMG=is.button#IconRMB:HIDIcon] to insert a new bank). This bank will be instantly "
     "available to other instances of this plug-in."},
    {"BankAddRightClickInserts", "ui:win-preset-manager", "c.banks.buttons.add.insert", "is-insert", "1"},
    {"BankDeleteTitle", "ui:win-preset-manager", "c.banks.buttons.delete", "title", "-"},
    {"BankDeleteConfirmTitle", "ui:win-preset-manager", "c.banks.buttons.delete.confirm", "title", "Delete bank?"},
    {"BankDeleteConfirmMessage", "ui:win-preset-manager", "c.banks.buttons.delete.confirm", "title-message",
     "Are you sure you want to delete selected bank?"},
    {"BankDeleteConfirmButton", "ui:win-preset-manager", "c.banks.buttons.delete.confirm", "confirm-title", "Delete"},
    {"BankDeleteConfirmEvent", "ui:win-preset-manager", "c.banks.buttons.delete.confirm", "confirm-event",
     "bank-delete"},
    {"BankLoadHint", "ui:win-preset-manager", "c.banks.buttons.load", "hint",
     "Load bank from a disk file into a new bank slot. Load operation inserts a newly loaded bank below selected bank."},
    {"BankSaveHint", "ui:win-preset-manager", "c.banks.buttons.save", "hint", "Save selected bank to a disk file."},
    {"SortTitle", "ui:win-preset-manager", "c.presets.head.sort", "title", "Sort"},
    {"SortHint", "ui:win-preset-manager", "c.presets.head.sort", "hint", "Sorts presets in alphabetical order."},
    {"SortConfirmMessage", "ui:win-preset-manager", "c.presets.head.sort.confirm", "title-message",
     "This function sorts presets in alphabetical order.[BR]This operation cannot be undone."},
    {"SortConfirmButton", "ui:win-preset-manager", "c.presets.head.sort.confirm", "confirm-title", "Sort Presets"},
    {"ActivateTitle", "ui:win-preset-manager", "c.presets.buttons.activate", "title", "Activate"},
    {"ActivateHint", "ui:win-preset-manager", "c.presets.buttons.activate", "hint",
     "Activate selected preset: data stored in this preset will be loaded into the current plug-in state."},
    {"PresetAddHint", "ui:win-preset-manager", "c.presets.buttons.add", "hint",
     "Add a new preset ([IMG=is.button#IconRMB:HIDIcon] to insert a new preset). The current state of the plug-in "
     "will be stored in this preset."},
    {"PresetDeleteConfirmTitle", "ui:win-preset-manager", "c.presets.buttons.delete.confirm", "title",
     "Delete preset?"},
    {"UpdateTitle", "ui:win-preset-manager", "c.presets.buttons.replace", "title", "Update"},
    {"UpdateConfirmMessage", "ui:win-preset-manager", "c.presets.buttons.replace.confirm", "title-message",
     "Are you sure you want to update selected preset?"},
    {"PresetLoadHint", "ui:win-preset-manager", "c.presets.buttons.load", "hint",
     "Load preset from a disk file into a new preset slot. Load operation inserts a newly loaded preset below "
     "selected preset. In the [B]Session Bank[/B] a preset will be loaded into the current program (prefixed by an "
     "arrow)."},
    {"PresetSaveHint", "ui:win-preset-manager", "c.presets.buttons.save", "hint", "Save selected preset to a disk file."},
    {"SetDefaultTitle", "ui:win-preset-manager", "c.presets.buttons.set-default", "title", "Set as Default"},
    {"SetDefaultConfirm", "ui:win-preset-manager", "c.presets.buttons.set-default.confirm", "title-message",
     "Use this preset as default preset?"},
    {"ErrorBankLoadTitle", "ui:win-preset-manager", "error-bank-load", "title", "Bank file load"},
    {"ErrorBankLoadMessage", "ui:win-preset-manager", "error-bank-load", "title-message",
     "Unsupported file or file read error."},
    {"ErrorBankSaveMessage", "ui:win-preset-manager", "error-bank-save", "title-message", "File write error."},
    {"ErrorPresetLoadTitle", "ui:win-preset-manager", "error-preset-load", "title", "Preset file load"},
    {"ErrorPresetSaveTitle", "ui:win-preset-manager", "error-preset-save", "title", "Preset file save"},
    {"ErrorPresetTypeMessage", "ui:win-preset-manager", "error-preset-type", "title-message", "Unsupported preset type."},
    {"ColorTitle", "ui:win-preset-manager-uicolor", "", "title", "UI Color Presets"},
    {"ColorStoreIsGlobal", "ui:win-preset-manager-uicolor", "", "is-global-data", "true"},
    {"ColorStore", "ui:win-preset-manager-uicolor", "", "store-name", "uicolor-presets-user"},
    {"ColorListHint", "ui:win-preset-manager-uicolor", "c.presets.frame.list", "hint",
     "Preset list. [IMG=is.button#IconLMBD:HIDIcon] Left-double-click on preset to activate it. "
     "[IMG=is.button#IconLMB:HIDIcon] and wait to change preset's name."},
    {"ModeTitle", "ui:win-preset-manager-mode", "", "title", "Reverb Mode Presets"},
    {"ModeStore", "ui:win-preset-manager-mode", "", "store-name", "mode-presets-user"},
    {"ModeRegistry", "ui:win-preset-manager-mode", "", "param-registry", "plugin.param-registry-mode"},
    {"SpatialTitle", "ui:win-preset-manager-diff", "", "title", "Spatial Mode Presets"},
    {"SpatialStore", "ui:win-preset-manager-diff", "", "store-name", "diff-presets-user"},
    {"SpatialUpdateConfirm", "ui:win-preset-manager-diff", "c.presets.buttons.replace.confirm", "confirm-title",
     "Update"},
};

// An attribute of the object, or the value of its "ui:param-data" child
// for that attribute (a popup's parameters).
std::string factOf(zan::CObject* object, const char* attr)
{
  for (zan::CObject* child : object->children)
    if (child->tag == "ui:param-data" && text(child->getAttrString("attr")) == attr)
      return text(child->getAttrString("value"));
  return text(object->getAttrString(attr));
}

TEST_F(ProductPresets, EachWindowCarriesItsFacts)
{
  build();
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  std::map<std::string, zan::CView*> windows;
  for (const WindowFact& fact : kWindowFacts) {
    zan::CView*& window = windows[fact.window];
    if (!window) {
      zan::CAttrList p;
      p.findOrInsert("popup-tag")->value.setText(zan::CString(fact.window));
      p.findOrInsert("is-popup-toggle-always-create")->value.setText(zan::CString("1"));
      ASSERT_EQ(firstLine(main->runEvent("popup-toggle", p)), "") << fact.window;
      settle();
      window = newestPopup(main);
      ASSERT_NE(dynamic_cast<zan::CPresetManager*>(window), nullptr) << fact.window;
    }
    zan::CObject* object = *fact.path ? window->findObject(zan::CString(".") + fact.path) : window;
    ASSERT_NE(object, nullptr) << fact.name;
    EXPECT_EQ(factOf(object, fact.attr), fact.expected) << fact.name;
  }
  // The smaller windows: no bank list, four preset buttons and the sort button.
  for (const char* tag : {"ui:win-preset-manager-uicolor", "ui:win-preset-manager-mode", "ui:win-preset-manager-diff"}) {
    auto* m = dynamic_cast<zan::CPresetManager*>(windows[tag]);
    ASSERT_NE(m, nullptr) << tag;
    EXPECT_EQ(m->bankList(), nullptr) << tag;
    for (int32_t b = 0; b < zan::CPresetManager::kButtonCount; ++b) {
      const bool present = b == zan::CPresetManager::kPresetActivate || b == zan::CPresetManager::kPresetAdd ||
                           b == zan::CPresetManager::kPresetDelete || b == zan::CPresetManager::kPresetReplace;
      EXPECT_EQ(m->button(zan::CPresetManager::Button(b)) != nullptr, present) << tag << " button " << b;
    }
    EXPECT_NE(m->findObject(zan::CString(".c.presets.head.sort")), nullptr) << tag;
  }
  // Every delete button answers its add button's "+" with a minus.
  for (const auto& w : windows) {
    auto* manager = dynamic_cast<zan::CPresetManager*>(w.second);
    ASSERT_NE(manager, nullptr) << w.first;
    for (auto pair : {std::make_pair(zan::CPresetManager::kBankAdd, zan::CPresetManager::kBankDelete),
                      std::make_pair(zan::CPresetManager::kPresetAdd, zan::CPresetManager::kPresetDelete)}) {
      zan::CView* add = manager->button(pair.first);
      zan::CView* remove = manager->button(pair.second);
      if (!add && !remove)
        continue;
      ASSERT_TRUE(add && remove) << w.first;
      EXPECT_EQ(text(add->getAttrString("title")), "+") << w.first;
      EXPECT_EQ(text(remove->getAttrString("title")), "-") << w.first;
    }
  }
  auto* m = dynamic_cast<zan::CPresetManager*>(windows["ui:win-preset-manager"]);
  EXPECT_FALSE(m->getAttrBool("is-global-data")); // the main window's banks are local
  for (int32_t b = 0; b < zan::CPresetManager::kButtonCount; ++b)
    EXPECT_NE(m->button(zan::CPresetManager::Button(b)), nullptr) << b;
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

TEST_F(ProductPresets, PresetsButtonOpensTheManagerBelowItWithTheFactoryBank)
{
  build();
  zan::CView* button = find<zan::CView>("header.presets");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(text(button->getAttrString("hint")), "Open [B]Preset Manager[/B] window.");
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  zan::CHeadlessSurface* on = surfaceOf(m);
  ASSERT_NE(on, nullptr);
  EXPECT_GE(on->frame().y, surface->frame().y + button->area()->totalRect().y + button->area()->totalRect().height - 1);
  EXPECT_GT(m->bankList()->area()->totalRect().width, 100);
  EXPECT_EQ(titles(m->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM"}));
  EXPECT_EQ(text(m->registryId()), "tbqz");

  zan::CStringArray factory;
  registry()->getPresetNames(true, factory);
  ASSERT_EQ(factory.count(), 18);
  select(m, 1);
  std::vector<std::string> expected;
  for (const zan::CString* name : factory)
    expected.push_back(text(zan::CPresetManager::titleOf(*name)));
  EXPECT_EQ(titles(m->presetList()), expected);
  // A built-in bank: no sorting, no user-bank buttons.
  EXPECT_EQ(m->getAttrInt("is-sort-button-hidden"), 1);
  EXPECT_TRUE(m->button(zan::CPresetManager::kPresetAdd)->isDisabled());
  EXPECT_FALSE(m->button(zan::CPresetManager::kPresetActivate)->isDisabled());
  // A second click on the button closes it.
  clickView(button);
  settle();
  EXPECT_EQ(newestPopup(button), nullptr);
}

TEST_F(ProductPresets, ActivatingAFactoryPresetMakesItTheStateInOneUndoEntry)
{
  build();
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  auto* client = dynamic_cast<zan::CParamInterfaceClient*>(root->findObject(zan::CString("ui.interface-client")));
  ASSERT_NE(client, nullptr);
  const int32_t undoBefore = client->getUndoHistory().count();
  select(m, 1, 3);
  // The activate button, clicked in its own window.
  clickIn(surfaceOf(m), m->button(zan::CPresetManager::kPresetActivate));
  settle();
  EXPECT_EQ(client->getUndoHistory().count(), undoBefore + 1);

  zan::CWriteSeqBuffer wanted;
  ASSERT_EQ(firstLine(registry()->acquirePreset(true, 3, -1, wanted)), "");
  zan::CByteBuffer bytes;
  wanted.getData(bytes);
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  zan::CAudioPreset factoryPreset;
  ASSERT_EQ(firstLine(factoryPreset.load(reader)), "");
  zan::CAudioPreset now;
  registry()->capturePreset(now, -1);
  ASSERT_GT(factoryPreset.getEntryCount(), 0u);
  for (const auto& entry : factoryPreset.getStates()) {
    const zan::CAudioPreset::CEntry* live = now.findEntry(entry.key);
    ASSERT_NE(live, nullptr) << text(entry.key);
    EXPECT_EQ(bytesOf(live->value), bytesOf(entry.value)) << text(entry.key);
  }
}

TEST_F(ProductPresets, AUserBankAddedAndRenamedIsSharedWithASecondEditor)
{
  build();
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  select(m, 1); // from "Factory ROM" an inserted bank goes to the front
  zan::CAttrList insert;
  insert.findOrInsert("is-insert")->value.setBool(true);
  ASSERT_EQ(firstLine(m->runEvent("bank-add", insert)), "");
  settle(); // the store's notice rebuilds, then the name editor opens
  EXPECT_EQ(m->bankList()->layout()->SelectedParagraph, 2);
  EXPECT_EQ(titles(m->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM", "Bank"}));
  zan::CObject* box = m->bankList()->findChild(zan::CString("temp-editbox"));
  ASSERT_NE(box, nullptr) << "the name editor opened on the new bank";
  auto* readout = dynamic_cast<zan::CTextView*>(box->findChild(zan::CString("readout")));
  ASSERT_NE(readout, nullptr);
  // Select what the box holds, then type over it.
  EXPECT_EQ(typeIntoEditBox(readout, "Mine"), "");
  settle();
  EXPECT_EQ(titles(m->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM", "Mine"}));

  zan::CPresetBankStore stored;
  stored.attach(zan::gAppDataLocal, zan::CString("shared-banks"));
  stored.load(true);
  ASSERT_EQ(stored.getBanks().count(), 1);
  EXPECT_EQ(text(stored.getBanks()[0].getName()), "Mine");

  // A second instance's editor in this process lists it too.
  effect2 = dynamic_cast<zan::CAudioWrapperVST3*>(zan::CAudioWrapperVST3::createInstance(nullptr));
  ASSERT_NE(effect2, nullptr);
  ASSERT_EQ(effect2->initialize(nullptr), Steinberg::kResultOk);
  zan::CObject* instance2 = effect2->rootObject;
  ASSERT_EQ(firstLine(zan::CAudioWrapperVST3Editor::buildUserInterface(
                root2, &instance2, zan::headlessWindows().addParentWindow(), 1.0, "UserInterface.xml")),
            "");
  auto* button2 = dynamic_cast<zan::CView*>(root2->findObject(zan::CString("ui.main-window.header.presets")));
  ASSERT_NE(button2, nullptr);
  zan::CAttrList p;
  p.findOrInsert("popup-tag")->value.setText(zan::CString("ui:win-preset-manager"));
  ASSERT_EQ(firstLine(button2->runEvent("popup-toggle", p)), "");
  settle();
  auto* m2 = dynamic_cast<zan::CPresetManager*>(newestPopup(button2));
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(titles(m2->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM", "Mine"}));
  // The second one deletes it; the first follows.
  select(m2, 2);
  ASSERT_EQ(firstLine(m2->runEvent("bank-delete")), "");
  settle();
  EXPECT_EQ(titles(m->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM"}));
}

TEST_F(ProductPresets, APresetSavedToAFileLoadsBackEqualAndBadFilesChangeNothing)
{
  build();
  std::filesystem::create_directories(folder());
  zan::CFileDialog::setChooser(&chooser);
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(addBank(m, "Mine"), "");
  settle();
  zan::CAttrList none;
  ASSERT_EQ(firstLine(m->runEvent("preset-add", none)), "");
  settle(); // the registry's answer, then the store's notice
  ASSERT_EQ(m->banks().count(), 1);
  ASSERT_EQ(m->banks()[0].getPresetCount(), 1);
  const zan::CAudioPreset& captured = m->banks()[0].getPreset(0);
  EXPECT_EQ(text(captured.getName()).rfind("tbqz:", 0), 0u) << text(captured.getName());
  EXPECT_GT(captured.getEntryCount(), 0u);

  const std::string file = (folder() / "one.cpf").string();
  select(m, 2, 0);
  ASSERT_EQ(choose(m, "preset-save", file), "");
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].fileName,
            "BrindlehallPlus_" + text(zan::CPresetManager::titleOf(captured.getName())));
  ASSERT_TRUE(std::filesystem::exists(file));

  // Loaded back below the selected preset: equal in name and state.
  ASSERT_EQ(choose(m, "preset-load", file), "");
  ASSERT_EQ(m->banks()[0].getPresetCount(), 2);
  const zan::CAudioPreset& a = m->banks()[0].getPreset(0);
  const zan::CAudioPreset& b = m->banks()[0].getPreset(1);
  EXPECT_EQ(text(b.getName()), text(a.getName()));
  ASSERT_EQ(b.getEntryCount(), a.getEntryCount());
  for (const auto& entry : a.getStates()) {
    const zan::CAudioPreset::CEntry* other = b.findEntry(entry.key);
    ASSERT_NE(other, nullptr) << text(entry.key);
    EXPECT_EQ(bytesOf(other->value), bytesOf(entry.value)) << text(entry.key);
  }
  EXPECT_EQ(m->presetList()->layout()->SelectedParagraph, 1);

  // A cut file: the error window, and nothing stored.
  const std::string cut = (folder() / "cut.cpf").string();
  std::filesystem::copy_file(file, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  ASSERT_EQ(choose(m, "preset-load", cut), "");
  EXPECT_EQ(m->banks()[0].getPresetCount(), 2);
  zan::CView* error = newestPopup(m);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(text(error->getAttrString("window-tag")), "ui:win-message");
  EXPECT_EQ(text(error->getAttrString("title")), "Preset file load");
  EXPECT_EQ(text(error->getAttrString("title-message")), "Unsupported file or file read error.");

  // From "Factory ROM" a good file is read and then left alone.
  select(m, 1, 0);
  ASSERT_EQ(choose(m, "preset-load", file), "");
  EXPECT_EQ(m->banks()[0].getPresetCount(), 2);

  // The Session Bank saved to a bank file: its programs, as the registry gives them.
  const std::string bankFile = (folder() / "session.cbf").string();
  select(m, 0, 0);
  ASSERT_EQ(choose(m, "bank-save", bankFile), "");
  EXPECT_EQ(chooser.requests.back().fileName, "BrindlehallPlus_Session Bank");
  zan::CAudioPresetBank session;
  ASSERT_TRUE(zan::CPresetFiles::readBankFile(zan::CString(bankFile.c_str()), zan::CString("tbqz"), zan::CString(),
                                              session));
  EXPECT_EQ(session.getPresetCount(), registry()->getProgramCount());
  EXPECT_EQ(m->requests().count(), 0);
}

// What is picked in the preset window's dialogs may be no file: a FIFO (its
// open waits for a writer) or a link to a pipe that never gives a byte is
// refused at once with the window's message, and neither the banks nor the
// instance change.
TEST_F(ProductPresets, ANodeThatIsNoFilePickedAsAPresetOrABankIsRefusedAtOnce)
{
  const zantest::HangAlarm alarm(10, "ProductPresets.ANodeThatIsNoFilePickedAsAPresetOrABankIsRefusedAtOnce");
  build();
  std::filesystem::create_directories(folder());
  zan::CFileDialog::setChooser(&chooser);
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  // From the Session Bank a preset goes into the current program.
  select(m, 0, 0);
  auto state = [this] {
    zan::CAudioPreset now;
    registry()->capturePreset(now, -1);
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(now.save(out)), "");
    zan::CByteBuffer bytes;
    out.getData(bytes);
    return bytesOf(bytes);
  };
  const std::string before = state();
  zantest::NodeMaker maker;
  struct Pick
  {
    const char* event;
    const char* extension; // the dialog's, which it adds to a name without it
    const char* title;
  };
  for (zantest::ENode node : {zantest::ENode::kFifo, zantest::ENode::kLinkToHeldPipe})
    for (const Pick& pick :
         {Pick{"preset-load", ".cpf", "Preset file load"}, Pick{"bank-load", ".cbf", "Bank file load"}}) {
      SCOPED_TRACE(std::string(zantest::kindOf(node).what) + " as " + pick.event);
      const std::string path = (folder() / ("node" + std::to_string(int(node)) + pick.extension)).string();
      ASSERT_EQ(maker.make(node, path), "");
      ASSERT_EQ(choose(m, pick.event, path), "");
      // Each message replaces the one before, which goes first.
      for (int i = 0; i < 10 && !newestPopup(m); ++i)
        settle();
      zan::CView* error = newestPopup(m);
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(text(error->getAttrString("title")), pick.title);
      EXPECT_EQ(text(error->getAttrString("title-message")), "Unsupported file or file read error.");
      EXPECT_EQ(m->banks().count(), 0);
      EXPECT_EQ(state(), before);
    }
}

// The button table: which buttons each selection leaves enabled.
TEST_F(ProductPresets, ButtonsFollowTheSelection)
{
  build();
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(addBank(m, "Empty"), "");
  ASSERT_EQ(addBank(m, "Full"), "");
  settle();
  for (int i = 0; i < 2; ++i) {
    zan::CAttrList none;
    ASSERT_EQ(firstLine(m->runEvent("preset-add", none)), "");
    settle();
  }
  ASSERT_EQ(m->banks()[1].getPresetCount(), 2);
  using B = zan::CPresetManager;
  struct Row
  {
    const char* name;
    int32_t bank;
    int32_t preset;
    std::vector<B::Button> enabled;
    int32_t sortHidden;
  };
  const int32_t current = registry()->getCurrentProgram();
  const std::vector<B::Button> always = {B::kBankAdd, B::kBankLoad, B::kBankSave};
  const Row rows[] = {
      {"CurrentProgram", 0, current, {B::kPresetLoad, B::kPresetSave, B::kPresetActivate, B::kPresetSetDefault}, 1},
      {"OtherProgram", 0, current + 1, {B::kPresetSave, B::kPresetActivate, B::kPresetSetDefault}, 1},
      {"FactoryPreset", 1, 2, {B::kPresetSave, B::kPresetActivate, B::kPresetSetDefault}, 1},
      {"EmptyUserBank", 2, 0, {B::kBankDelete, B::kPresetAdd, B::kPresetLoad}, 1},
      {"UserPreset", 3, 1,
       {B::kBankDelete, B::kPresetAdd, B::kPresetDelete, B::kPresetReplace, B::kPresetLoad, B::kPresetSave,
        B::kPresetActivate, B::kPresetSetDefault},
       0},
  };
  for (const Row& row : rows) {
    select(m, row.bank, row.preset);
    std::vector<B::Button> enabled = always;
    enabled.insert(enabled.end(), row.enabled.begin(), row.enabled.end());
    for (int32_t b = 0; b < B::kButtonCount; ++b) {
      const bool on = std::find(enabled.begin(), enabled.end(), B::Button(b)) != enabled.end();
      EXPECT_EQ(m->button(B::Button(b))->isDisabled(), !on) << row.name << " button " << b;
    }
    EXPECT_EQ(m->getAttrInt("is-sort-button-hidden"), row.sortHidden) << row.name;
    auto* sort = dynamic_cast<zan::CView*>(m->findObject(zan::CString(".c.presets.head.sort")));
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->getAttrBool("is-hidden"), row.sortHidden == 1) << row.name;
  }
  // The current program carries the list's arrow.
  select(m, 0, 0);
  EXPECT_EQ(m->presetList()->layout()->ActiveParagraph, current);
}

// Arriving presets, as the registry would answer the requests: names,
// insertion and replacement, each at the paragraph selected when asked.
TEST_F(ProductPresets, ArrivingPresetsAreNamedAndPlacedWhereTheyWereAskedFor)
{
  build();
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(addBank(m, "Mine"), "");
  settle();
  auto answer = [&](const char* event, bool insert, const char* name) {
    zan::CAttrList p;
    if (insert)
      p.findOrInsert("is-insert")->value.setBool(true);
    const uint32_t before = uint32_t(m->requests().count());
    EXPECT_EQ(firstLine(m->runEvent(zan::CString(event), p)), "") << event;
    EXPECT_EQ(uint32_t(m->requests().count()), before + 1) << event;
    return [this, m, name](uint32_t id, int32_t selectNow) {
      if (selectNow >= 0)
        m->presetList()->layout()->selectParagraph(selectNow);
      zan::CAudioPreset preset;
      preset.setName(zan::CString(name));
      zan::CByteBuffer& marker = preset.findOrAddEntry(zan::CString("marker"))->value;
      marker.resize(int32_t(std::strlen(name)));
      std::memcpy(marker.data(), name, std::strlen(name));
      EXPECT_EQ(firstLine(m->onPresetData(id, preset)), "");
      settle(); // the registry's own answer finds no request; the notice rebuilds
    };
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const zan::CAudioPreset* p : m->banks()[0].getPresets())
      out.push_back(text(p->getName()));
    return out;
  };
  // Ids run from 0 for a new manager.
  answer("preset-add", false, "tbqz:Hall")(0, -1);
  answer("preset-add", false, "")(1, -1);
  answer("preset-add", false, "other:Room")(2, -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"tbqz:Hall", "tbqz:Preset", "tbqz:Room"}));
  EXPECT_EQ(m->presetList()->layout()->SelectedParagraph, 2);
  // Asked with paragraph 1 selected, answered after the user moved to 0:
  // inserted before 1 all the same.
  select(m, 2, 1);
  answer("preset-add", true, "tbqz:Plate")(3, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"tbqz:Hall", "tbqz:Plate", "tbqz:Preset", "tbqz:Room"}));
  // Replace keeps the old name and takes the new state.
  select(m, 2, 3);
  answer("preset-replace", false, "tbqz:Cathedral")(4, -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"tbqz:Hall", "tbqz:Plate", "tbqz:Preset", "tbqz:Room"}));
  const zan::CAudioPreset::CEntry* marker = m->banks()[0].getPreset(3).findEntry(zan::CString("marker"));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(bytesOf(marker->value), "tbqz:Cathedral");
  EXPECT_EQ(m->requests().count(), 0);

  // Renaming: the prefix stays.
  auto rename = [&](int32_t i, const char* to) {
    m->presetList()->layout()->setParagraphText(i, zan::CString(to));
    zan::CAttrList p;
    p.findOrInsert("paragraph-index")->value.setInt(i);
    EXPECT_EQ(firstLine(m->runEvent("preset-rename", p)), "");
    settle();
  };
  rename(0, "Big Hall");
  EXPECT_EQ(names()[0], "tbqz:Big Hall");
  // Sorting orders by name and keeps the bank.
  ASSERT_EQ(firstLine(m->runEvent("bank-sort")), "");
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"tbqz:Big Hall", "tbqz:Plate", "tbqz:Preset", "tbqz:Room"}));
  EXPECT_EQ(text(m->banks()[0].getName()), "Mine");
  // Deleting the last presets leaves the no-items title; add and load stay.
  for (int i = 0; i < 4; ++i) {
    select(m, 2, 0);
    ASSERT_EQ(firstLine(m->runEvent("preset-delete")), "");
    settle();
  }
  EXPECT_EQ(m->banks()[0].getPresetCount(), 0);
  EXPECT_TRUE(m->presetList()->hasNoItems());
  EXPECT_FALSE(m->button(zan::CPresetManager::kPresetAdd)->isDisabled());
  EXPECT_FALSE(m->button(zan::CPresetManager::kPresetLoad)->isDisabled());
  EXPECT_TRUE(m->button(zan::CPresetManager::kPresetActivate)->isDisabled());
}

TEST_F(ProductPresets, TheSelectionIsRestoredOnlyFromTwoNumbers)
{
  build();
  {
    zan::CPresetManager* m = openManager();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(addBank(m, "Mine"), "");
    settle();
    for (int i = 0; i < 4; ++i) {
      zan::CAttrList none;
      ASSERT_EQ(firstLine(m->runEvent("preset-add", none)), "");
      settle();
    }
    clickView(find<zan::CView>("header.presets")); // closes it
    settle();
  }
  struct Row
  {
    const char* item;
    int32_t bank;
    int32_t preset;
  };
  for (const Row& row : {Row{"2 3", 2, 3}, Row{"2", 0, 0}, Row{"2 3 1", 0, 0}, Row{"7 1", 0, 0}, Row{"1 5", 1, 5}, Row{"2 9", 2, 0},
                         Row{"x y", 0, 0}}) {
    zan::gAppDataLocal->setString(zan::CString("preset-manager-selection"), zan::CString(row.item), nullptr);
    zan::CPresetManager* m = openManager();
    ASSERT_NE(m, nullptr) << row.item;
    EXPECT_EQ(m->bankList()->layout()->SelectedParagraph, row.bank) << row.item;
    EXPECT_EQ(m->presetList()->layout()->SelectedParagraph, row.preset) << row.item;
    EXPECT_EQ(m->pendingPresetSelection(), -1) << row.item;
    clickView(find<zan::CView>("header.presets"));
    settle();
    // Closing saved the selection it had.
    zan::CString saved;
    zan::gAppDataLocal->getString(saved, zan::CString("preset-manager-selection"), zan::CString());
    EXPECT_EQ(text(saved), std::to_string(row.bank) + " " + std::to_string(row.preset)) << row.item;
  }
}

// Bank files: the compatible id is taken in, a third registry's preset
// refuses the whole bank, and an import lands below the selected bank.
TEST_F(ProductPresets, BankFilesImportBelowTheSelectionAndRefuseOtherRegistries)
{
  build();
  std::filesystem::create_directories(folder());
  zan::CFileDialog::setChooser(&chooser);
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  auto bankFile = [&](const char* file, const char* bankName, std::vector<const char*> presets) {
    zan::CAudioPresetBank bank;
    bank.setName(zan::CString(bankName));
    for (const char* n : presets)
      bank.addPreset()->setName(zan::CString(n));
    const std::string path = (folder() / file).string();
    EXPECT_EQ(firstLine(zan::CPresetFiles::writeBankFile(zan::CString(path.c_str()), bank)), "");
    return path;
  };
  const std::string compat = bankFile("compat.cbf", "Old", {"Bhpl:One", "tbqz:Two"});
  const std::string mixed = bankFile("mixed.cbf", "Mixed", {"tbqz:One", "zzzz:Two"});
  select(m, 1);
  ASSERT_EQ(choose(m, "bank-load", compat), "");
  ASSERT_EQ(m->banks().count(), 1);
  EXPECT_EQ(text(m->banks()[0].getName()), "Old");
  EXPECT_EQ(text(m->banks()[0].getPreset(0).getName()), "tbqz:One");
  EXPECT_EQ(m->bankList()->layout()->SelectedParagraph, 2);
  // With the last user bank selected the next goes to the end.
  ASSERT_EQ(choose(m, "bank-load", compat), "");
  ASSERT_EQ(m->banks().count(), 2);
  EXPECT_EQ(m->bankList()->layout()->SelectedParagraph, 3);

  ASSERT_EQ(choose(m, "bank-load", mixed), "");
  EXPECT_EQ(m->banks().count(), 2);
  zan::CView* error = newestPopup(m);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(text(error->getAttrString("title")), "Bank file load");
  // A bank file the dialog proposes under the bank's own name.
  select(m, 2);
  ASSERT_EQ(choose(m, "bank-save", (folder() / "saved.cbf").string()), "");
  EXPECT_EQ(chooser.requests.back().fileName, "BrindlehallPlus_Old");
  ASSERT_EQ(chooser.requests.back().fileTypes.size(), 1u);
  EXPECT_EQ(chooser.requests.back().fileTypes[0].first, "cbf");
  EXPECT_EQ(chooser.requests.back().fileTypes[0].second, "Compressed bank files");
  zan::CAudioPresetBank back;
  ASSERT_TRUE(zan::CPresetFiles::readBankFile(zan::CString((folder() / "saved.cbf").c_str()), zan::CString("tbqz"),
                                              zan::CString(), back));
  EXPECT_EQ(back.getPresetCount(), 2);
  // A write that fails keeps nothing half-written and says so.
  ASSERT_EQ(choose(m, "bank-save", (folder() / "missing" / "x.cbf").string()), "");
  // It replaces the load's message, which goes first.
  for (int i = 0; i < 10 && !newestPopup(m); ++i)
    settle();
  error = newestPopup(m);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(text(error->getAttrString("title")), "Bank file save");
  EXPECT_FALSE(std::filesystem::exists(folder() / "missing"));
}

// The main preset window with a user bank of two presets selected, as its
// window shows it, at UI scales 1 and 2.
TEST_F(ProductPresets, MainWindowWithAUserBankMatchesItsGolden)
{
  for (double s : {1.0, 2.0}) {
    SCOPED_TRACE(s);
    if (root) {
      zan::CObject::destroyObject(root);
      root = nullptr;
      clearStores();
    }
    build(s);
    zan::CPresetManager* m = openManager();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(addBank(m, "Rooms"), "");
    for (int i = 0; i < 2; ++i) {
      zan::CAttrList none;
      ASSERT_EQ(firstLine(m->runEvent("preset-add", none)), "");
      settle();
      ASSERT_EQ(typeIntoEditBox(dynamic_cast<zan::CTextView*>(
                                    m->presetList()->findChild(zan::CString("temp-editbox"))->findChild(zan::CString("readout"))),
                                i == 0 ? "Small Room" : "Large Room"),
                "");
      settle();
    }
    select(m, 2, 1);
    zan::CHeadlessSurface* on = surfaceOf(m);
    ASSERT_NE(on, nullptr);
    on->requestRedraw({0, 0, on->fbWidth(), on->fbHeight()});
    settle();
    EXPECT_TRUE(zantest::matchesGoldenWithin(s == 1.0 ? "preset_manager_scale1" : "preset_manager_scale2",
                                             on->framebuffer().data(), on->fbWidth(), on->fbHeight(),
                                             on->fbWidth() * 4));
  }
}

// Without a preset list the manager refuses to start and listens to
// nothing; without a registry the built-in banks stay empty and the
// commands that need one send nothing.
TEST_F(ProductPresets, WithoutPresetListOrRegistry)
{
  build();
  zan::CView* main = mainView();
  ASSERT_NE(main, nullptr);
  // Made in steps as definition data makes it, its lists before initChilds.
  auto make = [&](const char* name, const char* registry, bool withLists, zan::CObject*& made) {
    made = nullptr;
    if (std::string f = firstLine(main->addChild(made, zan::CString("ui:preset-manager"), zan::CString(name), false));
        !f.empty())
      return f;
    for (const auto& kv : std::vector<std::pair<const char*, const char*>>{{"bank-list-path", "banks"},
                                                                           {"preset-list-path", "presets"},
                                                                           {"interface-client", "ui.interface-client"},
                                                                           {"param-registry", registry},
                                                                           {"placement", "overlay"},
                                                                           {"width", "200"},
                                                                           {"height", "200"}})
      if (std::string f = firstLine(made->setAttribute(zan::CString(kv.first), zan::CString(kv.second), false));
          !f.empty())
        return f;
    if (std::string f = firstLine(made->init()); !f.empty())
      return f;
    if (std::string f = firstLine(made->initAttrs()); !f.empty())
      return f;
    for (const char* list : withLists ? std::vector<const char*>{"banks", "presets"} : std::vector<const char*>{}) {
      zan::CAttrList a;
      a.findOrInsert("text-source")->value.setText(zan::CString((std::string("^") + list + "-values").c_str()));
      a.findOrInsert("font-name")->value.setText(zan::CString("shared::font.small"));
      a.findOrInsert("is-paragraph-selectable")->value.setText(zan::CString("1"));
      zan::CObject* values = nullptr;
      zan::CObject* view = nullptr;
      if (std::string f = firstLine(made->createChild(values, zan::CString("ui:value-list-manual"),
                                                        zan::CString((std::string(list) + "-values").c_str()), false, nullptr,
                                                        nullptr));
          !f.empty())
        return f;
      if (std::string f = firstLine(made->createChild(view, zan::CString("ui:textview"), zan::CString(list), false,
                                                        nullptr, &a));
          !f.empty())
        return f;
    }
    return firstLine(made->initChilds());
  };
  zan::CObject* made = nullptr;
  EXPECT_EQ(make("no-list", "plugin.param-registry", false, made), "No preset list view found.");
  auto* m = dynamic_cast<zan::CPresetManager*>(made);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->registryListenId(), zan::CPresetManager::kNoListen);
  zan::CObject::destroyObject(m);

  ASSERT_EQ(make("no-registry", "", true, made), "");
  m = dynamic_cast<zan::CPresetManager*>(made);
  ASSERT_NE(m, nullptr);
  settle();
  EXPECT_EQ(m->registryListenId(), zan::CPresetManager::kNoListen);
  EXPECT_EQ(titles(m->bankList()), (std::vector<std::string>{"Session Bank", "Factory ROM"}));
  for (int32_t k : {0, 1}) {
    select(m, k);
    EXPECT_TRUE(titles(m->presetList()).empty()) << k;
    zan::CAttrList none;
    for (const char* event : {"preset-activate", "preset-set-default", "preset-replace"})
      EXPECT_EQ(firstLine(m->runEvent(zan::CString(event))), "") << event;
    EXPECT_EQ(firstLine(m->runEvent("preset-add", none)), "");
    EXPECT_EQ(m->requests().count(), 0) << k;
  }
  zan::CObject::destroyObject(m);
}

// A factory preset saved to a file or set as the default is first asked of
// the registry; it is written when it arrives.
TEST_F(ProductPresets, BuiltInPresetsAreAskedOfTheRegistryThenWritten)
{
  build();
  std::filesystem::create_directories(folder());
  zan::CFileDialog::setChooser(&chooser);
  zan::CPresetManager* m = openManager();
  ASSERT_NE(m, nullptr);
  zan::CStringArray factory;
  registry()->getPresetNames(true, factory);
  ASSERT_GT(factory.count(), 4);
  select(m, 1, 4);
  const std::string file = (folder() / "factory.cpf").string();
  ASSERT_EQ(choose(m, "preset-save", file), "");
  EXPECT_EQ(chooser.requests.back().fileName, "BrindlehallPlus_" + text(zan::CPresetManager::titleOf(*factory.data()[4])));
  zan::CAudioPreset saved;
  ASSERT_TRUE(zan::CPresetFiles::readPresetFile(zan::CString(file.c_str()), zan::CString("tbqz"), zan::CString(), saved));
  EXPECT_EQ(text(saved.getName()), text(*factory.data()[4]));

  ASSERT_EQ(firstLine(m->runEvent("preset-set-default")), "");
  EXPECT_EQ(m->requests().count(), 1);
  settle();
  EXPECT_EQ(m->requests().count(), 0);
  zan::CByteBuffer item;
  zan::gAppDataLocal->readData(zan::CString("default-preset"), item, zan::kAppDataPresetId, true);
  zan::CMemoryReader reader(item.data(), int32_t(item.size()));
  zan::CAudioPreset stored;
  ASSERT_EQ(firstLine(stored.load(reader)), "");
  EXPECT_EQ(text(stored.getName()), text(*factory.data()[4]));
  EXPECT_EQ(stored.getEntryCount(), saved.getEntryCount());
}

} // namespace

// The colour editor driven by the pointer alone: a click on a list entry
// loads that colour, a drag in the square recolours it at the next tick
// (the selectors staying where the drag left them when the palette's
// reload comes back), and the palette's parameter keeps the new tone after
// the window closed.
TEST_F(ProductSettings, ColourEditorClickedAndDraggedRecoloursThePalette)
{
  build();
  zan::CView* settings = nullptr;
  zan::CView* window = openColourEditor(settings);
  ASSERT_NE(window, nullptr);
  zan::CHeadlessSurface* on = surfaceOf(window);
  auto* picker = dynamic_cast<zan::CColorPicker*>(in(window, "color-picker"));
  auto* list = dynamic_cast<zan::CTextView*>(in(window, "color-picker.color-selector.list"));
  auto* values = dynamic_cast<zan::CValueList*>(root->findObject(zan::CString("ui.palette.color-list")));
  auto* palette = dynamic_cast<zan::CDynamicPalette*>(root->findObject(zan::CString("ui.palette")));
  ASSERT_TRUE(picker && list && values && palette);
  auto* param = dynamic_cast<zan::CUIParam*>(palette->findObject(".ui-param-palette"));
  ASSERT_NE(param, nullptr);
  auto value = [&] {
    const zan::CByteBuffer* data = param->getValueData(0, 0);
    return data ? std::vector<uint8_t>(data->data(), data->data() + data->size()) : std::vector<uint8_t>{};
  };

  // The first entry whose colour has a tone, clicked in its middle.
  const zan::CLayoutRect& clip = list->area()->clipRect();
  std::string name;
  const int32_t entry = firstToneEntry(name);
  ASSERT_GE(entry, 0);
  ASSERT_NE(entry, list->layout()->SelectedParagraph);
  const zan::TextParagraph& paragraph = list->layout()->paragraphAt(entry);
  const double entryY = clip.y + paragraph.StartY + paragraph.Height / 2;
  ASSERT_LT(entryY, clip.y + clip.height) << "the entry is on show";
  click(on, clip.x + 20, entryY);
  ASSERT_EQ(list->layout()->SelectedParagraph, entry);
  ASSERT_EQ(text(picker->colorPath()), "ui.palette." + name);
  zan::CDynamicColor* colour = picker->color();
  ASSERT_NE(colour, nullptr);
  const std::string toneBefore = text(colour->getAttrString("tone"));
  const std::vector<uint8_t> before = value();

  // Press a quarter in from the square's left and top, drag to its middle.
  auto* grad = dynamic_cast<zan::CView*>(in(window, "color-picker.color-editor.grad-frame.grad"));
  ASSERT_NE(grad, nullptr);
  const zan::CLayoutRect g = grad->area()->totalRect();
  pointer(on, zan::CX11RecordType::kMotion, g.x + 64, g.y + 64, 0);
  pointer(on, zan::CX11RecordType::kButtonPress, g.x + 64, g.y + 64, 0);
  for (int i = 1; i <= 8; ++i)
    pointer(on, zan::CX11RecordType::kMotion, g.x + 64 + 8 * i, g.y + 64 + 8 * i, kButton1Held);
  pointer(on, zan::CX11RecordType::kButtonRelease, g.x + 128, g.y + 128, kButton1Held);
  settle();
  EXPECT_FALSE(picker->isSquareDrag());
  EXPECT_DOUBLE_EQ(picker->saturation(), 0.5) << "the drag's own point, not the rounded tone's";
  EXPECT_DOUBLE_EQ(picker->value(), 0.5);
  zan::CString expected;
  zan::toneFromModel(picker->hueColor(), 0.5, 0.5, &expected);
  EXPECT_EQ(text(colour->getAttrString("tone")), text(expected));
  EXPECT_NE(text(colour->getAttrString("tone")), toneBefore);

  ASSERT_EQ(firstLine(window->runEvent("close-window")), "");
  settle();
  EXPECT_EQ(newestPopup(settings), nullptr);
  zan::CByteBuffer now;
  palette->writeBlob(now);
  EXPECT_NE(value(), before);
  EXPECT_EQ(value(), std::vector<uint8_t>(now.data(), now.data() + now.size()))
      << "the parameter holds the palette as it is now";
  EXPECT_EQ(text(colour->getAttrString("tone")), text(expected));
}

// The square and the strip as the colour editor paints them, for hue 0.5
// with the selectors at s 0.25, v 0.75, at UI scales 1 and 2.
class ProductColourGolden : public ProductSettings, public ::testing::WithParamInterface<double>
{
};

TEST_P(ProductColourGolden, SquareAndStrip)
{
  const double s = GetParam();
  build(s);
  zan::CView* settings = nullptr;
  zan::CView* window = openColourEditor(settings);
  ASSERT_NE(window, nullptr);
  zan::CHeadlessSurface* on = surfaceOf(window);
  auto* picker = dynamic_cast<zan::CColorPicker*>(in(window, "color-picker"));
  ASSERT_NE(picker, nullptr);
  auto* list = dynamic_cast<zan::CTextView*>(in(window, "color-picker.color-selector.list"));
  ASSERT_NE(list, nullptr);
  std::string name;
  list->layout()->SelectedParagraph = firstToneEntry(name);
  ASSERT_EQ(firstLine(list->runEventBridged("selected-paragraph-changed", false)), "");
  ASSERT_EQ(text(picker->colorPath()), "ui.palette." + name);
  double x = 0.0, y = 0.0;
  zan::squarePointOfModel(0.25, 0.75, s, x, y);
  picker->setGradPosition(x, y);
  picker->setSpecPosition(0.0, zan::stripPointOfHue(0.5, s));
  on->requestRedraw({0, 0, on->fbWidth(), on->fbHeight()});
  settle();
  EXPECT_DOUBLE_EQ(picker->saturation(), 0.25);
  EXPECT_DOUBLE_EQ(picker->value(), 0.75);

  const zantest::GoldenLimits withinOne{1, 0.0, 1};
  const std::string scale = s == 1.0 ? "scale1" : "scale2";
  for (const char* part : {"grad", "spectrum"}) {
    SCOPED_TRACE(part);
    auto* view = in(window, (std::string("color-picker.color-editor.") + part + "-frame." + part).c_str());
    ASSERT_NE(view, nullptr);
    const zan::CLayoutRect& r = view->area()->totalRect();
    ASSERT_DOUBLE_EQ(r.height, 256 * s);
    const int32_t left = int32_t(r.x), top = int32_t(r.y), w = int32_t(r.width), h = int32_t(r.height);
    ASSERT_LE(left + w, on->fbWidth());
    ASSERT_LE(top + h, on->fbHeight());
    std::vector<uint8_t> picture(size_t(w) * size_t(h) * 4);
    const std::vector<uint8_t>& fb = on->framebuffer();
    for (int32_t row = 0; row < h; ++row)
      for (int32_t col = 0; col < w; ++col) {
        const uint8_t* from = &fb[(size_t(top + row) * size_t(on->fbWidth()) + size_t(left + col)) * 4];
        uint8_t* to = &picture[(size_t(row) * size_t(w) + size_t(col)) * 4];
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 255;
      }
    const std::string name = std::string("colour_editor_") + (part[0] == 'g' ? "square_" : "strip_") + scale;
    EXPECT_TRUE(zantest::matchesGoldenWithin(name, picture.data(), w, h, w * 4, withinOne));
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ProductColourGolden, ::testing::Values(1.0, 2.0));

TEST_F(ProductButtons, ABPairSwapsStatesThroughThePluginControl)
{
  build();
  ASSERT_NE(dynamic_cast<zan::CPluginControl*>(root->findObject(zan::CString("ui.plugin-control"))), nullptr);
  setValue("ramp-type-bridge", 1.0);
  clickView(find<zan::CView>("header.ab-pair.ab-copy"));
  setValue("ramp-type-bridge", 0.0);
  zan::CView* ab = find<zan::CView>("header.ab-pair.ab");
  clickView(ab);
  EXPECT_EQ(value("ramp-type-bridge"), 1.0);
  clickView(ab);
  EXPECT_EQ(value("ramp-type-bridge"), 0.0);
}

TEST_F(ProductPresets, QuickPresetPopupListsTheBanksAndAPickActivatesAFactoryPreset)
{
  build();
  zan::CView* button = find<zan::CView>("header.button-popup-presets-quick");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(text(button->getAttrString("hint")), "Quick preset selector.");
  auto* list = dynamic_cast<zan::CDynListPresets*>(button->findChild(zan::CString("dynlist-presets")));
  ASSERT_NE(list, nullptr);
  clickView(button);
  settle();
  auto* popup = dynamic_cast<zan::CView*>(newestPopup(button));
  ASSERT_NE(popup, nullptr);
  auto* shown = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
  EXPECT_EQ(titles(shown), (std::vector<std::string>{"Session Bank", "Factory ROM"}));

  // Factory preset 3 is not the state yet.
  auto differsFromFactory3 = [this] {
    zan::CWriteSeqBuffer wanted;
    EXPECT_EQ(firstLine(registry()->acquirePreset(true, 3, -1, wanted)), "");
    zan::CByteBuffer bytes;
    wanted.getData(bytes);
    zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
    zan::CAudioPreset factoryPreset;
    EXPECT_EQ(firstLine(factoryPreset.load(reader)), "");
    zan::CAudioPreset now;
    registry()->capturePreset(now, -1);
    int differing = 0;
    for (const auto& entry : factoryPreset.getStates()) {
      const zan::CAudioPreset::CEntry* live = now.findEntry(entry.key);
      differing += !live || bytesOf(live->value) != bytesOf(entry.value);
    }
    return differing > 0;
  };
  EXPECT_TRUE(differsFromFactory3());
  zan::CAttrList result;
  result.findOrInsert("list-id")->value.setInt(2);
  result.findOrInsert("index")->value.setInt(3);
  ASSERT_EQ(firstLine(button->runEvent("popup-result", result)), "");
  settle();
  EXPECT_FALSE(differsFromFactory3());
}

TEST_F(ProductKnobs, UndoRestoresAKnobEditAndRedoBringsItBack)
{
  // The status line leaves the footer once the pointer is there.
  auto clickView = [this](zan::CView* view) {
    const zan::CLayoutRect& r = view->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    moveTo(x, y);
    ASSERT_TRUE(pumpUntilPresented());
    settle();
    pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
    pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
    pointer(surface, zan::CX11RecordType::kButtonRelease, x, y, kButton1Held);
    settle();
  };
  build();
  settle();
  zan::CView* undo = find<zan::CView>("footer.history.button-undo");
  zan::CView* redo = find<zan::CView>("footer.history.button-redo");
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(text(undo->getAttrString("hint")), "Undo change.");
  const Steinberg::Vst::ParamID time = hostId("Time");
  ASSERT_EQ(effect->setParamNormalized(time, 0.25), Steinberg::kResultOk);
  settle();
  zan::CKnob* knob = find<zan::CKnob>("panels.reverb.groove.time.knob-base");
  ASSERT_NE(knob, nullptr);
  const double before = effect->getParamNormalized(time);
  zan::CAttrList parameters;
  parameters.findOrInsert("delta")->value.setDouble(-500.0);
  ASSERT_EQ(firstLine(knob->runEvent("adjust-value", parameters)), "");
  settle();
  const double edited = effect->getParamNormalized(time);
  ASSERT_GT(edited, before);
  EXPECT_EQ(undo->getAttrInt("is-disabled"), 0);
  EXPECT_EQ(redo->getAttrInt("is-disabled"), 1);

  clickView(undo);
  settle();
  EXPECT_NEAR(effect->getParamNormalized(time), before, 1e-9);
  EXPECT_EQ(redo->getAttrInt("is-disabled"), 0);
  clickView(redo);
  settle();
  EXPECT_NEAR(effect->getParamNormalized(time), edited, 1e-9);
}

TEST_F(ProductPresets, InstanceSelectorStepsThroughThePrograms)
{
  build();
  auto* selector = dynamic_cast<zan::CInstancePresetSelector*>(
      root->findObject(zan::CString("ui.main-window.footer.instance-preset-selector")));
  ASSERT_NE(selector, nullptr);
  settle();
  zan::CStringArray programs;
  registry()->getPresetNames(false, programs);
  ASSERT_GT(programs.count(), 1);
  const int32_t current = selector->currentProgram();
  ASSERT_GE(current, 0);
  auto* readout = root->findObject(zan::CString("ui.main-window.footer.instance-preset-selector.preset-name.readout"));
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(text(readout->getAttrString("title")), text(zan::CPresetManager::titleOf(programs[current])));

  zan::CView* nextButton = find<zan::CView>("footer.instance-preset-selector.next");
  ASSERT_NE(nextButton, nullptr);
  // The status line leaves the footer once the pointer is there.
  const zan::CLayoutRect& r = nextButton->area()->totalRect();
  moveTo(r.x + r.width / 2, r.y + r.height / 2);
  ASSERT_TRUE(pumpUntilPresented());
  settle();
  clickView(nextButton);
  settle();
  const int32_t next = (current + 1) % programs.count();
  EXPECT_EQ(selector->currentProgram(), next);
  EXPECT_EQ(text(readout->getAttrString("title")), text(zan::CPresetManager::titleOf(programs[next])));
}

// The control surface in the product's editor ------------------------------------------------

// Dragging slider 3 of 16 by 20 px changes only its time, in one undo
// entry, without a host parameter; with Shift by the fine factor; a double
// click resets it; a click leaves the selection empty, so a scale of the
// times takes every slider.
TEST_F(ProductSurface, DraggingASliderEditsOnlyItsTimeInOneUndoEntry)
{
  place();
  const double h = cs->plotRect.height;
  const double scale = cs->drawingScale();
  const std::vector<double> start = times();
  ASSERT_EQ(start.size(), 16u);
  const int32_t entries = undoEntries();

  dragBy(2, -20.0, 0);
  std::vector<double> now = times();
  for (int32_t k = 0; k < 16; ++k)
    if (k != 2) {
      EXPECT_EQ(now[size_t(k)], start[size_t(k)]) << k;
    }
  const double moved = now[2] - start[2];
  EXPECT_NEAR(moved, 20.0 * scale / h, 1e-3);
  EXPECT_EQ(undoEntries(), entries + 1);
  EXPECT_EQ(hostEdits(), 0);
  EXPECT_TRUE(cs->currentSelection()->isEmpty());
  zan::CUIParam* y = cs->getLayer(0)->param(zan::CControlSurfaceStructs::kParamY);
  for (int32_t k = 0; k < 16; ++k)
    EXPECT_TRUE(cs->isPointSelected(y, k)) << k;

  // With Shift: the fine factor of the global settings.
  auto* settings = dynamic_cast<zan::CGlobalSettings*>(root->findObject(zan::CString("ui.global-settings")));
  ASSERT_NE(settings, nullptr);
  dragBy(2, -20.0, 1u /* Shift */);
  EXPECT_NEAR(times()[2] - now[2], moved * settings->shiftKeyPrecision, 1e-3);
  EXPECT_EQ(undoEntries(), entries + 2);

  // A double click puts it back.
  double x = 0.0, ky = 0.0;
  knobAt(2, x, ky);
  for (int click = 0; click < 2; ++click) {
    pointer(surface, zan::CX11RecordType::kButtonPress, x, ky, 0);
    pointer(surface, zan::CX11RecordType::kButtonRelease, x, ky, kButton1Held);
  }
  settle();
  EXPECT_NEAR(times()[2], start[2], 1e-9);
  EXPECT_EQ(hostEdits(), 0);
}

// Quick preset selectors ---------------------------------------------------------------------

namespace {

TEST_F(ProductQuickSelectors, EachSelectorFollowsItsRegistryStoresAndPresetWindow)
{
  build();
  zan::CView* settings = openSettingsWindow();
  ASSERT_NE(settings, nullptr);
  struct Case
  {
    zan::CObject* selector;
    const char* registry;
    const char* store;
    bool global;
    const char* fileExt;
    const char* fileDescr;
    const char* folderKey;
    const char* window; // what its preset button opens
  };
  auto* reverb = find<zan::CQuickPresetSelector>("footer.reverb-mode.selector");
  auto* spatial = find<zan::CQuickPresetSelector>("footer.spatial-mode.selector");
  const Case cases[] = {
      {reverb, "plugin.param-registry-mode", "mode-presets", false, "", "", "", "ui:win-preset-manager-mode"},
      {spatial, "plugin.param-registry-diff", "diff-presets", false, "", "", "", "ui:win-preset-manager-diff"},
      {colourSelector(settings), "plugin.param-registry-uicolor", "uicolor-presets", true, "ccf",
       "Zandmer compressed color file", "/defpath-colors", "ui:win-preset-manager-uicolor"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.selector, nullptr) << c.registry;
    SCOPED_TRACE(c.registry);
    auto attr = [&](const char* name) { return text(c.selector->getAttrString(name)); };
    EXPECT_EQ(attr("param-registry"), c.registry);
    EXPECT_EQ(attr("store-name"), c.store);
    EXPECT_EQ(attr("store-name-user"), std::string(c.store) + "-user");
    EXPECT_EQ(c.selector->getAttrBool("is-global-data"), c.global);
    EXPECT_EQ(attr("forced-title"), "");
    EXPECT_EQ(attr("forced-title-filter"), "Off*");
    EXPECT_EQ(attr("preset-file-ext"), c.fileExt);
    EXPECT_EQ(attr("preset-file-descr"), c.fileDescr);
    EXPECT_EQ(attr("preset-file-defpath"), c.folderKey);
    EXPECT_NE(static_cast<zan::CQuickPresetSelector*>(c.selector)->registryListenId(),
              zan::CQuickPresetSelector::kNoListen);
    // The mode's name is the title.
    auto* name = dynamic_cast<zan::CUIParam*>(c.selector->findChild(zan::CString("ui-param-title")));
    ASSERT_NE(name, nullptr);
    zan::CString shown;
    name->getValueText(0, shown, zan::kDisplayFull);
    EXPECT_NE(text(shown), "");
    EXPECT_EQ(attr("title"), text(shown));
    auto* presets = dynamic_cast<zan::CObject*>(c.selector->parent->findChild(zan::CString("presets")));
    ASSERT_NE(presets, nullptr);
    zan::CObject* popup = presets->findObject(zan::CString(".popup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(text(popup->children[0]->getAttrString("value")), c.window);
  }
  // The footer's two preset buttons open the smaller windows.
  for (const char* path : {"footer.reverb-mode.presets", "footer.spatial-mode.presets"}) {
    zan::CView* button = find<zan::CView>(path);
    ASSERT_NE(button, nullptr);
    clickInFooter(button);
    auto* window = dynamic_cast<zan::CPresetManager*>(newestPopup(button));
    ASSERT_NE(window, nullptr) << path;
    EXPECT_EQ(text(window->getAttrString("store-name")),
              std::string(path).find("reverb") != std::string::npos ? "mode-presets-user" : "diff-presets-user");
  }
}

TEST_F(ProductQuickSelectors, ReverbModeSelectorListsTheStoredModesAndAPickOrAStepActivatesOne)
{
  build();
  settle();
  ASSERT_EQ(zantest::storeReverbModes(instanceRoot, root, [this] { settle(); }), "");
  auto* selector = find<zan::CQuickPresetSelector>("footer.reverb-mode.selector");
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(text(selector->getAttrString("title")), "Default");
  EXPECT_EQ(value("opcount-bridge"), 24.0);

  clickInFooter(selector);
  const zan::CLayoutRect& r = selector->area()->totalRect();
  zan::CView* popup = newestPopup(selector);
  ASSERT_NE(popup, nullptr);
  auto* shown = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
  EXPECT_EQ(titles(shown), (std::vector<std::string>{"Default", "Wide"}));
  // A popup right above the selector (which lies in the editor's lower
  // half), and nothing preselected.
  EXPECT_EQ(shown->layout()->SelectedParagraph, -1);
  ASSERT_NE(surfaceOf(popup), nullptr);
  EXPECT_EQ(surfaceOf(popup)->kind(), zan::CNativeWindowKind::kPopup);
  EXPECT_NEAR(surfaceOf(popup)->frame().y + surfaceOf(popup)->frame().height, surface->frame().y + r.y, 1.0);

  clickParagraph(popup, 1);
  settle();
  EXPECT_EQ(value("opcount-bridge"), zantest::kWideOperatorCount);
  EXPECT_EQ(text(selector->getAttrString("title")), "Wide");

  // The extra mouse buttons step: the next entry after "Wide" is "Default".
  zan::CAttrList next;
  next.findOrInsert("xbutton")->value.setInt(1);
  ASSERT_EQ(firstLine(selector->runEvent(zan::CString("mouse-xbutton-release"), next)), "");
  settle();
  EXPECT_EQ(value("opcount-bridge"), 24.0);
  EXPECT_EQ(text(selector->getAttrString("title")), "Default");
}

// With nothing stored, each selector lists its embedded list, and stepping
// through it activates every entry in turn and comes back to the first.
TEST_F(ProductQuickSelectors, TheEmbeddedListsAreListedAndEachStepActivatesTheNext)
{
  build();
  settle();
  zan::CView* settings = openSettingsWindow();
  struct Case
  {
    zan::CQuickPresetSelector* selector;
    size_t count;
  };
  const Case cases[] = {{find<zan::CQuickPresetSelector>("footer.reverb-mode.selector"), 9},
                        {find<zan::CQuickPresetSelector>("footer.spatial-mode.selector"), 7},
                        {colourSelector(settings), 7}};
  for (const Case& c : cases) {
    ASSERT_NE(c.selector, nullptr);
    SCOPED_TRACE(text(c.selector->getFullName()));
    const zan::CStringArray& names = c.selector->presetNames();
    ASSERT_EQ(size_t(names.count()), c.count);
    std::vector<std::string> shown;
    for (int32_t i = 0; i < names.count(); ++i)
      shown.push_back(text(names[i]));
    EXPECT_EQ(shown[0].substr(shown[0].find(':') + 1), "Default");
    ASSERT_EQ(firstLine(c.selector->selectNextItem(-1, false)), "");
    settle();
    ASSERT_EQ(firstLine(c.selector->selectNextItem(1, false)), "");
    settle();
    for (size_t i = 1; i <= c.count; ++i) {
      ASSERT_EQ(firstLine(c.selector->selectNextItem(1, false)), "");
      settle();
      const std::string& name = shown[i % c.count];
      EXPECT_EQ(text(c.selector->getAttrString("title")), name.substr(name.find(':') + 1)) << i;
    }
  }
}

TEST_F(ProductQuickSelectors, ColourSchemesGoToAndComeFromColourFiles)
{
  std::filesystem::create_directories(folder());
  zan::CFileDialog::setChooser(&chooser);
  build();
  zan::CView* settings = openSettingsWindow();
  zan::CQuickPresetSelector* selector = colourSelector(settings);
  ASSERT_NE(selector, nullptr);
  zan::CHeadlessSurface* on = surfaceOf(settings);
  ASSERT_NE(on, nullptr);
  const std::vector<uint8_t> colours = palette();
  ASSERT_FALSE(colours.empty());

  // "Save" proposes the scheme's name and writes one preset block.
  const std::string scheme = text(selector->getAttrString("title"));
  ASSERT_NE(scheme, "");
  const std::string saved = (folder() / "scheme.ccf").string();
  chooser.paths = {saved};
  clickIn(on, dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".rows.color-presets.save"))));
  settle();
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].mode, zan::CFileChooserRequest::kSave);
  EXPECT_EQ(chooser.requests[0].fileName, scheme);
  EXPECT_EQ(chooser.requests[0].fileTypes,
            (std::vector<std::pair<std::string, std::string>>{{"ccf", "Zandmer compressed color file"}}));
  chooser.replyAll();
  settle();
  zan::CAudioPreset written;
  ASSERT_TRUE(zan::CPresetFiles::readPresetFile(zan::CString(saved.c_str()), "QMUS", "", written));
  EXPECT_EQ(text(written.getName()), "QMUS:" + scheme);
  EXPECT_NE(written.findEntry(zan::CString("palette")), nullptr);

  // "Load" asks for a file to open; the saved scheme loads.
  chooser.paths = {saved};
  clickIn(on, dynamic_cast<zan::CView*>(settings->findObject(zan::CString(".rows.color-presets.load"))));
  settle();
  ASSERT_EQ(chooser.requests.size(), 2u);
  EXPECT_EQ(chooser.requests[1].mode, zan::CFileChooserRequest::kOpen);
  chooser.replyAll();
  settle();
  EXPECT_EQ(palette(), colours);

  // A cut file ends with the reader's report, a foreign one with the
  // console line; neither changes a colour.
  {
    std::ifstream in(saved, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(folder() / "cut.ccf", std::ios::binary) << whole.substr(0, whole.size() / 2);
  }
  zan::CAudioPreset foreign = written;
  foreign.setName(zan::CString("25w3A:Default"));
  ASSERT_EQ(firstLine(zan::CPresetFiles::writePresetFile(zan::CString((folder() / "foreign.ccf").c_str()), foreign)),
            "");
  auto load = [&](const char* file) {
    zan::CAttrList parameters;
    parameters.findOrInsert("filename")->value.setString(file);
    parameters.findOrInsert("path")->value.setString(zan::CString((folder().string() + "/").c_str()));
    std::string report = firstLine(selector->runEvent(zan::CString("perform-load-preset"), parameters));
    settle();
    return report;
  };
  EXPECT_NE(load("cut.ccf"), "");
  EXPECT_EQ(palette(), colours);
  ConsoleCapture console;
  EXPECT_EQ(load("foreign.ccf"), "");
  EXPECT_EQ(palette(), colours);
  const std::vector<std::string> lines = console.texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error loading preset // " + text(selector->getFullName())),
            lines.end());
}

} // namespace
