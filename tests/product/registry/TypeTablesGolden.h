/*
 * Lists the expected creator tables as nested vectors of type names, and the types whose class is
 * not in yet. isTypeToCome tests a name against that list byte for byte. A test walking
 * kTypeTablesGolden can ask it about each row and skip that row, so an absent class causes no
 * failure while every other row must still stand in the table where it is listed.
 */
#pragma once
// The eight creator tables as they must stand: 118 types, each table in
// ascending byte order. A new type gets its row here and in
// product/TypeTables.cpp, in the same table.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace zantest {

// Types whose class lands with another change: while absent, their rows
// here and their golden records are skipped. Drop a type here once it is in.
inline const char* const kTypesToCome[] = {"ui:quick-preset-selector"};

// type must be a non-null, NUL-terminated name, compared byte for byte with each entry; a prefix
// such as "ui:quick-preset" or a differently cased name gives false.
inline bool isTypeToCome(const char* type)
{
  // any_of stops at the first entry whose strcmp gives 0; with one entry listed, at most one
  // comparison runs per call.
  return std::any_of(std::begin(kTypesToCome), std::end(kTypesToCome),
                     [&](const char* t) { return std::strcmp(t, type) == 0; });
}

// The outer order is the table order, and each inner vector is one table, so a type belongs to the
// table at its index here. In the seventh table, "ui:quick-preset-selector" stands between
// "ui:param-bridge" and "ui:shadow"; while isTypeToCome is true for it, that row is skipped and 14
// of the table's 15 names are checked. Byte order compares raw chars, so "audio:modAbsBias"
// precedes "audio:modBrReverb" because 'A' is below 'B'.
inline const std::vector<std::vector<const char*>> kTypeTablesGolden = {
    {
        "audio:audio-env",
        "audio:cvt-text",
        "audio:fltgen-rbj",
        "audio:modFilterIIR",
        "audio:param-collector",
        "audio:process-link",
        "ui:color-picker",
        "ui:dynlist-presets",
        "ui:interval-timer",
        "ui:param-group-controller",
        "ui:readout-alt",
        "ui:spotlight-base",
        "ui:ui-param",
        "ui:view",
        "ui:window-opener",
    },
    {
        "audio:cctable",
        "audio:cvt-time",
        "audio:interface-base",
        "audio:modGain",
        "audio:param-filter-bypass-group-solo",
        "audio:viz-collector",
        "other:param-interface-base-connector-uni",
        "ui:color-swatch",
        "ui:dynlist-value-list",
        "ui:knob",
        "ui:param-group-selector",
        "ui:ruler",
        "ui:state-data",
        "ui:ui-param-controller",
        "ui:view-color-slot",
        "ui:window-renderer",
    },
    {
        "audio:cvt-bw",
        "audio:ext-param",
        "audio:interface-client",
        "audio:modNode",
        "audio:param-filter-mb",
        "core:attr-doubler",
        "other:param-interface-client-connector-uni",
        "ui:control-array",
        "ui:dynlist-whats-new",
        "ui:knob-labels",
        "ui:picture",
        "ui:ruler-area",
        "ui:state-switch",
        "ui:ui-param-converter",
        "ui:view-command",
        "ui:window-shared-data",
    },
    {
        "audio:cvt-enum",
        "audio:ext-param-list",
        "audio:modAbsBias",
        "audio:modBrReverb",
        "audio:param-registry",
        "core:object",
        "ui:control-surface",
        "ui:frame-base",
        "ui:last-check-date",
        "ui:plugin-control",
        "ui:scroller-bar",
        "ui:status-line-controller",
        "ui:update-timer",
        "ui:view-state",
    },
    {
        "audio:cvt-freq",
        "audio:fltgen-array",
        "audio:modOutput",
        "audio:param-remap",
        "core:shared-attribute",
        "ui:button-ab",
        "ui:control-surface-layer",
        "ui:global-settings",
        "ui:min-max",
        "ui:preset-manager",
        "ui:selector-fps",
        "ui:style",
        "ui:update-timer-group",
        "ui:viz-exchange",
    },
    {
        "audio:cvt-gain",
        "audio:fltgen-array-item",
        "audio:modBypass",
        "audio:modSatThrust",
        "audio:param-shared-storage",
        "core:timer",
        "ui:button-base",
        "ui:gradient-base",
        "ui:mouse-move-notifier",
        "ui:selector-scale",
        "ui:textview",
        "ui:url-opener",
        "ui:win-error-message",
    },
    {
        "audio:cvt-percent",
        "audio:fltgen-bypass",
        "audio:modDiffusor",
        "audio:param",
        "audio:process-bypass-state",
        "font",
        "ui:caption",
        "ui:dynamic-color",
        "ui:history",
        "ui:param-bridge",
        "ui:quick-preset-selector",
        "ui:shadow",
        "ui:textview-p",
        "ui:value-list",
        "ui:window-closer",
    },
    {
        "audio:cvt-real",
        "audio:fltgen-magnus",
        "audio:modDualMono",
        "audio:param-alloc",
        "audio:process-def",
        "imageset",
        "ui:color-fill",
        "ui:dynamic-palette",
        "ui:instance-preset-selector",
        "ui:param-data",
        "ui:readout",
        "ui:simple-slider",
        "ui:ui-event-bridge",
        "ui:value-list-manual",
        "ui:window-drag",
    },
};

} // namespace zantest
