#include "app/command_line.h"

#include "platform/os/program_arguments.h"

namespace zor::app {

std::optional<int> HandleArguments(std::span<const std::string_view> args) {
    static constexpr std::string_view kHelp =
        "Aufruf: zor [--help | --version]\n"
        "\n"
        "zor passt eine Funktion, die in ihren Koeffizienten linear ist, nach der\n"
        "Methode der kleinsten Quadrate an Messdaten an: im Terminal (mindestens 80 x 25\n"
        "Zeichen) mit Menüs, Dialogen und Fenstern. Ohne Argument startet zor im\n"
        "aktuellen Verzeichnis; F1 zeigt die Hilfe, Umschalt+F1 die Dokumentation,\n"
        "Alt+X beendet zor.\n"
        "\n"
        "  --help     zeigt diesen Text und endet\n"
        "  --version  zeigt die Version und endet\n"
        "\n"
        "Hilfe (ZOR.HLP) und Dokumentation (ZOR.DOK) sucht zor neben dem Programm und,\n"
        "wo sie dort fehlen, in " ZOR_DATA_FROM_PROGRAM " von dort aus.\n"
        "Umgebung: ZOR_GRAPHICS, ZOR_ADAPTER, ZOR_LPT1, NO_COLOR, COMSPEC, SHELL, TERM\n"
        "(mehr in man zor). Dieselbe Rechnung ohne Bildschirm: zorfit --help.\n"
        "\n"
        "Exit-Status: 0 nach Alt+X; 1 nach einem Fehler (kein Terminal, zu wenig Speicher,\n"
        "ein Laufzeitfehler: der Grund steht auf dem Terminal); 2 bei falschen Argumenten.\n";
    return sys::AnswerArguments(args,
                                {"zor", ZOR_VERSION, kHelp, "Aufruf: zor [--help | --version]"});
}

} // namespace zor::app
