/*
 * Looks up display adapters by mode or by name, picks one from the environment with EGA/VGA as the
 * default, and turns graphics result codes into German messages.
 */
#include "platform/gfx/adapter.h"

#include <cstdlib>

namespace zor::gfx {

const AdapterInfo& Info(AdapterMode mode) {
    for (const auto& a : kAdapters)
        if (a.mode == mode) return a;
    // Entry 1 is EGA/VGA, the same adapter DetectAdapter falls back to.
    return kAdapters[1];
}

std::optional<AdapterMode> AdapterNamed(std::string_view name) {
    if (name == "cga") return AdapterMode::Cga;
    if (name == "ega" || name == "vga") return AdapterMode::EgaVga;
    if (name == "hercules") return AdapterMode::Hercules;
    if (name == "att") return AdapterMode::Att;
    if (name == "3270") return AdapterMode::Pc3270;
    return std::nullopt;
}

AdapterMode DetectAdapter() {
    const char* setting = std::getenv("ZOR_ADAPTER");
    // An unset variable and an unknown name both end at EGA/VGA; names match in lower case only.
    return AdapterNamed(setting ? setting : "").value_or(AdapterMode::EgaVga);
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
        // \x81 is ü in CP437. The escape takes in any hex digits that follow it, which g, r and l
        // are not.
        return "Keine Grafikanzeige verf\x81gbar";
    case GraphResult::NoMemory:
        return "Nicht genug Speicher f\x81r die Grafik";
    case GraphResult::InvalidMode:
        return "Ung\x81ltiger Grafikmodus";
    }
    return "Unbekannter Grafikfehler";
}

} // namespace zor::gfx
