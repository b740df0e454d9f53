// zor-install: copies the package from the current directory into a directory of the user's
// choice and puts that directory on the PATH of the user's login shell.
#include "install/installer.h"
#include "install/interrupt.h"
#include "install/terminal.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
    return fallback ? fallback : "";
}

} // namespace

int main() {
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
