#pragma once
// Golden records of the parameter interface: base, client, their connectors and the visualisation
// exchange: per type, the type whose record it extends and its own names with their kinds (A
// attribute, E0 plain event, E1 event with parameters; "!" marks a name of the base bound again to a
// stub of its own), and what a new object must hold.

#include "tests/product/registry/TypeRecordGolden.h"

namespace zantest {

inline const TypeRecordGolden kInterfaceTypesGolden[] = {
    {"audio:interface-base", "core:object",
     "activate-default-preset=E0 activate-factory-preset=E0 activate-preset=E0 change-param=E0 "
     "create-undo-data=E0 exchange-shadow-preset=E0 import-channel-labels=E0 listen-param=E0 "
     "listen-registry=E0 listen-viz=E0 remove-undo-data=E0 rename-preset=E0 request-bank=E0 "
     "request-export-slot-names=E0 request-group-count=E0 request-internal-channel-count=E0 "
     "request-io-channel-counts=E0 request-preset=E0 request-sample-rate=E0 request-undo-history=E0 "
     "request-viz-data=E0 reset-param=E0 set-current-program=E0 set-default-preset=E0 "
     "set-undo-history-pos=E0 submit-undo-data=E0 unlisten-param=E0 unlisten-registry=E0 "
     "unlisten-viz=E0 update-shadow-preset=E0",
     nullptr},
    {"audio:interface-client", "core:object",
     "clear-client=E0 export-slot-names=E0 import-channel-labels=E0 registry-data=E0 start-viz=E0 "
     "stop-viz=E0 update-group-count=E0 update-internal-channel-count=E0 update-io-channel-counts=E0 "
     "update-param=E0 update-param-info=E0 update-registry=E0 update-sample-rate=E0 "
     "update-undo-history=E0 viz-data=E0",
     nullptr},
    {"other:param-interface-base-connector-uni", "core:object", "", nullptr},
    {"other:param-interface-client-connector-uni", "core:object", "fps=A process-base-data=E0 timer=E0", nullptr},
    {"ui:viz-exchange", "core:object", "fps=A on-timer=E0", nullptr},
};

} // namespace zantest
