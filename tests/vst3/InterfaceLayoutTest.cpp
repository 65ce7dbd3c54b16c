// The layer against the published facts hosts rely on: every interface
// identifier byte for byte, the sizes and offsets of the records, and the
// slot of every method in its interface's table.

#include "vst3/AttributeList.h"
#include "vst3/AudioProcessor.h"
#include "vst3/ChannelContext.h"
#include "vst3/Component.h"
#include "vst3/ConnectionPoint.h"
#include "vst3/EditController.h"
#include "vst3/Events.h"
#include "vst3/Factory.h"
#include "vst3/HostApplication.h"
#include "vst3/ParameterChanges.h"
#include "vst3/PlugView.h"
#include "vst3/RunLoop.h"
#include "vst3/Stream.h"
#include "vst3/UnitInfo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Renders exactly 16 bytes as 32 uppercase hex digits, two per byte, in memory order and high
// nibble first, so the text shows how the identifier is actually stored rather than how its words
// were written; bytes must point at 16 readable bytes, and no terminator is read or needed.
std::string hex(const char* bytes)
{
  // Indexed by a nibble value 0 to 15; the array's own terminating zero is never reached.
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // The cast to uint8_t comes before the shift so a byte with its top bit set gives a positive
    // index even where char is signed: byte 0xC0 is -64 as a signed char, but 192 after the cast,
    // and 192 >> 4 = 12 picks 'C' while 192 & 0xF = 0 picks '0'.
    text += kDigits[uint8_t(bytes[i]) >> 4];
    text += kDigits[uint8_t(bytes[i]) & 0xF];
  }
  // Always 32 characters long, the same length as each published string, so a wrong byte shows up
  // as a differing digit pair instead of a length mismatch.
  return text;
}

// Passes only where the stored bytes of each identifier come out in exactly the digit order of its
// published string; a layout that stores any word of an identifier with its bytes in another order
// fails here even though the same values are present.
TEST(Vst3Layout, EveryInterfaceIdIsThePublishedBytes)
{
  // One row per interface: name labels the failure message, iid is the layer's identifier read
  // through hex, and published is the expected 32-digit text.
  struct Case
  {
    const char* name;
    const char* iid;
    const char* published; // the four words as written, in order
  };
  // Each row pairs an interface's name with its own iid member, so a typo in the iid on one
  // interface fails only that row.
  const Case cases[] = {
      {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046"},
      {"IPluginBase", IPluginBase::iid, "22888DDB156E45AE8358B34808190625"},
      {"IPluginFactory", IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
      {"IPluginFactory2", IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
      {"IPluginFactory3", IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931"},
      {"IComponent", IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
      {"IAudioProcessor", IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
      {"IEditController", IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
      {"IEditController2", IEditController2::iid, "7F4EFE59F3204967AC27A3AEAFB63038"},
      {"IComponentHandler", IComponentHandler::iid, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
      {"IUnitHandler", IUnitHandler::iid, "4B5147F84654486B8DAB30BA163A3C56"},
      {"IUnitInfo", IUnitInfo::iid, "3D4BD6B5913A4FD2A886E768A5EB92C1"},
      {"IParamValueQueue", IParamValueQueue::iid, "01263A18ED074F6F98C9D3564686F9BA"},
      {"IParameterChanges", IParameterChanges::iid, "A47796630BB64A56B44384A8466FEB9D"},
      {"IEventList", IEventList::iid, "3A2C4214346349FEB2C4F397B9695A44"},
      {"IConnectionPoint", IConnectionPoint::iid, "70A4156F6E6E4026989148BFAA60D8D1"},
      {"IAttributeList", IAttributeList::iid, "1E5F0AEBCC7F4533A254401138AD5EE4"},
      {"IHostApplication", IHostApplication::iid, "58E595CCDB2D49698B6AAF8C36A664E5"},
      {"ChannelContext::IInfoListener", ChannelContext::IInfoListener::iid, "0F1947818D984ADABBA0C1EFC011D8D0"},
      {"IBStream", IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
      {"IPlugView", IPlugView::iid, "5BC32507D06049EAA6151B522B755B29"},
      {"IPlugFrame", IPlugFrame::iid, "367FAF01AFA946938D4DA2A0ED0882A3"},
      {"IPlugViewContentScaleSupport", IPlugViewContentScaleSupport::iid, "65ED96908AC445258AADEF7A72EA703F"},
      {"Linux::IRunLoop", Linux::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
      {"Linux::IEventHandler", Linux::IEventHandler::iid, "561E65C913A0496F813A2C35654D7983"},
      {"Linux::ITimerHandler", Linux::ITimerHandler::iid, "10BDD94F41424774821FAD8FECA72CA9"},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every wrong
  // identifier, each tagged with its name.
  for (const Case& c : cases)
    EXPECT_EQ(hex(c.iid), c.published) << c.name;
}

// Checks in bytes the record sizes and field offsets that a host and plug-in must agree on; gaps
// between offsets follow from the numbers, e.g. ParameterInfo::title at 4 and units at 516 leave
// 512 bytes from the start of title to the start of units.
TEST(Vst3Layout, RecordsHaveThePublishedSizesAndOffsets)
{
  // actual is a compile-time constant from sizeof or offsetof on this build; published is the
  // expected byte count; what names the row in a failure.
  struct Case
  {
    const char* what;
    size_t actual;
    size_t published;
  };
  // Sizes alone can match while fields have moved, so the rows also pin offsets, including odd
  // ones such as Event::type at 18 in a 48-byte Event, which shift if field order, types or
  // packing change.
  const Case cases[] = {
      {"sizeof ParameterInfo", sizeof(ParameterInfo), 792},
      {"ParameterInfo::title", offsetof(ParameterInfo, title), 4},
      {"ParameterInfo::units", offsetof(ParameterInfo, units), 516},
      {"ParameterInfo::defaultNormalizedValue", offsetof(ParameterInfo, defaultNormalizedValue), 776},
      {"ParameterInfo::flags", offsetof(ParameterInfo, flags), 788},
      {"sizeof PFactoryInfo", sizeof(PFactoryInfo), 452},
      {"sizeof PClassInfo", sizeof(PClassInfo), 116},
      {"sizeof PClassInfo2", sizeof(PClassInfo2), 440},
      {"PClassInfo2::subCategories", offsetof(PClassInfo2, subCategories), 120},
      {"sizeof PClassInfoW", sizeof(PClassInfoW), 696},
      {"PClassInfoW::sdkVersion", offsetof(PClassInfoW, sdkVersion), 568},
      {"sizeof ProcessData", sizeof(ProcessData), 80},
      {"ProcessData::inputs", offsetof(ProcessData, inputs), 24},
      {"ProcessData::inputParameterChanges", offsetof(ProcessData, inputParameterChanges), 40},
      {"ProcessData::processContext", offsetof(ProcessData, processContext), 72},
      {"sizeof AudioBusBuffers", sizeof(AudioBusBuffers), 24},
      {"AudioBusBuffers::silenceFlags", offsetof(AudioBusBuffers, silenceFlags), 8},
      {"AudioBusBuffers::channelBuffers64", offsetof(AudioBusBuffers, channelBuffers64), 16},
      {"sizeof BusInfo", sizeof(BusInfo), 276},
      {"BusInfo::flags", offsetof(BusInfo, flags), 272},
      {"sizeof RoutingInfo", sizeof(RoutingInfo), 12},
      {"sizeof ProcessSetup", sizeof(ProcessSetup), 24},
      {"ProcessSetup::sampleRate", offsetof(ProcessSetup, sampleRate), 16},
      {"sizeof ProcessContext", sizeof(ProcessContext), 112},
      {"ProcessContext::tempo", offsetof(ProcessContext, tempo), 72},
      {"ProcessContext::samplesToNextClock", offsetof(ProcessContext, samplesToNextClock), 104},
      {"sizeof UnitInfo", sizeof(UnitInfo), 268},
      {"sizeof ProgramListInfo", sizeof(ProgramListInfo), 264},
      {"sizeof ViewRect", sizeof(ViewRect), 16},
      {"sizeof Event", sizeof(Event), 48},
      {"Event::type", offsetof(Event, type), 18},
  };
  // Every row is checked and reported on its own, so a single run lists all records whose size or
  // offset differs.
  for (const Case& c : cases)
    EXPECT_EQ(c.actual, c.published) << c.what;
}

// The table slot of a virtual method: the Itanium ABI keeps one plus the
// slot's byte offset in a pointer to a virtual member function.
template <typename Method>
int slotOf(Method method)
{
  // Under the representation relied on here a pointer to member function is a function word plus a
  // this-adjustment word; on a target where it is not two words the file fails to build instead of
  // reading the wrong bytes.
  static_assert(sizeof(Method) == 2 * sizeof(void*), "a pointer to member function is two words");
  // Two unsigned words sized to hold the pointer's raw representation.
  uintptr_t words[2];
  // memcpy copies the bits without reinterpreting the pointer object through another type.
  std::memcpy(words, &method, sizeof words);
  // For a virtual method the first word is odd by one relative to the pointer size: on a 64-bit
  // target slot 3 has byte offset 24, stored as 25, and 25 % 8 == 1; a plain function address is
  // aligned and fails this check.
  EXPECT_EQ(words[0] % sizeof(void*), 1u) << "not a virtual method";
  // The second word is the this-adjustment; it is 0 only when the method is reached through the
  // class's primary table, so a nonzero value means the slot number would refer to a different
  // table.
  EXPECT_EQ(words[1], 0u) << "not in the interface's primary table";
  // Strips the one and scales by pointer size: (25 - 1) / 8 = 3 on a 64-bit target; on a failed
  // check above a number is still returned, but the test already records the failure.
  return int((words[0] - 1) / sizeof(void*));
}

// Each interface's methods in the published order must sit in slots 0, 1, 2, ...
TEST(Vst3Layout, MethodsSitInThePublishedSlots)
{
  // slots holds the slot numbers of the interface's methods in the order they are listed, which is
  // the published declaration order.
  struct Case
  {
    const char* name;
    std::vector<int> slots;
  };
  // slotOf runs while this array is built, so its own EXPECT failures are reported here, before
  // any case name is attached; each list starts with the three FUnknown methods, which must land
  // in slots 0, 1 and 2 in every interface.
  const Case cases[] = {
      {"FUnknown", {slotOf(&FUnknown::queryInterface), slotOf(&FUnknown::addRef), slotOf(&FUnknown::release)}},
      {"IPluginBase",
       {slotOf(&IPluginBase::queryInterface), slotOf(&IPluginBase::addRef), slotOf(&IPluginBase::release),
        slotOf(&IPluginBase::initialize), slotOf(&IPluginBase::terminate)}},
      {"IPluginFactory3",
       {slotOf(&IPluginFactory3::queryInterface), slotOf(&IPluginFactory3::addRef),
        slotOf(&IPluginFactory3::release), slotOf(&IPluginFactory3::getFactoryInfo),
        slotOf(&IPluginFactory3::countClasses), slotOf(&IPluginFactory3::getClassInfo),
        slotOf(&IPluginFactory3::createInstance), slotOf(&IPluginFactory3::getClassInfo2),
        slotOf(&IPluginFactory3::getClassInfoUnicode), slotOf(&IPluginFactory3::setHostContext)}},
      {"IComponent",
       {slotOf(&IComponent::queryInterface), slotOf(&IComponent::addRef), slotOf(&IComponent::release),
        slotOf(&IComponent::initialize), slotOf(&IComponent::terminate), slotOf(&IComponent::getControllerClassId),
        slotOf(&IComponent::setIoMode), slotOf(&IComponent::getBusCount), slotOf(&IComponent::getBusInfo),
        slotOf(&IComponent::getRoutingInfo), slotOf(&IComponent::activateBus), slotOf(&IComponent::setActive),
        slotOf(&IComponent::setState), slotOf(&IComponent::getState)}},
      {"IAudioProcessor",
       {slotOf(&IAudioProcessor::queryInterface), slotOf(&IAudioProcessor::addRef),
        slotOf(&IAudioProcessor::release), slotOf(&IAudioProcessor::setBusArrangements),
        slotOf(&IAudioProcessor::getBusArrangement), slotOf(&IAudioProcessor::canProcessSampleSize),
        slotOf(&IAudioProcessor::getLatencySamples), slotOf(&IAudioProcessor::setupProcessing),
        slotOf(&IAudioProcessor::setProcessing), slotOf(&IAudioProcessor::process),
        slotOf(&IAudioProcessor::getTailSamples)}},
      {"IEditController",
       {slotOf(&IEditController::queryInterface), slotOf(&IEditController::addRef),
        slotOf(&IEditController::release), slotOf(&IEditController::initialize),
        slotOf(&IEditController::terminate), slotOf(&IEditController::setComponentState),
        slotOf(&IEditController::setState), slotOf(&IEditController::getState),
        slotOf(&IEditController::getParameterCount), slotOf(&IEditController::getParameterInfo),
        slotOf(&IEditController::getParamStringByValue), slotOf(&IEditController::getParamValueByString),
        slotOf(&IEditController::normalizedParamToPlain), slotOf(&IEditController::plainParamToNormalized),
        slotOf(&IEditController::getParamNormalized), slotOf(&IEditController::setParamNormalized),
        slotOf(&IEditController::setComponentHandler), slotOf(&IEditController::createView)}},
      {"IEditController2",
       {slotOf(&IEditController2::queryInterface), slotOf(&IEditController2::addRef),
        slotOf(&IEditController2::release), slotOf(&IEditController2::setKnobMode),
        slotOf(&IEditController2::openHelp), slotOf(&IEditController2::openAboutBox)}},
      {"IComponentHandler",
       {slotOf(&IComponentHandler::queryInterface), slotOf(&IComponentHandler::addRef),
        slotOf(&IComponentHandler::release), slotOf(&IComponentHandler::beginEdit),
        slotOf(&IComponentHandler::performEdit), slotOf(&IComponentHandler::endEdit),
        slotOf(&IComponentHandler::restartComponent)}},
      {"IUnitHandler",
       {slotOf(&IUnitHandler::queryInterface), slotOf(&IUnitHandler::addRef), slotOf(&IUnitHandler::release),
        slotOf(&IUnitHandler::notifyUnitSelection), slotOf(&IUnitHandler::notifyProgramListChange)}},
      {"IUnitInfo",
       {slotOf(&IUnitInfo::queryInterface), slotOf(&IUnitInfo::addRef), slotOf(&IUnitInfo::release),
        slotOf(&IUnitInfo::getUnitCount), slotOf(&IUnitInfo::getUnitInfo), slotOf(&IUnitInfo::getProgramListCount),
        slotOf(&IUnitInfo::getProgramListInfo), slotOf(&IUnitInfo::getProgramName),
        slotOf(&IUnitInfo::getProgramInfo), slotOf(&IUnitInfo::hasProgramPitchNames),
        slotOf(&IUnitInfo::getProgramPitchName), slotOf(&IUnitInfo::getSelectedUnit),
        slotOf(&IUnitInfo::selectUnit), slotOf(&IUnitInfo::getUnitByBus), slotOf(&IUnitInfo::setUnitProgramData)}},
      {"IParamValueQueue",
       {slotOf(&IParamValueQueue::queryInterface), slotOf(&IParamValueQueue::addRef),
        slotOf(&IParamValueQueue::release), slotOf(&IParamValueQueue::getParameterId),
        slotOf(&IParamValueQueue::getPointCount), slotOf(&IParamValueQueue::getPoint),
        slotOf(&IParamValueQueue::addPoint)}},
      {"IParameterChanges",
       {slotOf(&IParameterChanges::queryInterface), slotOf(&IParameterChanges::addRef),
        slotOf(&IParameterChanges::release), slotOf(&IParameterChanges::getParameterCount),
        slotOf(&IParameterChanges::getParameterData), slotOf(&IParameterChanges::addParameterData)}},
      {"IEventList",
       {slotOf(&IEventList::queryInterface), slotOf(&IEventList::addRef), slotOf(&IEventList::release),
        slotOf(&IEventList::getEventCount), slotOf(&IEventList::getEvent), slotOf(&IEventList::addEvent)}},
      {"IConnectionPoint",
       {slotOf(&IConnectionPoint::queryInterface), slotOf(&IConnectionPoint::addRef),
        slotOf(&IConnectionPoint::release), slotOf(&IConnectionPoint::connect),
        slotOf(&IConnectionPoint::disconnect), slotOf(&IConnectionPoint::notify)}},
      {"IAttributeList",
       {slotOf(&IAttributeList::queryInterface), slotOf(&IAttributeList::addRef), slotOf(&IAttributeList::release),
        slotOf(&IAttributeList::setInt), slotOf(&IAttributeList::getInt), slotOf(&IAttributeList::setFloat),
        slotOf(&IAttributeList::getFloat), slotOf(&IAttributeList::setString), slotOf(&IAttributeList::getString),
        slotOf(&IAttributeList::setBinary), slotOf(&IAttributeList::getBinary)}},
      {"IInfoListener",
       {slotOf(&ChannelContext::IInfoListener::queryInterface), slotOf(&ChannelContext::IInfoListener::addRef),
        slotOf(&ChannelContext::IInfoListener::release),
        slotOf(&ChannelContext::IInfoListener::setChannelContextInfos)}},
      {"IHostApplication",
       {slotOf(&IHostApplication::queryInterface), slotOf(&IHostApplication::addRef),
        slotOf(&IHostApplication::release), slotOf(&IHostApplication::getName),
        slotOf(&IHostApplication::createInstance)}},
      {"IBStream",
       {slotOf(&IBStream::queryInterface), slotOf(&IBStream::addRef), slotOf(&IBStream::release),
        slotOf(&IBStream::read), slotOf(&IBStream::write), slotOf(&IBStream::seek), slotOf(&IBStream::tell)}},
      {"IPlugView",
       {slotOf(&IPlugView::queryInterface), slotOf(&IPlugView::addRef), slotOf(&IPlugView::release),
        slotOf(&IPlugView::isPlatformTypeSupported), slotOf(&IPlugView::attached), slotOf(&IPlugView::removed),
        slotOf(&IPlugView::onWheel), slotOf(&IPlugView::onKeyDown), slotOf(&IPlugView::onKeyUp),
        slotOf(&IPlugView::getSize), slotOf(&IPlugView::onSize), slotOf(&IPlugView::onFocus),
        slotOf(&IPlugView::setFrame), slotOf(&IPlugView::canResize), slotOf(&IPlugView::checkSizeConstraint)}},
      {"IPlugFrame",
       {slotOf(&IPlugFrame::queryInterface), slotOf(&IPlugFrame::addRef), slotOf(&IPlugFrame::release),
        slotOf(&IPlugFrame::resizeView)}},
      {"IPlugViewContentScaleSupport",
       {slotOf(&IPlugViewContentScaleSupport::queryInterface), slotOf(&IPlugViewContentScaleSupport::addRef),
        slotOf(&IPlugViewContentScaleSupport::release),
        slotOf(&IPlugViewContentScaleSupport::setContentScaleFactor)}},
      {"IRunLoop",
       {slotOf(&Linux::IRunLoop::queryInterface), slotOf(&Linux::IRunLoop::addRef),
        slotOf(&Linux::IRunLoop::release), slotOf(&Linux::IRunLoop::registerEventHandler),
        slotOf(&Linux::IRunLoop::unregisterEventHandler), slotOf(&Linux::IRunLoop::registerTimer),
        slotOf(&Linux::IRunLoop::unregisterTimer)}},
      {"IEventHandler",
       {slotOf(&Linux::IEventHandler::queryInterface), slotOf(&Linux::IEventHandler::addRef),
        slotOf(&Linux::IEventHandler::release), slotOf(&Linux::IEventHandler::onFDIsSet)}},
      {"ITimerHandler",
       {slotOf(&Linux::ITimerHandler::queryInterface), slotOf(&Linux::ITimerHandler::addRef),
        slotOf(&Linux::ITimerHandler::release), slotOf(&Linux::ITimerHandler::onTimer)}},
  };
  // Entry i must be slot i, so a method declared out of order or a method slipped in between
  // shifts every later slot and fails here with the interface name and index; e.g.
  // IComponentHandler::performEdit is entry 4, so its pointer's first word must be 33 on a 64-bit
  // target.
  for (const Case& c : cases)
    for (size_t i = 0; i < c.slots.size(); ++i)
      EXPECT_EQ(c.slots[i], int(i)) << c.name << " method " << i;
}

} // namespace
