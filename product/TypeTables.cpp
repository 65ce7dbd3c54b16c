#include "product/TypeTables.h"

#include "Sources/Audio/Converters/AudioParamConverterBW.h"
#include "Sources/Audio/Converters/AudioParamConverterEnum.h"
#include "Sources/Audio/Converters/AudioParamConverterFreq.h"
#include "Sources/Audio/Converters/AudioParamConverterGain.h"
#include "Sources/Audio/Converters/AudioParamConverterPercent.h"
#include "Sources/Audio/Converters/AudioParamConverterReal.h"
#include "Sources/Audio/Converters/AudioParamConverterText.h"
#include "Sources/Audio/Converters/AudioParamConverterTime.h"
#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/Audio/Filters/AudioFilterMagnusGen.h"
#include "Sources/Audio/Filters/AudioFilterRBJGen.h"
#include "Sources/Audio/Graph/AudioProcessDef.h"
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"
#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Interface/AudioVizCollector.h"
#include "Sources/Audio/Params/AudioCCTable.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParamAllocDef.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioParamFilterBypassGroupSolo.h"
#include "Sources/Audio/Params/AudioParamFilterMB.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Params/AudioParamRemapDef.h"
#include "Sources/Audio/Params/AudioParamSharedStorage.h"
#include "Sources/Audio/Processes/ModBrReverb.h"
#include "Sources/Audio/Processes/ModBypass.h"
#include "Sources/Audio/Processes/ModDiffusor.h"
#include "Sources/Audio/Processes/ModDualMono.h"
#include "Sources/Audio/Processes/ModFilterIIR.h"
#include "Sources/Audio/Processes/ModGain.h"
#include "Sources/Audio/Processes/ModNode.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "Sources/Core/Objects/AttrDoubler.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Runtime/TimerQueued.h"
#include "Sources/Other/Interface/ParamInterfaceConnectorUni.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ButtonAB.h"
#include "Sources/UI/Controls/Caption.h"
#include "Sources/UI/Controls/ColorFill.h"
#include "Sources/UI/Controls/ColorPicker.h"
#include "Sources/UI/Controls/Frame.h"
#include "Sources/UI/Controls/GradientBase.h"
#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/KnobLabels.h"
#include "Sources/UI/Controls/LastCheckDate.h"
#include "Sources/UI/Controls/MouseMoveNotifier.h"
#include "Sources/UI/Controls/Picture.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Ruler/RulerArea.h"
#include "Sources/UI/Controls/ScrollerBar.h"
#include "Sources/UI/Controls/Selector.h"
#include "Sources/UI/Controls/SelectorScale.h"
#include "Sources/UI/Controls/SimpleSlider.h"
#include "Sources/UI/Controls/SpotlightBase.h"
#include "Sources/UI/Controls/StatusLineController.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceLayer.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/Controls/WinDrag.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Lists/ValueListAudio.h"
#include "Sources/UI/Logic/ControlArray.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/ParamGroupController.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/StateSwitch.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Logic/UIParamConverter.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Palette/Style.h"
#include "Sources/UI/Presets/DynListPresets.h"
#include "Sources/UI/Presets/History.h"
#include "Sources/UI/Presets/InstancePresetSelector.h"
#include "Sources/UI/Presets/PluginControl.h"
#include "Sources/UI/Presets/PresetManager.h"
#include "Sources/UI/Presets/QuickPresetSelector.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/StdEventBridge.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/ReadOutAlt.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewColorSlot.h"
#include "Sources/UI/Views/ViewCommand.h"
#include "Sources/UI/Views/ViewState.h"
#include "Sources/UI/Window/IntervalTimer.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/UpdateTimerGroup.h"
#include "Sources/UI/Window/UrlOpener.h"
#include "Sources/UI/Window/WindowCloser.h"
#include "Sources/UI/Window/WindowOpener.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

constexpr CCreatorEntry kEnd = {"", nullptr, nullptr};

const CCreatorEntry kTable1[] = {
    {"audio:audio-env", &CAudioEnv::createObject, &CObject::initObjectClass},
    {"audio:cvt-text", &CAudioParamConverterText::createObject, &CObject::initObjectClass},
    {"audio:fltgen-rbj", &CAudioFilterRBJGen::createObject, &CObject::initObjectClass},
    {"audio:modFilterIIR", &CModFilterIIRDef::createObject, &CObject::initObjectClass},
    {"audio:param-collector", &CAudioParamCollector::createObject, &CObject::initObjectClass},
    {"audio:process-link", &CAudioProcessLinkDef::createObject, &CObject::initObjectClass},
    {"ui:color-picker", &CColorPicker::createObject, &CColorPicker::initObjectClass},
    {"ui:dynlist-presets", &CDynListPresets::createObject, &CDynListPresets::initObjectClass},
    {"ui:interval-timer", &CIntervalTimer::createObject, &CIntervalTimer::initObjectClass},
    {"ui:param-group-controller", &CParamGroupController::createObject, &CParamGroupController::initObjectClass},
    {"ui:readout-alt", &CReadOutAlt::createObject, &CReadOutAlt::initObjectClass},
    {"ui:spotlight-base", &CSpotlightBase::createObject, &CView::initObjectClass},
    {"ui:ui-param", &CUIParam::createObject, &CUIParam::initObjectClass},
    {"ui:view", &CView::createObject, &CView::initObjectClass},
    {"ui:window-opener", &CWindowOpener::createObject, &CWindowOpener::initObjectClass},
    kEnd,
};

const CCreatorEntry kTable2[] = {
    {"audio:cctable", &CAudioCCTable::createObject, &CObject::initObjectClass},
    {"audio:cvt-time", &CAudioParamConverterTime::createObject, &CObject::initObjectClass},
    {"audio:interface-base", &CAudioInterfaceBase::createObject, &CAudioInterfaceBase::initObjectClass},
    {"audio:modGain", &CModGainDef::createObject, &CObject::initObjectClass},
    {"audio:param-filter-bypass-group-solo", &CAudioParamFilterBypassGroupSoloDef::createObject, &CObject::initObjectClass},
    {"audio:viz-collector", &CAudioVizCollector::createObject, &CObject::initObjectClass},
    {"other:param-interface-base-connector-uni", &CParamInterfaceBaseConnectorUni::createObject,
     &CObject::initObjectClass},
    {"ui:color-swatch", &CColorSwatch::createObject, &CObject::initObjectClass},
    {"ui:dynlist-value-list", &CDynListValueList::createObject, &CDynListValueList::initObjectClass},
    {"ui:knob", &CKnob::createObject, &CKnob::initObjectClass},
    {"ui:param-group-selector", &CParamGroupSelector::createObject, &CParamGroupSelector::initObjectClass},
    {"ui:ruler", &CRuler::createObject, &CRuler::initObjectClass},
    {"ui:state-data", &CObject::createObject, &CObject::initObjectClass},
    {"ui:ui-param-controller", &CUIParamController::createObject, &CUIParamController::initObjectClass},
    {"ui:view-color-slot", &CViewColorSlot::createObject, &CObject::initObjectClass},
    {"ui:window-renderer", &CWindowRenderer::createObject, &CWindowRenderer::initObjectClass},
    kEnd,
};

const CCreatorEntry kTable3[] = {
    {"audio:cvt-bw", &CAudioParamConverterBW::createObject, &CObject::initObjectClass},
    {"audio:ext-param", &CAudioExtParam::createObject, &CObject::initObjectClass},
    {"audio:interface-client", &CAudioInterfaceClient::createObject, &CAudioInterfaceClient::initObjectClass},
    {"audio:modNode", &CModNodeDef::createObject, &CObject::initObjectClass},
    {"audio:param-filter-mb", &CAudioParamFilterMBDef::createObject, &CObject::initObjectClass},
    {"core:attr-doubler", &CAttrDoubler::createObject, &CAttrDoubler::initObjectClass},
    {"other:param-interface-client-connector-uni", &CParamInterfaceClientConnectorUni::createObject,
     &CParamInterfaceClientConnectorUni::initObjectClass},
    {"ui:control-array", &CControlArray::createObject, &CControlArray::initObjectClass},
    {"ui:dynlist-whats-new", &CDynListWhatsNew::createObject, &CObject::initObjectClass},
    {"ui:knob-labels", &CKnobLabels::createObject, &CKnobLabels::initObjectClass},
    {"ui:picture", &CPicture::createObject, &CView::initObjectClass},
    {"ui:ruler-area", &CRulerArea::createObject, &CView::initObjectClass},
    {"ui:state-switch", &CStateSwitch::createObject, &CObject::initObjectClass},
    {"ui:ui-param-converter", &CUIParamConverter::createObject, &CObject::initObjectClass},
    {"ui:view-command", &CViewCommand::createObject, &CObject::initObjectClass},
    {"ui:window-shared-data", &CWindowSharedData::createObject, &CObject::initObjectClass},
    kEnd,
};

const CCreatorEntry kTable4[] = {
    {"audio:cvt-enum", &CAudioParamConverterEnum::createObject, &CAudioParamConverterEnum::initObjectClass},
    {"audio:ext-param-list", &CAudioExtParamList::createObject, &CObject::initObjectClass},
    {"audio:modAbsBias", &CModAbsBiasDef::createObject, &CObject::initObjectClass},
    {"audio:modBrReverb", &CModBrReverbDef::createObject, &CObject::initObjectClass},
    {"audio:param-registry", &CAudioParamRegistry::createObject, &CObject::initObjectClass},
    {"core:object", &CObject::createObject, &CObject::initObjectClass},
    {"ui:control-surface", &CControlSurface::createObject, &CControlSurface::initObjectClass},
    {"ui:frame-base", &CFrame::createObject, &CFrame::initObjectClass},
    {"ui:last-check-date", &CLastCheckDate::createObject, &CLastCheckDate::initObjectClass},
    {"ui:plugin-control", &CPluginControl::createObject, &CPluginControl::initObjectClass},
    {"ui:scroller-bar", &CScrollerBar::createObject, &CScrollerBar::initObjectClass},
    {"ui:status-line-controller", &CStatusLineController::createObject, &CFrame::initObjectClass},
    {"ui:update-timer", &CUpdateTimer::createObject, &CUpdateTimer::initObjectClass},
    {"ui:view-state", &CViewState::createObject, &CObject::initObjectClass},
    kEnd,
};

const CCreatorEntry kTable5[] = {
    {"audio:cvt-freq", &CAudioParamConverterFreq::createObject, &CObject::initObjectClass},
    {"audio:fltgen-array", &CAudioFilterGenArray::createObject, &CObject::initObjectClass},
    {"audio:modOutput", &CModOutputDef::createObject, &CObject::initObjectClass},
    {"audio:param-remap", &CAudioParamRemapDef::createObject, &CObject::initObjectClass},
    {"core:shared-attribute", &CSharedAttribute::createObject, &CSharedAttribute::initObjectClass},
    {"ui:button-ab", &CButtonAB::createObject, &CButtonAB::initObjectClass},
    {"ui:control-surface-layer", &CControlSurfaceLayer::createObject, &CControlSurfaceLayer::initObjectClass},
    {"ui:global-settings", &CGlobalSettings::createObject, &CGlobalSettings::initObjectClass},
    {"ui:min-max", &CMinMax::createObject, &CMinMax::initObjectClass},
    {"ui:preset-manager", &CPresetManager::createObject, &CPresetManager::initObjectClass},
    {"ui:selector-fps", &CSelectorFPS::createObject, &CSelectorFPS::initObjectClass},
    {"ui:style", &CStyle::createObject, &CStyle::initObjectClass},
    {"ui:update-timer-group", &CUpdateTimerGroup::createObject, &CUpdateTimerGroup::initObjectClass},
    {"ui:viz-exchange", &CVizExchange::createObject, &CVizExchange::initObjectClass},
    kEnd,
};

const CCreatorEntry kTable6[] = {
    {"audio:cvt-gain", &CAudioParamConverterGain::createObject, &CObject::initObjectClass},
    {"audio:fltgen-array-item", &CAudioFilterGenArrayItem::createObject, &CObject::initObjectClass},
    {"audio:modBypass", &CModBypassDef::createObject, &CObject::initObjectClass},
    {"audio:modSatThrust", &CModSatThrustDef::createObject, &CObject::initObjectClass},
    {"audio:param-shared-storage", &CAudioParamSharedStorage::createObject, &CObject::initObjectClass},
    {"core:timer", &CTimerQueued::createObject, &CTimerQueued::initObjectClass},
    {"ui:button-base", &CButton::createObject, &CButton::initObjectClass},
    {"ui:gradient-base", &CGradientBase::createObject, &CView::initObjectClass},
    {"ui:mouse-move-notifier", &CMouseMoveNotifier::createObject, &CView::initObjectClass},
    {"ui:selector-scale", &CSelectorScale::createObject, &CSelectorScale::initObjectClass},
    {"ui:textview", &CTextView::createObject, &CTextView::initObjectClass},
    {"ui:url-opener", &CURLOpener::createObject, &CURLOpener::initObjectClass},
    {"ui:win-error-message", &CWinErrorMessage::createObject, &CWinErrorMessage::initObjectClass},
    kEnd,
};

const CCreatorEntry kTable7[] = {
    {"audio:cvt-percent", &CAudioParamConverterPercent::createObject, &CObject::initObjectClass},
    {"audio:fltgen-bypass", &CAudioFilterBypassGen::createObject, &CObject::initObjectClass},
    {"audio:modDiffusor", &CModDiffusorDef::createObject, &CObject::initObjectClass},
    {"audio:param", &CAudioParamDef::createObject, &CObject::initObjectClass},
    {"audio:process-bypass-state", &CAudioProcessBypassStateDef::createObject, &CObject::initObjectClass},
    {"font", &CFontObject::createObject, &CObject::initObjectClass},
    {"ui:caption", &CCaption::createObject, &CCaption::initObjectClass},
    {"ui:dynamic-color", &CDynamicColor::createObject, &CDynamicColor::initObjectClass},
    {"ui:history", &CHistory::createObject, &CHistory::initObjectClass},
    {"ui:param-bridge", &CParamBridge::createObject, &CParamBridge::initObjectClass},
    {"ui:quick-preset-selector", &CQuickPresetSelector::createObject, &CQuickPresetSelector::initObjectClass},
    {"ui:shadow", &CFrame::createObject, &CFrame::initObjectClass},
    {"ui:textview-p", &CObject::createObject, &CObject::initObjectClass},
    {"ui:value-list", &CValueListAudio::createObject, &CValueListAudio::initObjectClass},
    {"ui:window-closer", &CWindowCloser::createObject, &CWindowCloser::initObjectClass},
    kEnd,
};

const CCreatorEntry kTable8[] = {
    {"audio:cvt-real", &CAudioParamConverterReal::createObject, &CObject::initObjectClass},
    {"audio:fltgen-magnus", &CAudioFilterMagnusGen::createObject, &CObject::initObjectClass},
    {"audio:modDualMono", &CModDualMonoDef::createObject, &CObject::initObjectClass},
    {"audio:param-alloc", &CAudioParamAllocDef::createObject, &CObject::initObjectClass},
    {"audio:process-def", &CAudioProcessDef::createObject, &CObject::initObjectClass},
    {"imageset", &CImageSetObject::createObject, &CImageSetObject::initObjectClass},
    {"ui:color-fill", &CColorFill::createObject, &CView::initObjectClass},
    {"ui:dynamic-palette", &CDynamicPalette::createObject, &CObject::initObjectClass},
    {"ui:instance-preset-selector", &CInstancePresetSelector::createObject,
     &CInstancePresetSelector::initObjectClass},
    {"ui:param-data", &CObject::createObject, &CObject::initObjectClass},
    {"ui:readout", &CReadOut::createObject, &CReadOut::initObjectClass},
    {"ui:simple-slider", &CSimpleSlider::createObject, &CSimpleSlider::initObjectClass},
    {"ui:ui-event-bridge", &CStdEventBridge::createObject, &CObject::initObjectClass},
    {"ui:value-list-manual", &CValueList::createObject, &CValueList::initObjectClass},
    {"ui:window-drag", &CWinDrag::createObject, &CFrame::initObjectClass},
    kEnd,
};

} // namespace

const CCreatorEntry* const gCreatorTables[kCreatorTableCount] = {kTable1, kTable2, kTable3, kTable4,
                                                                 kTable5, kTable6, kTable7, kTable8};

} // namespace zan
