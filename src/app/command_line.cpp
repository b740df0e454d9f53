/*
 * Decides from the environment and the arguments whether the program starts or ends with an exit
 * status. The record limit is taken first from ZOR_MAX_RECORDS and then from --max-records, both
 * written to the same setting, so the argument wins. What is left of the arguments goes to
 * sys::AnswerArguments, whose answer is returned.
 */
#include "app/command_line.h"

#include "data/reader.h"
#include "platform/os/program_arguments.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zor::app {

std::optional<int> HandleArguments(std::span<const std::string_view> args, RunSettings& settings) {
    static constexpr std::string_view kHelp =
        "Aufruf: zor [--max-records N] | --help | --version\n"
        "\n"
        "zor passt eine Funktion, die in ihren Koeffizienten linear ist, nach der\n"
        "Methode der kleinsten Quadrate an Messdaten an: im Terminal (mindestens 80 x 25\n"
        "Zeichen) mit Menüs, Dialogen und Fenstern. Ohne Argument startet zor im\n"
        "aktuellen Verzeichnis; F1 zeigt die Hilfe, Umschalt+F1 die Dokumentation,\n"
        "Alt+X beendet zor.\n"
        "\n"
        "  --max-records N  liest Dateien mit bis zu N Datensätzen (Vorgabe 250, 0: ohne\n"
        "                   Grenze außer dem Speicher; auch ZOR_MAX_RECORDS=N)\n"
        "  --help           zeigt diesen Text und endet\n"
        "  --version        zeigt die Version und endet\n"
        "\n"
        "Hilfe (ZOR.HLP) und Dokumentation (ZOR.DOK) sucht zor neben dem Programm und,\n"
        "wo sie dort fehlen, in " ZOR_DATA_FROM_PROGRAM " von dort aus.\n"
        "Umgebung: ZOR_GRAPHICS, ZOR_ADAPTER, ZOR_LPT1, ZOR_MAX_RECORDS, ZOR_PLOT_STYLE,\n"
        "NO_COLOR, COMSPEC, SHELL, TERM\n"
        "(mehr in man zor). Dieselbe Rechnung ohne Bildschirm: zorfit --help.\n"
        "\n"
        "Exit-Status: 0 nach Alt+X; 1 nach einem Fehler (kein Terminal, zu wenig Speicher,\n"
        "ein Laufzeitfehler: der Grund steht auf dem Terminal); 2 bei falschen Argumenten.\n";
    static constexpr std::string_view kUsage = "Aufruf: zor [--max-records N] | --help | --version";
    const auto refuse = [](const std::string& problem) {
        // The view is printed with its length, because a string_view does not promise a
        // terminating zero.
        std::fprintf(stderr, "zor: %s; %.*s\n", problem.c_str(), int(kUsage.size()), kUsage.data());
        return 2;
    };
    if (!RecordLimitFromEnvironment(settings.maxRecords))
        return refuse("ZOR_MAX_RECORDS ist keine ganze Zahl ab 0");
    std::vector<std::string_view> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--max-records") {
            rest.push_back(args[i]);
            continue;
        }
        // The bounds test comes first, so an option at the very end is refused before a value past
        // the end is read. When the option is repeated, the last value stands.
        if (i + 1 >= args.size() || !ParseRecordLimit(args[i + 1], settings.maxRecords))
            return refuse("--max-records braucht eine ganze Zahl ab 0");
        // Skips the value just used: from "--max-records 500 --help" only "--help" reaches rest.
        ++i;
    }
    return sys::AnswerArguments(rest, {"zor", ZOR_VERSION, kHelp, kUsage});
}

} // namespace zor::app
