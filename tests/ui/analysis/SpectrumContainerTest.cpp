// The spectrum container in the editor's UI parameter world: displays made
// from a run-time template for the main, extra, import and static slots,
// import slots and their labels, colours and the underlay group, static
// spectra with their labels, reference and live snapshots, "freeze", the
// surface's view of the container, and list views made after it.

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/UI/Analysis/Spectrum.h"
#include "Sources/UI/Analysis/SpectrumContainer.h"
#include "Sources/UI/Logic/UIParam.h"
#include "tests/ui/analysis/SpectrumTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using analysistest::SpectrumPacket;
using zan::CSpectrum;
using zan::CSpectrumContainer;
using zantest::firstLine;
using zantest::text;
using Strings = std::vector<std::string>;

// A run-time template for displays: the type and attributes, and the
// three value lists a display reads (channels "1" "2", names "L" "R", group
// "Main").
struct DisplayTemplateBody : windowtest::AttrBody
{
  using AttrBody::AttrBody;
  // Builds the three value lists under the new display. Each list is added, then init, initAttrs
  // and initChilds run in that order, stopping at the first error, and only a fully initialised
  // list receives its texts.
  zan::CError* readChildren(zan::CObject* o) override
  {
    const std::pair<const char*, std::vector<const char*>> lists[] = {
        {"audio-channel-list", {"1", "2"}}, {"audio-channel-names", {"L", "R"}}, {"audio-group-name", {"Main"}}};
    for (const auto& l : lists) {
      zan::CObject* made = nullptr;
      if (zan::CError* e = o->addChild(made, "ui:value-list-manual", l.first, false))
        return e;
      zan::CError* e = made->init();
      if (!e)
        e = made->initAttrs();
      if (!e)
        e = made->initChilds();
      if (e)
        return e;
      zan::CStringArray texts;
      for (const char* item : l.second)
        texts.add(item);
      if (zan::CError* e2 = static_cast<zan::CValueList*>(made)->setValues(texts))
        return e2;
    }
    return nullptr;
  }
};

class SpectrumContainerTest : public analysistest::SpectrumWorld
{
protected:
  void SetUp() override
  {
    SpectrumWorld::SetUp();
    // This second selector, with group index 1, is the extra slot's group.
    makeIn(editor.top, "groups2", "ui:param-group-selector", {{"group-index", "1"}});
    // Displays are "test:spectrum" objects that carry the three lists; labels are plain "content"
    // objects without lists.
    templ("spectrum-tag", "test:spectrum",
          {{"group-selector", "ui.groups"}, {"color-swatch", "ui.swatch"}, {"min-max", "ui.levels"},
           {"min-max-freq", "ui.freq"}, {"viz-name", "spectrum"}},
          true);
    templ("label-tag", "content", {}, false);
    // Three import-slot elements, all 0 at first, so every import slot starts with no export slot.
    describedParam("plugin.modMain.import-slots", "Imports", "0", "16", "0,0,0", "shared::real", true);
    // Two colour groups split by ';'. Group 0, "1,2", gives the main slot 1 and the extra slot 2;
    // with the underlay at 2 the extra slot takes 5, element 0 of group 1.
    describedParam("plugin.modMain.import-color", "Colours", "0", "16", "1,2;5,6", "shared::real", false);
    describedParam("plugin.modMain.underlay", "Underlay", "0", "4", "0", "shared::real", true);
    describedParam("plugin.modMain.static-color", "Static colours", "0", "16", "0,1,2", "shared::real", true);
    // Static data is raw bytes with one empty entry per slot; names and shifts are text, three
    // entries each.
    describedParam("plugin.modMain.static-data", "Static data", "0", "0", ",,", "shared::text", true, zan::kParamRaw);
    describedParam("plugin.modMain.static-enable", "Static shown", "0", "1", "1,1,1", "shared::real", true);
    describedParam("plugin.modMain.static-name", "Static names", "0", "0", "One,Two,Three", "shared::text", true,
                   zan::kParamString);
    describedParam("plugin.modMain.static-shift", "Static shifts", "0", "0", "0,0,0", "shared::text", true,
                   zan::kParamString);
    // Each parameter gets a bridge "<name>-bridge", which params() refers to as
    // "ui.<name>-bridge".
    for (const char* name : {"import-slots", "import-color", "underlay", "static-color", "static-data",
                             "static-enable", "static-name", "static-shift"})
      bridge((std::string(name) + "-bridge").c_str(), ("plugin.modMain." + std::string(name)).c_str());
  }

  std::vector<std::pair<int, std::string>> swatchColours() const override
  {
    // Index 3 has no colour name. Import slot options use 4 for "Red", and static slots use 0 to
    // 2.
    return {{0, "SpecA"}, {1, "SpecB"}, {2, "SpecC"}, {4, "Red"}};
  }

  void templ(const char* name, const char* type, viewtest::Attrs attrs, bool lists)
  {
    // The body is built in pool memory by placement new and owned by templateBody, and the
    // template is then found under its name in root's templates.
    zan::CObject* t = add(root, name, "template");
    if (lists)
      t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(DisplayTemplateBody)))
                                DisplayTemplateBody(type, attrs));
    else
      t->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody)))
                                windowtest::AttrBody(type, attrs));
    root->templates.findOrAdd(name)->value = t;
  }

  // Every UI parameter of the container unless left out; the underlay
  // group comes before the colours, which read it as they register.
  static std::vector<std::pair<const char*, const char*>> params(const std::vector<std::string>& without = {})
  {
    static const std::pair<const char*, const char*> all[] = {
        {"ui-param-import-slots", "ui.import-slots-bridge"}, {"ui-param-spec-underlay-group", "ui.underlay-bridge"},
        {"ui-param-import-color", "ui.import-color-bridge"}, {"ui-param-static-color", "ui.static-color-bridge"},
        {"ui-param-static-data", "ui.static-data-bridge"},     {"ui-param-static-enable", "ui.static-enable-bridge"},
        {"ui-param-static-name", "ui.static-name-bridge"},     {"ui-param-static-shift", "ui.static-shift-bridge"}};
    // Keeps the fixed order of all, dropping only the named entries.
    std::vector<std::pair<const char*, const char*>> out;
    for (const auto& p : all)
      if (std::find(without.begin(), without.end(), p.first) == without.end())
        out.push_back(p);
    return out;
  }

  CSpectrumContainer* container(const Attrs& more = {}, const std::vector<std::pair<const char*, const char*>>& ps = params(),
                                std::string* failure = nullptr)
  {
    Attrs attrs = {{"is-root-view", "1"},
                   {"width", "200"},
                   {"height", "100"},
                   {"color-swatch", "ui.swatch"},
                   {"import-slot-count", "2"},
                   {"viz-name-extra", "spectrum2"},
                   {"group-selector-extra", "ui.groups2"},
                   {"static-spectrum-count-max", "3"},
                   {"export-specimport-list", "ui.imports"},
                   {"export-specstatic-list", "ui.statics"},
                   {"spectrum-tag", "spectrum-tag"},
                   {"export-label-tag", "label-tag"}};
    // Each extra attribute overwrites every default with the same key, or is appended if none has
    // it. An empty value still overrides, which is how tests turn defaults off.
    for (const auto& a : more) {
      bool replaced = false;
      for (auto& b : attrs)
        if (b.first == a.first) {
          b.second = a.second;
          replaced = true;
        }
      if (!replaced)
        attrs.push_back(a);
    }
    auto* made = dynamic_cast<CSpectrumContainer*>(
        makeWithParams(editor.top, "test:spectrum-container", "container", attrs, ps, failure));
    pull();
    return made;
  }

  zan::CObject* listView(const char* name) { return makeIn(editor.top, name, "ui:view", {{"is-root-view", "1"}}); }

  void setValues(CSpectrumContainer* c, int32_t index, const std::vector<double>& values)
  {
    for (size_t i = 0; i < values.size(); ++i)
      c->param(index)->setValue(int32_t(i), -1, value(values[i]));
    pull();
  }

  // "title|color|is-filled" of the list's labels that are not hidden.
  Strings labels(const char* list)
  {
    Strings out;
    zan::CObject* l = editor.top->findChild(list);
    // Labels with "is-hidden" are left out. Each entry joins title, colour and fill with '|', and
    // an empty part means the attribute is empty.
    for (zan::CObject* label : l->children)
      if (!label->getAttrBool("is-hidden"))
        out.push_back(attr(label, "title") + "|" + attr(label, "color") + "|" + attr(label, "is-filled"));
    return out;
  }
};

TEST_F(SpectrumContainerTest, MainAndExtraSlotsGetTheirDisplays)
{
  CSpectrumContainer* c = container();
  ASSERT_NE(c, nullptr);
  const zan::CSpectrumSlot& main = c->mainSlot();
  const zan::CSpectrumSlot& extra = c->extraSlot();
  ASSERT_NE(main.primary, nullptr);
  ASSERT_NE(main.secondary, nullptr);
  ASSERT_NE(extra.primary, nullptr);
  EXPECT_EQ(attr(main.primary, "viz-name"), "spectrum");
  EXPECT_EQ(attr(main.secondary, "viz-name"), "spectrum2");
  EXPECT_TRUE(main.secondary->getAttrBool("is-secondary"));
  EXPECT_EQ(attr(extra.primary, "group-selector"), "ui.groups2");
  // The main display sits at z-index 100 and has no export slot (-1).
  EXPECT_EQ(attr(main.primary, "z-index"), "100 ^");
  EXPECT_EQ(main.primary->exportSlot(), -1);
  // Import-colour defaults: element 0 to the main slot, 1 to the extra.
  EXPECT_EQ(main.colorIndex, 1);
  EXPECT_EQ(extra.colorIndex, 2);
  EXPECT_EQ(main.primary->getAttrInt("color-index"), 1);
  // Static displays: no source, no secondary.
  ASSERT_EQ(c->staticSlots().size(), 3u);
  for (const zan::CSpectrumSlot& s : c->staticSlots()) {
    ASSERT_NE(s.primary, nullptr);
    EXPECT_TRUE(s.primary->isStatic());
    EXPECT_EQ(s.secondary, nullptr);
  }
  EXPECT_EQ(c->getStaticSpectrum(2), c->staticSlots()[2].primary);
  EXPECT_EQ(c->getStaticSpectrum(3), nullptr);
  EXPECT_EQ(c->getStaticSpectrum(-1), nullptr);

  // Without "group-selector-extra" there is no extra slot.
  CSpectrumContainer* plain = container({{"group-selector-extra", ""}, {"viz-name-extra", ""}});
  EXPECT_FALSE(plain->extraSlot().isEnabled);
  EXPECT_EQ(plain->extraSlot().primary, nullptr);
  EXPECT_EQ(plain->mainSlot().secondary, nullptr);
  EXPECT_EQ(plain->getSpectrum(zan::CControlSurfaceSpectra::kReplacing), nullptr);
}

TEST_F(SpectrumContainerTest, ImportSlotsFollowTheirParameterAndNameTheirLabels)
{
  listView("imports");
  // Options follow backquotes in a name: opt1 sets the colour index and opt2 the fill, as the
  // checks below show.
  slotNames({{0, "Bus A"}, {1, "Bus B`opt1=4`opt2=0"}, {2, "Bus C"}});
  // The parameter's three elements grow the array from one slot.
  CSpectrumContainer* c = container({{"import-slot-count", "1"}});
  // Each value minus one is the export slot. Value 0 leaves slot 0 disabled at -1, 3 maps slot 1
  // to export slot 2, and 1 maps slot 2 to export slot 0.
  setValues(c, CSpectrumContainer::kImportSlotsParam, {0, 3, 1});
  const auto& slots = c->importSlots();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_FALSE(slots[0].isEnabled);
  EXPECT_EQ(slots[0].primary, nullptr);
  const int32_t expected[] = {-1, 2, 0};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots[i].exportSlot, expected[i]) << i;
    EXPECT_TRUE(slots[i].isImported) << i;
  }
  ASSERT_NE(slots[1].primary, nullptr);
  EXPECT_EQ(slots[1].primary->exportSlot(), 2);
  EXPECT_EQ(slots[2].primary->exportSlot(), 0);
  EXPECT_EQ(attr(slots[1].primary, "z-index"), "1 ^");
  EXPECT_EQ(attr(slots[1].secondary, "viz-name"), "spectrum2");
  // Labels follow the export slots: slot 1 is named by export 2, "Bus C", and slot 2 by export 0,
  // "Bus A". Neither has a colour name, and both are filled.
  EXPECT_EQ(labels("imports"), (Strings{"Bus C||1", "Bus A||1"}));

  // Slot 2 moves to export slot 1, whose name carries colour and fill:
  // new displays there, slot 1 keeps its own.
  CSpectrum* kept = slots[1].primary;
  CSpectrum* moved = slots[2].primary;
  // Value 2 moves slot 2 to export slot 1, "Bus B" with opt1=4 and opt2=0, giving colour 4 ("Red")
  // and no fill.
  setValues(c, CSpectrumContainer::kImportSlotsParam, {0, 3, 2});
  EXPECT_EQ(slots[1].primary, kept);
  ASSERT_NE(slots[2].primary, nullptr);
  EXPECT_NE(slots[2].primary, moved);
  EXPECT_EQ(slots[2].primary->exportSlot(), 1);
  EXPECT_EQ(slots[2].colorIndex, 4);
  EXPECT_FALSE(slots[2].isFilled);
  EXPECT_EQ(slots[1].colorIndex, 0); // no options: as it was
  EXPECT_EQ(labels("imports"), (Strings{"Bus C||1", "Bus B|Red|0"}));

  // New names reapply the parameter.
  slotNames({{0, "Bus A"}, {1, "Bus B"}, {2, "Bus C`opt1=2`opt2=1"}});
  EXPECT_EQ(slots[1].colorIndex, 2);
  EXPECT_TRUE(slots[1].isFilled);
  EXPECT_EQ(slots[1].primary->getAttrInt("color-index"), 2);
  EXPECT_EQ(labels("imports"), (Strings{"Bus C|SpecC|1", "Bus B||1"}));
}

TEST_F(SpectrumContainerTest, ExtraSlotColourFromTheUnderlayGroup)
{
  // Without the group parameter the colours fail as they arrive.
  CSpectrumContainer* missing =
      container({{"use-underlay", "1"}}, params({"ui-param-spec-underlay-group", "ui-param-import-color"}));
  EXPECT_EQ(uiParamFailure(missing, "ui-param-import-color", {{"bridge", "ui.import-color-bridge"}, {"element", "0"}}),
            "Unable to find underlay group UI parameter.");
  // A change call with no parameter returns no error.
  EXPECT_EQ(firstLine(missing->onUIParamChange(nullptr, 0, 0)), "");

  CSpectrumContainer* c = container({{"use-underlay", "1"}});
  EXPECT_EQ(c->extraSlot().colorIndex, 0); // group parameter at 0
  // Group 2: element 0 of the colours in group index 1.
  setValues(c, CSpectrumContainer::kUnderlayGroupParam, {2});
  EXPECT_EQ(c->mainSlot().colorIndex, 1);
  EXPECT_EQ(c->extraSlot().colorIndex, 5);
  EXPECT_EQ(c->extraSlot().primary->getAttrInt("color-index"), 5);
}

TEST_F(SpectrumContainerTest, StaticSlotsShowStoredSpectraAndLabelTheVisibleOnes)
{
  zan::CObject* list = listView("statics");
  CSpectrumContainer* c = container();
  // Static slot i gets reference shape i.
  for (uint32_t element = 0; element < 3; ++element)
    ASSERT_EQ(firstLine(c->storeReferenceSpectrum(element, int32_t(element))), "");
  pull();
  zan::CUIParam* shift = c->param(CSpectrumContainer::kStaticShiftParam);
  // Text "3,5" reads as 3.5, with the comma as decimal point, while "abc" reads as 0.
  shift->setValueText(0, "3,5", 0);
  shift->setValueText(1, "abc", 0);
  pull();
  // Five labels there before a rebuild with three spectra shown: the first
  // two go, the others are retitled.
  std::vector<zan::CObject*> old;
  for (int i = 0; i < 5; ++i)
    old.push_back(makeIn(list, "label", "content", {{"title", "old"}}));
  ASSERT_EQ(firstLine(c->onSpecstaticListReady()), "");
  // The kept labels are the old objects at positions 2 to 4, not new ones.
  ASSERT_EQ(list->children.count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(list->children[i], old[size_t(i) + 2]);
  EXPECT_EQ(labels("statics"), (Strings{"One|SpecA|", "Two|SpecB|", "Three|SpecC|"}));

  const auto& slots = c->staticSlots();
  EXPECT_DOUBLE_EQ(slots[0].gainShift, 3.5);
  EXPECT_DOUBLE_EQ(slots[1].gainShift, 0.0);
  EXPECT_DOUBLE_EQ(slots[0].primary->curve().gainShift, 3.5);
  for (const auto& s : slots) {
    ASSERT_NE(s.primary->getStaticPacket(), nullptr);
    // Every stored reference spectrum has 2049 values.
    EXPECT_EQ(s.primary->getStaticPacket()->values.count(), 2049);
  }

  // 0.4 hides a slot and its label, 0.5 shows.
  setValues(c, CSpectrumContainer::kStaticEnableParam, {1.0, 0.4, 0.5});
  EXPECT_TRUE(slots[0].isVisible);
  EXPECT_FALSE(slots[1].isVisible);
  EXPECT_TRUE(slots[2].isVisible);
  EXPECT_TRUE(slots[1].primary->getAttrBool("is-hidden"));
  EXPECT_FALSE(slots[2].primary->getAttrBool("is-hidden"));
  EXPECT_EQ(labels("statics"), (Strings{"One|SpecA|", "Three|SpecC|"}));
  // The hidden slot's label is removed from the list, not just hidden.
  EXPECT_EQ(list->children.count(), 2);
}

TEST_F(SpectrumContainerTest, ReferenceShapesStoreLevelsAndEnableTheSlot)
{
  CSpectrumContainer* c = container();
  zan::CUIParam* data = c->param(CSpectrumContainer::kStaticDataParam);
  // All static slots are disabled first, so the store must be what enables slot 0.
  setValues(c, CSpectrumContainer::kStaticEnableParam, {0.0, 0.0, 0.0});
  // Shape 8 stores no bytes and leaves slot 0 hidden, while shape 1 stores data and makes the slot
  // visible.
  ASSERT_EQ(firstLine(c->storeReferenceSpectrum(0, 8)), "");
  pull();
  EXPECT_EQ(data->getValueData(0, 0)->size(), 0u);
  EXPECT_FALSE(c->staticSlots()[0].isVisible);

  ASSERT_EQ(firstLine(c->storeReferenceSpectrum(0, 1)), "");
  pull();
  EXPECT_TRUE(c->staticSlots()[0].isVisible);
  const zan::CAudioVizDataSpectrum* p = c->getStaticSpectrum(0)->getStaticPacket();
  ASSERT_NE(p, nullptr);
  // Bin 93 lies near 1 kHz, bin 186 an octave higher: 3 dB lower, within
  // the data set's 12-bit level steps.
  const double dB = 20.0 * std::log10(p->values[186] / p->values[93]);
  EXPECT_NEAR(dB, -3.0, 0.1);
  EXPECT_NEAR(20.0 * std::log10(p->values[93]), -45.0, 0.1);
}

TEST_F(SpectrumContainerTest, LiveSpectraForTheSurfaceAndSnapshots)
{
  CSpectrumContainer* c = container();
  const zan::CSpectrumSlot& main = c->mainSlot();
  zan::CControlSurfaceSpectra* spectra = c;
  // The container answers the surface's queries: first is the main primary, second the main
  // secondary, replacing the extra primary, and any other kind gives null.
  EXPECT_EQ(spectra->getSpectrum(zan::CControlSurfaceSpectra::kFirst), main.primary);
  EXPECT_EQ(spectra->getSpectrum(zan::CControlSurfaceSpectra::kSecond), main.secondary);
  EXPECT_EQ(spectra->getSpectrum(zan::CControlSurfaceSpectra::kReplacing), c->extraSlot().primary);
  EXPECT_EQ(spectra->getSpectrum(7), nullptr);

  sendSpectra({{0, 0, -1, 0.25}});
  main.primary->updateCurve();
  EXPECT_TRUE(c->hasLiveData(0));
  EXPECT_FALSE(c->hasLiveData(1));
  EXPECT_FALSE(c->extraSlot().primary->hasData()); // group 1 took nothing

  // What the surface's level read-out computes through the interface: the
  // extra slot's group at twice the magnitude lies 6.02 dB above.
  sendSpectra({{0, 1, -1, 0.5}});
  zan::CLayoutRect area;
  area.width = 200.0;
  area.height = 100.0;
  for (CSpectrum* d : {main.primary, c->extraSlot().primary}) {
    ASSERT_EQ(firstLine(d->handleViewAreaUpdate(area, area)), "");
    ASSERT_TRUE(d->prepare());
  }
  double levels[2] = {};
  const int32_t which[2] = {zan::CControlSurfaceSpectra::kFirst, zan::CControlSurfaceSpectra::kReplacing};
  for (int i = 0; i < 2; ++i) {
    zan::CControlSurfaceSpectrum* spectrum = spectra->getSpectrum(which[i]);
    ASSERT_TRUE(spectrum->hasData());
    zan::CSpectrumDisplayCurve curve;
    spectrum->getDisplayCurve(curve);
    ASSERT_EQ(curve.columns, 200);
    // xy interleaves x and y, so index 201 is the y of column 100. That y is mapped back to dB
    // linearly between a0/a1 and hi/lo.
    const double y = curve.xy[2 * 100 + 1];
    levels[i] = curve.a0 - (curve.a1 - curve.a0) * (y - curve.hi) / (curve.hi - curve.lo);
  }
  // Twice the magnitude is 20·log10(2) = 6.0206 dB.
  EXPECT_NEAR(levels[1] - levels[0], 6.0206, 1e-6);

  setValues(c, CSpectrumContainer::kStaticEnableParam, {0.0, 0.0, 0.0});
  // The main display's live spectrum goes into static slot 2 and makes it visible; its value 3
  // lies within 0.003 of the sent 0.25.
  ASSERT_EQ(firstLine(c->storeLiveSpectrum(2, 0)), "");
  pull();
  EXPECT_TRUE(c->staticSlots()[2].isVisible);
  const zan::CAudioVizDataSpectrum* p = c->getStaticSpectrum(2)->getStaticPacket();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->values.count(), 9);
  EXPECT_NEAR(p->values[3], 0.25, 0.003);
  // Nothing from a display without data.
  ASSERT_EQ(firstLine(c->storeLiveSpectrum(1, 1)), "");
  pull();
  EXPECT_EQ(c->param(CSpectrumContainer::kStaticDataParam)->getValueData(1, 0)->size(), 0u);

  c->resetLiveSpectra();
  // Curves are updated after the reset so that the data checks see its effect.
  main.primary->updateCurve();
  c->getStaticSpectrum(2)->updateCurve();
  EXPECT_FALSE(c->hasLiveData(0));
  EXPECT_TRUE(c->getStaticSpectrum(2)->hasData()); // static slots keep theirs
}

TEST_F(SpectrumContainerTest, FreezeReachesLiveAndImportedDisplaysOnly)
{
  makeIn(listView("panel"), "hold", "ui:button-base", {});
  CSpectrumContainer* c = container();
  // Import slot 0 is set to 1, export slot 0, so it has displays to hold.
  setValues(c, CSpectrumContainer::kImportSlotsParam, {1, 0, 0});
  zan::CAttrList p;
  // The freeze event names a button as source with state "false". Every existing live and imported
  // display is then held, but the static ones are not.
  p.findOrInsert("source")->value.setString("ui.panel.hold");
  p.findOrInsert("state")->value.setString("false");
  ASSERT_EQ(firstLine(c->runEvent("freeze", p)), "");
  const zan::CSpectrumSlot* live[] = {&c->mainSlot(), &c->extraSlot(), &c->importSlots()[0]};
  for (const zan::CSpectrumSlot* s : live)
    for (CSpectrum* d : {s->primary, s->secondary}) {
      if (d) {
        EXPECT_TRUE(d->isHeld()) << text(d->getFullName());
      }
    }
  EXPECT_FALSE(c->staticSlots()[0].primary->isHeld());
}

TEST_F(SpectrumContainerTest, ListsMadeLaterAreFilledWhenTheyAreReady)
{
  slotNames({{0, "Bus A"}});
  CSpectrumContainer* c = container();
  // Import slot 0 goes to export slot 0, "Bus A", and static slot 1 gets a reference before either
  // list view exists; the labels appear once the lists are made.
  setValues(c, CSpectrumContainer::kImportSlotsParam, {1, 0, 0});
  ASSERT_EQ(firstLine(c->storeReferenceSpectrum(1, 0)), "");
  pull();
  listView("imports");
  listView("statics");
  EXPECT_EQ(labels("imports"), (Strings{"Bus A||1"}));
  // Only static slot 1 holds data, so only "Two" appears.
  EXPECT_EQ(labels("statics"), (Strings{"Two|SpecB|"}));
}

TEST_F(SpectrumContainerTest, StoredBytesThatAreNoDataSetLeaveTheDisplay)
{
  CSpectrumContainer* c = container();
  ASSERT_EQ(firstLine(c->storeReferenceSpectrum(0, 2)), "");
  pull();
  const zan::CAudioVizDataSpectrum* p = c->getStaticSpectrum(0)->getStaticPacket();
  ASSERT_NE(p, nullptr);
  // The value before the cut, to show that it survives.
  const double before = p->values[100];
  // The data set cut after 12 bytes.
  zan::CUIParam* data = c->param(CSpectrumContainer::kStaticDataParam);
  zan::CByteBuffer cut;
  cut.setSize(12);
  std::copy(data->getValueData(0, 0)->data(), data->getValueData(0, 0)->data() + 12, cut.data());
  data->setValueData(0, 0, cut);
  pull();
  // The 12 bytes no longer parse, so the change reports an error, and the display keeps its
  // earlier packet of 2049 values unchanged.
  EXPECT_NE(firstLine(c->onUIParamChange(data, 0, 0)), "");
  ASSERT_NE(c->getStaticSpectrum(0)->getStaticPacket(), nullptr);
  EXPECT_EQ(c->getStaticSpectrum(0)->getStaticPacket()->values.count(), 2049);
  EXPECT_EQ(c->getStaticSpectrum(0)->getStaticPacket()->values[100], before);
}

} // namespace
