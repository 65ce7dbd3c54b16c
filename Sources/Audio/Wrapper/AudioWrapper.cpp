#include "Sources/Audio/Wrapper/AudioWrapper.h"

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Interface/AudioVizCollector.h"
#include "Sources/Audio/Params/AudioCCTable.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "Sources/Audio/Wrapper/InstanceHooks.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UnfairLock.h"

#include <cstdio>
#include <limits>

namespace zan {

void CAudioWrapper::CProgramChangeListener::onUpdate(const CUpdate* update)
{
  // This runs under the registry's mutex: the host hears of it with the
  // other host notifications, on its own thread and with no lock held.
  CAudioWrapper* owner = getOwner();
  if (update->sender != owner && owner->connected && owner->processContext.collector)
    owner->processContext.collector->postHostProgramChange(owner);
}

void CAudioWrapper::programChanged()
{
  if (connected)
    onProgramChanged();
}

void CAudioWrapper::CWinSizeParamListener::onUpdate(const CUpdate*)
{
  // Whether the host could follow changes nothing here.
  (void)getOwner()->updateWindowSize();
}

CAudioWrapper::CAudioWrapper() : programChangeListener(this)
{
  initRecursiveMutex(&mutex, "wrapper routing mutex");
  // Each instance's noise differs from every other's.
  noiseState.startFromProcessSeed();
  if (const auto onCreate = getPluginInstanceHooks().onCreate)
    if (CError* e = onCreate()) {
      CError::print(e);
      CError::destroy(e);
    }
}

CAudioWrapper::~CAudioWrapper()
{
  releaseInstance();
  if (const auto onDestroy = getPluginInstanceHooks().onDestroy)
    onDestroy();
  CWorkerThreadPool::releaseIdleThreads();
  programChangeListener.detach();
  destroyMutex(&mutex);
}

void CAudioWrapper::unlinkListeners()
{
  programChangeListener.detach();
  delete winSizeListener;
  winSizeListener = nullptr;
}

void CAudioWrapper::releaseInstance()
{
  unlinkListeners();
  // Links into the output stage go before either graph.
  if (modMain)
    modMain->disconnect();
  if (modOutputProcess)
    modOutputProcess->disconnect();
  delete modMain;
  modMain = nullptr;
  delete modOutputProcess;
  modOutputProcess = nullptr;
  modOutput = nullptr;
  inputLink = nullptr;
  if (rootObject)
    CObject::destroyObject(rootObject);
  rootObject = nullptr;
  projectObject = pluginObject = nullptr;
  extParamList = nullptr;
  paramRegistry = nullptr;
  audioEnv = nullptr;
  interfaceBase = nullptr;
  ccTable = nullptr;
  processContext = CAudioProcessContext();
  delete bufferPoolSet;
  bufferPoolSet = nullptr;
  bufferPool = nullptr;
  paramEditMap.clear();
  hostOversamplingModeParam = hostOfflineParam = hostLatencyChangeParam = nullptr;
  hostBpmParam = hostRecParam = hostTrackNameParam = bypassEnableParam = mainWindowSizeParam = nullptr;
  sidechainParam = sidechainMuteParam = nullptr;
  inChannelNamesParam = groupNamesParam = inRoutingParam = groupingParam = outRoutingParam = msPairsParam = nullptr;
  oversamplingMode = 0;
  connected = false;
}

CError* CAudioWrapper::init()
{
  const uint64_t start = monotonicRawNanoseconds();
  if (rootObject || bufferPoolSet || modMain || modOutputProcess)
    releaseInstance();
  if (CError* e = buildInstance())
    return ZAN_ERROR_PASS(e, gEmptyString);

  const uint64_t now = monotonicRawNanoseconds();
  char line[128];
  std::snprintf(line, sizeof line, "CAudioWrapper init time: %.4f s @ %.4f s", double(now - start) * 1e-9,
                double(now - moduleStartNanoseconds()) * 1e-9);
  writeConsole(line, true);
  return nullptr;
}

namespace {

// A field the host's calls write under the environment's spin lock.
template <class T>
T readLocked(CAudioEnv* env, const T& field)
{
  if (!env)
    return field;
  CUnfairLockGuard spin(env->lock);
  return field;
}

// A project switch read as an integer: absent reads as 0.
int32_t projectInt(CObject* project, const char* name)
{
  return project->getAttrString(name).toInt(0);
}

} // namespace

CError* CAudioWrapper::buildInstance()
{
  CApplication* application = CApplication::get();
  if (!application)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapper_init_NoApp No application object created.");
  CObject* root = nullptr;
  if (CError* e = application->initRootObject(root, CString()))
    return e;
  rootObject = root;

  CObject* audio = nullptr;
  if (CError* e = rootObject->findObjectChecked(audio, CString("shared::audio")))
    return e;
  CObject* plugin = nullptr;
  if (CError* e = rootObject->createChild(plugin, audio->getAttrString("plugin-tag"), CString("plugin"), true, nullptr,
                                          nullptr))
    return e;
  if (CError* e = rootObject->findObjectChecked(pluginObject, CString("plugin")))
    return e;
  if (CError* e = rootObject->findObjectChecked(projectObject, CString("shared::project")))
    return e;

  pluginName = projectObject->getAttrString("app-name");
  vendorName = projectObject->getAttrString("app-vendor");
  if (pluginName.isEmpty())
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapper_init_PluginNameEmpty Plug-in name is empty.");
  if (vendorName.isEmpty())
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapper_init_VendorNameEmpty Vendor name is empty.");

  const int32_t channels = projectInt(projectObject, "plugin-intchannel-count");
  if (channels < 1 || channels > 16)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioWrapper_init_InvalidIntChannelCount Invalid 'plugin-intchannel-count' attribute "
                         "value.");
  internalChannelCount = uint32_t(channels);
  const int32_t groups = projectInt(projectObject, "plugin-group-count");
  if (groups < 1 || groups > 8)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioWrapper_init_InvalidGroupCount Invalid 'plugin-group-count' attribute value.");
  groupCount = uint32_t(groups);
  if (CError* e = acquirePluginCode())
    return e;
  if (CError* e = parseVersion())
    return e;

  const CString& tail = projectObject->getAttrString("plugin-tail");
  tailSeconds = 0.0;
  if (!tail.isEmpty()) {
    bool ok = false;
    const double seconds = parseDouble(tail, &ok);
    tailSeconds = ok ? seconds : 0.4;
  }

  CAudioParamCollector* paramCollector = nullptr;
  CAudioVizCollector* vizCollector = nullptr;
  if (CError* e = rootObject->findObjectChecked(audioEnv, CString("plugin.audio-env")))
    return e;
  if (CError* e = rootObject->findObjectChecked(paramCollector, CString("plugin.param-collector")))
    return e;
  if (CError* e = rootObject->findObjectChecked(vizCollector, CString("plugin.viz-collector")))
    return e;
  if (CError* e = rootObject->findObjectChecked(interfaceBase, CString("plugin.interface-base")))
    return e;
  if (CError* e = rootObject->findObjectChecked(extParamList, CString("plugin.ext-param-list")))
    return e;
  if (CError* e = rootObject->findObjectChecked(ccTable, CString("plugin.cctable")))
    return e;
  if (CError* e = rootObject->findObjectChecked(paramRegistry, CString("plugin.param-registry")))
    return e;

  processContext.env = audioEnv;
  bufferPoolSet = new CAudioBufferPoolSet;
  processContext.poolSet = bufferPoolSet;
  processContext.collector = paramCollector;
  processContext.vizCollector = vizCollector;
  bufferPool = bufferPoolSet->getPool(0);

  hostOversamplingModeParam = paramCollector->findParam(CString("plugin.modMain.host-oversampling-mode"));
  hostOfflineParam = paramCollector->findParam(CString("plugin.modMain.host-offline"));
  hostLatencyChangeParam = paramCollector->findParam(CString("plugin.modMain.host-latency-change"));
  hostTrackNameParam = paramCollector->findParam(CString("plugin.modMain.host-track-name"));
  bypassEnableParam = paramCollector->findParam(CString("plugin.modMain.bypass-enable"));

  autoOversamplingRtMode = projectInt(projectObject, "auto-oversampling-rtmode");
  isVizAlwaysActive = projectObject->getAttrBool("is-viz-always-active");
  isSymmetricIo = projectObject->getAttrBool("is-symmetric-io");
  useHostBpm = projectObject->getAttrBool("use-host-bpm");
  if (useHostBpm) {
    hostTempo = -1.0;
    hostBpmParam = paramCollector->findParam(CString("plugin.modMain.host-bpm"));
  }
  useHostRecording = projectObject->getAttrBool("use-host-recording");
  if (useHostRecording) {
    hostRecording = false;
    hostRecParam = paramCollector->findParam(CString("plugin.modMain.host-rec"));
  }

  CAudioProcessDefBase* mainDef = nullptr;
  if (CError* e = rootObject->findObjectChecked(mainDef, CString("shared::audio.modMain")))
    return e;
  mainProcessName = CString("plugin.modMain");
  if (CError* e = CAudioProcessDefBase::createProcess(mainDef, modMain, mainProcessName, &processContext, 0, 0,
                                                      bufferPool, false, false))
    return e;
  CAudioProcessDefBase* outputDef = nullptr;
  if (CError* e = rootObject->findObjectChecked(outputDef, CString("shared::audio.modOutput")))
    return e;
  outputProcessName = CString("plugin.modOutput");
  if (CError* e = CAudioProcessDefBase::createProcess(outputDef, modOutputProcess, outputProcessName, &processContext,
                                                      0, 0, bufferPool, false, false))
    return e;
  modOutput = dynamic_cast<CModOutput*>(modOutputProcess);
  if (!modOutput)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioWrapper_init_InvalidOutProcessType Output process object "
                         "'shared::audio.modOutput' is not of required 'CModOutput' type.");

  mainWindowSizeParam = paramCollector->findParam(CString("plugin.modMain.main-window-size"));
  initWindowSize();
  useWindowResizing = projectObject->getAttrBool("use-window-resizing");
  if (useWindowResizing) {
    (void)updateWindowSize(); // not connected yet: nothing to ask of the host
    delete winSizeListener;
    winSizeListener = new CWinSizeParamListener(this);
    winSizeListener->setNotifier(paramCollector, uint64_t(uintptr_t(mainWindowSizeParam)));
  }

  useSidechain = projectObject->getAttrBool("use-sidechain");
  if (useSidechain) {
    sidechainParam = paramCollector->findParam(CString("plugin.modMain.io-params.sidechain"));
    sidechainMuteParam = paramCollector->findParam(CString("plugin.modMain.io-params.sidechain-mute"));
  }
  useRouting = projectObject->getAttrBool("use-routing");
  useMidSide = false;
  if (useRouting) {
    useMidSide = projectObject->getAttrBool("use-mid-side");
    inChannelNamesParam = paramCollector->findParam(CString("plugin.modMain.io-params.in-channel-names"));
    groupNamesParam = paramCollector->findParam(CString("plugin.modMain.io-params.group-names"));
    inRoutingParam = paramCollector->findParam(CString("plugin.modMain.io-params.in-routing"));
    groupingParam = paramCollector->findParam(CString("plugin.modMain.io-params.grouping"));
    outRoutingParam = paramCollector->findParam(CString("plugin.modMain.io-params.out-routing"));
    if (useMidSide)
      msPairsParam = paramCollector->findParam(CString("plugin.modMain.io-params.ms-pairs"));
  }
  useDenorm = projectObject->getAttrBool("use-denorm");

  paramRegistry->setRoutingInfoProvider(this);

  inputLink = modMain->addInputLink(0, 0);
  modMain->linkOutput(modOutputProcess, 0, 0);

  for (int32_t i = 0; i < extParamList->count(); ++i) {
    CAudioExtParam* ext = extParamList->at(i);
    ext->setHost(uint32_t(i), this);
    if (!ext->getParam())
      continue;
    CMap<uint64_t, uint32_t>& keys = paramEditMap.findOrAdd(ext->getParam())->value;
    keys.findOrAdd(CAudioParamUndoData::editMarkKey(ext->getElementIndex(), ext->getGroup()))->value = uint32_t(i);
  }

  {
    CUnfairLockGuard spin(audioEnv->lock);
    inputChannelCount = 1;
    outputChannelCount = 1;
    sidechainChannelCount = 0;
    layoutChanged = true;
  }
  updateOversampling(false);
  return nullptr;
}

CError* CAudioWrapper::acquirePluginCode()
{
  const CString& text = projectObject->getAttrString("plugin-code");
  if (text.length() != 4)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioWrapper_acquirePluginCode_PluginCodeError Invalid plug-in code in string '%1'.",
                         text);
  pluginCode = 0;
  for (int32_t i = 0; i < 4; ++i)
    pluginCode = (pluginCode << 8) + uint32_t(text.unitAt(i));
  return nullptr;
}

CError* CAudioWrapper::parseVersion()
{
  const CString& text = projectObject->getAttrString("app-version");
  CStringArray pieces;
  text.split(pieces, '.', true, true);
  int32_t numbers[3] = {0, 0, 0};
  bool valid = pieces.count() >= 2 && pieces.count() <= 3;
  for (int32_t i = 0; valid && i < pieces.count(); ++i) {
    numbers[i] = pieces[i].toInt(-1);
    valid = numbers[i] >= 0;
  }
  if (!valid)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioWrapper_parseVersion_InvalidVersion Invalid version specification in string '%1'.",
                         text);
  versionMajor = numbers[0];
  versionMinor = numbers[1];
  versionPatch = numbers[2];
  return nullptr;
}

void CAudioWrapper::updateOversampling(bool offlineMode)
{
  int32_t mode = autoOversamplingRtMode - 1;
  if (offlineMode) {
    CString text;
    int32_t level = 1;
    if (gAppDataGroup) {
      gAppDataGroup->getString(text, CString("oversampling-level"), CString("1"));
      level = text.toInt(1);
    }
    const double rate = getSampleRate();
    if (rate < 72000.0)
      ++level;
    else if (rate >= 144000.0)
      --level;
    level = level < 0 ? 0 : (level > 3 ? 3 : level);
    bool force = false;
    if (gAppDataLocal) {
      gAppDataLocal->getString(text, CString("force-auto-oversampling"), CString("0"));
      force = text.toBool(false);
    }
    mode = force ? -level : level;
  }
  if (mode == oversamplingMode)
    return;
  oversamplingMode = mode;
  if (hostOversamplingModeParam)
    hostOversamplingModeParam->setValue(0, this, nullptr, double(mode));
}

void CAudioWrapper::setOffline(bool offlineMode)
{
  if (offline == offlineMode)
    return;
  offline = offlineMode;
  updateOversampling(offlineMode);
}

uint32_t CAudioWrapper::tailSamples()
{
  const double samples = roundHalfAway(tailSeconds * getSampleRate());
  // NaN and negative tails count as none; a tail beyond the u32 range is all of it.
  if (!(samples > 0.0))
    return 0;
  if (samples >= double(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return uint32_t(samples);
}

uint32_t CAudioWrapper::latencySamples()
{
  acknowledgeLatencyChange();
  return audioEnv ? readLocked(audioEnv, audioEnv->latency) : 0;
}

void CAudioWrapper::finishInit()
{
  interfaceBase->setDataProvider(this);
  programChangeListener.setNotifier(paramRegistry, 0);
  processContext.collector->bindAllParams();
  startProcessing();
  stopProcessing();
  connected = true;
}

uint32_t CAudioWrapper::getInputChannelCount()
{
  return readLocked(audioEnv, inputChannelCount);
}

uint32_t CAudioWrapper::getOutputChannelCount()
{
  return readLocked(audioEnv, outputChannelCount);
}

uint32_t CAudioWrapper::getSidechainChannelCount()
{
  return readLocked(audioEnv, sidechainChannelCount);
}

double CAudioWrapper::getSampleRate()
{
  return audioEnv ? readLocked(audioEnv, audioEnv->sampleRate) : 44100.0;
}

int32_t CAudioWrapper::findHostIndex(CAudioParam* param, uint32_t group, uint32_t element)
{
  const auto* entry = paramEditMap.find(param);
  if (!entry)
    return -1;
  const auto* key = entry->value.find(CAudioParamUndoData::editMarkKey(int32_t(element), int32_t(group)));
  return key ? int32_t(key->value) : -1;
}

void CAudioWrapper::beginParamEdit(CAudioParam* param, uint32_t group, uint32_t element)
{
  const int32_t index = findHostIndex(param, group, element);
  if (index >= 0 && connected)
    processContext.collector->postHostGesture(this, uint32_t(index), CAudioParamCollector::EHostGesture::kBegin);
}

void CAudioWrapper::endParamEdit(CAudioParam* param, uint32_t group, uint32_t element)
{
  // Through the batch as well: a performEdit of the item still waiting
  // there (another thread's update open) must not come after the end.
  const int32_t index = findHostIndex(param, group, element);
  if (index >= 0 && connected)
    processContext.collector->postHostGesture(this, uint32_t(index), CAudioParamCollector::EHostGesture::kEnd);
}

} // namespace zan
