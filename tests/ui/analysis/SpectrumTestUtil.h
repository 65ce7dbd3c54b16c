#pragma once
// The spectrum displays' world: the meter world's exchange, group selector
// ("ui.groups", group 0) and palette, plus the colour swatch "ui.swatch",
// the frequency range "ui.freq" (20 Hz .. 20 kHz, log) and the level range
// "ui.levels" (-100 .. 0 dB); spectrum packets and export slot names sent
// as the audio side sends them.

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/Spectrum.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/analysis/AnalysisTestUtil.h"

#include <string>
#include <utility>
#include <vector>

namespace analysistest {

// One spectrum packet as the audio side sends it: 9 bins of level, or
// values when given, of an FFT of fftSize at 48 kHz.
struct SpectrumPacket
{
  uint32_t channel;
  uint32_t group = 0;
  int32_t exportSlot = -1;
  double level = 0.5;
  std::vector<double> values = {};
  uint32_t fftSize = 16;
};

class SpectrumWorld : public AnalysisWorld
{
protected:
  void SetUp() override
  {
    AnalysisWorld::SetUp();
    makeMeterWorld();
    shared = dynamic_cast<zan::CWindowSharedData*>(editor.top->findChild("window-shared-data"));
    zan::CObject* swatch = nullptr;
    ASSERT_EQ(firstLine(editor.top->addChild(swatch, "ui:color-swatch", "swatch", false)), "");
    ASSERT_EQ(firstLine(swatch->init()), "");
    for (const auto& c : swatchColours())
      makeIn(swatch, ("c" + std::to_string(c.first)).c_str(), "content",
             {{"is-color", "1"}, {"index", std::to_string(c.first)}, {"color", c.second}});
    ASSERT_EQ(firstLine(swatch->initChilds()), "");
    makeIn(editor.top, "freq", "ui:min-max", {{"min", "20"}, {"max", "20000"}, {"is-log", "1"}, {"scale-power", "1"}});
    makeIn(editor.top, "levels", "ui:min-max", {{"min", "-100"}, {"max", "0"}});
  }

  // The swatch's entries: index, palette colour name.
  virtual std::vector<std::pair<int, std::string>> swatchColours() const { return {}; }

  // A display made as the container makes it: attributes, init, its three
  // value lists (channels, names, group name), then initChilds.
  // params: UI parameter children of the definition data (name, bridge).
  zan::CSpectrum* display(const Attrs& more, const std::vector<const char*>& channels, std::string* failure = nullptr,
                          const std::vector<std::pair<const char*, const char*>>& params = {})
  {
    Attrs attrs = {{"is-root-view", "1"},   {"group-selector", "ui.groups"}, {"color-swatch", "ui.swatch"},
                   {"min-max", "ui.levels"}, {"min-max-freq", "ui.freq"}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(editor.top->addChild(made, "test:spectrum", ("spectrum" + std::to_string(++made_)).c_str(), false)), "");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    std::string report = firstLine(made->init());
    if (report.empty())
      report = firstLine(made->initAttrs());
    if (report.empty()) {
      list(made, "audio-channel-list", channels);
      list(made, "audio-channel-names", {"L", "R"});
      list(made, "audio-group-name", {"Main"});
      for (const auto& p : params)
        uiParam(made, p.first, {{"bridge", p.second}, {"element", "0"}});
      report = firstLine(made->initChilds());
    }
    if (failure)
      *failure = report;
    else
      EXPECT_EQ(report, "");
    return dynamic_cast<zan::CSpectrum*>(made);
  }

  zan::CValueList* list(zan::CObject* parent, const char* name, const std::vector<const char*>& items)
  {
    auto* made = dynamic_cast<zan::CValueList*>(makeIn(parent, name, "ui:value-list-manual", {}));
    zan::CStringArray texts;
    for (const char* item : items)
      texts.add(item);
    EXPECT_EQ(firstLine(made->setValues(texts)), "");
    return made;
  }

  // Sends the packets of one source as a "viz-data" message due now.
  void sendSpectra(const std::vector<SpectrumPacket>& packets, const char* name = "spectrum")
  {
    zan::CWriteSeqBuffer w;
    str(w, "viz-data");
    f64(w, 1e6);
    u32(w, uint32_t(packets.size()));
    str(w, name);
    for (const SpectrumPacket& s : packets) {
      zan::CAudioVizDataSpectrum p;
      p.channel = s.channel;
      p.group = s.group;
      p.exportSlot = s.exportSlot;
      if (s.values.empty())
        for (int i = 0; i < 9; ++i)
          p.values.add(s.level);
      for (double v : s.values)
        p.values.add(v);
      p.scalar1 = 48000.0;
      p.scalar2 = s.fftSize;
      zan::CWriteSeqBuffer scratch;
      EXPECT_EQ(firstLine(p.writeRecord(w, scratch)), "");
    }
    u32(w, 0);
    EXPECT_EQ(deliver(editor.client, w), "");
  }

  // The exchange's export slot names as the audio side sends them.
  void slotNames(const std::vector<std::pair<uint32_t, const char*>>& names)
  {
    zan::CWriteSeqBuffer m;
    message(m, "export-slot-names", {uint32_t(names.size())});
    for (const auto& n : names) {
      u32(m, n.first);
      str(m, n.second);
    }
    EXPECT_EQ(deliver(editor.client, m), "");
  }

  zan::CWindowSharedData* shared = nullptr;
  int made_ = 0;
};

} // namespace analysistest
