/*
 * Registers the creators for every "test:" type string that the analysis tests make. The product's
 * type tables name none of these display classes, so the objects can only be created after this
 * has run. The analysis fixture's SetUp calls it before each test. Each entry pairs a type string
 * with a creator and a class initialiser. A failed registration fails the test that is being set
 * up.
 */
#include "Sources/UI/Analysis/DynListAudioExportSlots.h"
#include "Sources/UI/Analysis/LevelMeterBase.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Analysis/SampleRateMonitor.h"
#include "Sources/UI/Analysis/Spectrum.h"
#include "Sources/UI/Analysis/SpectrumContainer.h"
#include "Sources/UI/Controls/ProgressBar.h"
#include "tests/ui/analysis/AnalysisTestUtil.h"

namespace analysistest {

void registerAnalysisTypes()
{
  static const zan::CCreatorEntry table[] = {
      {"test:sample-rate-monitor", &zan::CSampleRateMonitor::createObject, &zan::CSampleRateMonitor::initObjectClass},
      {"test:dynlist-export-slots", &zan::CDynListAudioExportSlots::createObject,
       &zan::CDynListAudioExportSlots::initObjectClass},
      {"test:level-meter", &zan::CLevelMeterBase::createObject, &zan::CLevelMeterBase::initObjectClass},
      {"test:level-meter-listener", &zan::CLevelMeterListener::createObject,
       &zan::CLevelMeterListener::initObjectClass},
      {"test:spectrum", &zan::CSpectrum::createObject, &zan::CSpectrum::initObjectClass},
      {"test:progress-bar", &zan::CProgressBar::createObject, &zan::CProgressBar::initObjectClass},
      {"test:spectrum-container", &zan::CSpectrumContainer::createObject,
       &zan::CSpectrumContainer::initObjectClass},
      {"test:meter-owner", &RecordingOwner::createObject, &zan::CObject::initObjectClass},
      {"test:event-counter", &EventCounter::createObject, &EventCounter::initObjectClass},
      {"", nullptr, nullptr}};
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
}

} // namespace analysistest
