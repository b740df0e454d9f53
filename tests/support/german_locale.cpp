#include "support/german_locale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace zor::test {

bool SetGermanLocale(const std::string& buildDir) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    const std::string numeric = buildDir + "/de_DE.UTF-8/LC_NUMERIC";
    if (!std::filesystem::exists(numeric)) {
        std::error_code ignored;
        std::filesystem::create_directories(buildDir, ignored);
        // localedef reports warnings through its status; the files tell whether it worked.
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + buildDir + "/de_DE.UTF-8' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        static_cast<void>(status);
    }
    if (!std::filesystem::exists(numeric)) return false;
    // The locale is read when it is set; afterwards the path no longer matters.
    ::setenv("LOCPATH", buildDir.c_str(), 1);
    const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    return set;
}

} // namespace zor::test
