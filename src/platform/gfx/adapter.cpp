#include "platform/gfx/adapter.h"

namespace zor::gfx {

const AdapterInfo& Info(AdapterMode mode) {
    for (const auto& a : kAdapters)
        if (a.mode == mode) return a;
    return kAdapters[1];
}

std::string_view GraphResultText(GraphResult result) {
    switch (result) {
    case GraphResult::Ok:
        return "Kein Fehler";
    case GraphResult::NotInitialised:
        return "Grafik nicht initialisiert";
    case GraphResult::NotDetected:
        return "Keine Grafikkarte gefunden";
    case GraphResult::NoDisplay:
        return "Keine Grafikanzeige verf\x81gbar";
    case GraphResult::NoMemory:
        return "Nicht genug Speicher f\x81r die Grafik";
    case GraphResult::InvalidMode:
        return "Ung\x81ltiger Grafikmodus";
    }
    return "Unbekannter Grafikfehler";
}

} // namespace zor::gfx
