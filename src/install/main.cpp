// zor-install: copies the package from the current directory into a directory of the user's
// choice and puts that directory on the PATH of the user's login shell.
#include "install/installer.h"
#include "install/interrupt.h"
#include "install/terminal.h"
#include "platform/os/program_arguments.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <span>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// --help and --version; zor-install reads no other argument.
std::optional<int> Arguments(std::span<const std::string_view> args) {
    static constexpr std::string_view kHelp =
        "Aufruf: zor-install [--help | --version]\n"
        "\n"
        "zor-install kopiert das Programmpaket ZOR aus dem aktuellen Verzeichnis (dem\n"
        "ausgepackten Paket zor-" ZOR_VERSION ") in ein Verzeichnis Ihrer Wahl (vorgeschlagen:\n"
        "~/zor), bietet an, dieses Verzeichnis in der Startdatei Ihrer Login-Shell\n"
        "(.profile, .bash_profile, .bash_login oder .zprofile) an den PATH zu hängen,\n"
        "und danach eine neue Login-Shell zu starten. Es fragt im Terminal (mindestens\n"
        "80 x 25 Zeichen); Strg+C bricht ab.\n"
        "\n"
        "  --help     zeigt diesen Text und endet\n"
        "  --version  zeigt die Version und endet\n"
        "\n"
        "Umgebung: HOME (das Verzeichnis der Startdatei und von ~), SHELL (welche\n"
        "Startdatei, welche Login-Shell), TERM. Mehr: man zor-install.\n"
        "\n"
        "Exit-Status: 0 nach dem Ende der Installation; 1 wenn eine Datei nicht kopiert\n"
        "wurde, ohne benutzbares Terminal oder wenn die Login-Shell nicht startet; 2 bei\n"
        "falschen Argumenten. Startet zor-install am Ende die Login-Shell, endet der\n"
        "Aufruf mit deren Status.\n";
    return zor::sys::AnswerArguments(
        args, {"zor-install", ZOR_VERSION, kHelp, "Aufruf: zor-install [--help | --version]"});
}

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
    return fallback ? fallback : "";
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const std::optional<int> status = Arguments(args)) return *status;
    std::setlocale(LC_ALL, "");
    // The texts need umlauts and line characters. Without a UTF-8 locale (LANG unset, as in
    // many containers) ncurses would drop them; the terminal itself almost surely is UTF-8.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    std::string cwd;
    {
        char* dir = getcwd(nullptr, 0);
        if (!dir) {
            std::fprintf(stderr, "zor-install: %s\n", std::strerror(errno));
            return 1;
        }
        cwd = dir;
        std::free(dir);
    }
    const passwd* pw = getpwuid(getuid());
    std::string home = EnvOr("HOME", pw ? pw->pw_dir : "/");
    std::string shell = EnvOr("SHELL", pw ? pw->pw_shell : nullptr);

    termios shellModes{};
    if (tcgetattr(STDOUT_FILENO, &shellModes) != 0) {
        std::fprintf(stderr, "zor-install braucht ein Terminal.\n");
        return 1;
    }
    install::InstallInterruptHandlers(STDOUT_FILENO, shellModes, "\r\n");
    std::string why;
    std::unique_ptr<install::TerminalScreen> screen(install::TerminalScreen::Open(why));
    if (!screen) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    install::SetTerminalRestoreBytes(install::TerminalScreen::RestoreBytes());

    install::Installer installer(*screen, {cwd, home, shell});
    install::InstallerOutcome outcome = installer.Run();
    screen->Close(outcome.cursorBelowText ? screen->absoluteRow() + 1 : 0);
    screen.reset();
    // Files that could not be copied are no success, also for a script.
    if (!outcome.startLoginShell) return outcome.failedCopies > 0 ? 1 : 0;

    // The new session: a login shell reads the start-up file that now names the target.
    for (const std::string& sh : {shell, std::string("/bin/sh")}) {
        if (sh.empty()) continue;
        execl(sh.c_str(), sh.c_str(), "-l", static_cast<char*>(nullptr));
    }
    std::fprintf(stderr, "zor-install: %s: %s\n", shell.c_str(), std::strerror(errno));
    return 1;
}
