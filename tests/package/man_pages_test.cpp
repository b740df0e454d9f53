// The manual pages, English and German: clean for groff, man and mandoc as Debian's checks
// run them, every option of a program's --help with an entry of its own, and every
// environment variable the sources read described.
#include "support/command_output.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zor::test::CommandOutput;
using zor::test::ReadFile;
using zor::test::ShellQuote;

const char* const kPrograms[] = {"zor", "zorfit", "zor-install"};

struct Language {
    const char* dir; // below the man directory: "" for English
    std::vector<std::string> sections;
};
const Language kLanguages[] = {
    {"",
     {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES",
      "EXAMPLES", "SEE ALSO"}},
    {"de/",
     {"BEZEICHNUNG", "ÜBERSICHT", "BESCHREIBUNG", "OPTIONEN", "EXIT-STATUS", "UMGEBUNG", "DATEIEN",
      "BEISPIELE", "SIEHE AUCH"}},
};

// The page as the build fills it in.
std::string PageFile(const Language& language, const std::string& program) {
    return std::string(ZOR_BINARY_DIR) + "/man/" + language.dir + program + ".1";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Source text as read: "\-" a minus, font changes and quotes gone.
std::string Plain(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP]|\\&|")"), "");
    return line;
}

std::set<std::string> Options(const std::string& text) {
    // "--x", "-x", and "--" alone (the end of the options).
    static const std::regex option(R"((?:^|[\s\[|])(--?[A-Za-z][A-Za-z0-9-]*|--(?=[\s\],]|$)))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// The options that head an entry (the line after .TP).
std::set<std::string> TaggedOptions(const std::string& page) {
    const std::vector<std::string> lines = Lines(page);
    std::set<std::string> found;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP")
            for (const std::string& o : Options(Plain(lines[i + 1])))
                found.insert(o);
    return found;
}

// The lines of a section, from its .SH to the next.
std::string Section(const std::string& page, const std::string& name) {
    std::string text;
    bool in = false;
    for (const std::string& line : Lines(page)) {
        if (line.rfind(".SH", 0) == 0)
            in = Plain(line.substr(3)) == " " + name;
        else if (in)
            text += Plain(line) + "\n";
    }
    return text;
}

TEST(ManPages, AreCleanForGroffManAndMandoc) {
    for (const Language& language : kLanguages)
        for (const std::string program : kPrograms) {
            const std::string page = ShellQuote(PageFile(language, program));
            SCOPED_TRACE(page);
            ASSERT_TRUE(fs::exists(PageFile(language, program)));
            // Only what the tools say on stderr counts; "ok" proves they ran.
            const std::string checks[] = {
                "LC_ALL=C.UTF-8 groff -ww -z -K utf8 -man " + page,
                "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " + page +
                    " >/dev/null",
                "mandoc -T lint -W warning " + page,
            };
            for (const std::string& check : checks)
                EXPECT_EQ(CommandOutput("{ " + check + "; } 2>&1 && echo ok"), "ok\n") << check;
            const std::string text = ReadFile(PageFile(language, program));
            for (const std::string& section : language.sections)
                EXPECT_NE(text.find("\n.SH " + section + "\n"), std::string::npos) << section;
            // The version in the page's footer is the programs' own.
            const std::vector<std::string> lines = Lines(text);
            const auto th = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.rfind(".TH ", 0) == 0;
            });
            ASSERT_NE(th, lines.end());
            EXPECT_NE(Plain(*th).find(" " + program + " " ZOR_VERSION " "), std::string::npos)
                << *th;
        }
}

TEST(ManPages, EveryOptionOfHelpHasAnEntry) {
    for (const std::string program : kPrograms) {
        const std::string help =
            CommandOutput(ShellQuote(std::string(ZOR_BINARY_DIR) + "/" + program) + " --help");
        const std::set<std::string> options = Options(help);
        EXPECT_TRUE(options.count("--help") && options.count("--version")) << help;
        for (const Language& language : kLanguages) {
            const std::set<std::string> tagged =
                TaggedOptions(ReadFile(PageFile(language, program)));
            for (const std::string& option : options)
                EXPECT_TRUE(tagged.count(option))
                    << option << " of " << program << " --help has no entry in "
                    << PageFile(language, program);
        }
    }
}

// Every name the sources read with getenv (or the wrappers around it) is described in the
// environment section of one of the pages, in both languages.
TEST(ManPages, EveryEnvironmentVariableReadIsDescribed) {
    static const std::regex read(R"((?:getenv|Env|EnvOr)\(\s*"([A-Z][A-Z0-9_]*)\")");
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(ZOR_SOURCE_DIR "/src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string source = ReadFile(entry.path().string());
        for (auto it = std::sregex_iterator(source.begin(), source.end(), read);
             it != std::sregex_iterator(); ++it)
            names.insert((*it)[1]);
    }
    for (const char* known : {"ZOR_LPT1", "ZOR_GRAPHICS", "ZOR_ADAPTER", "NO_COLOR", "TERM"})
        ASSERT_TRUE(names.count(known)) << known << " not found: the search is broken";
    for (const Language& language : kLanguages) {
        std::string environment;
        for (const std::string program : kPrograms)
            environment += Section(ReadFile(PageFile(language, program)), language.sections[5]);
        for (const std::string& name : names)
            EXPECT_TRUE(std::regex_search(environment, std::regex("\\b" + name + "\\b")))
                << name << " is read but not described (" << language.sections[5] << ")";
    }
}

// zor --help lists the environment; one of ZOR's own variables missing there is missed.
TEST(ManPages, ZorHelpListsZorsOwnEnvironmentVariables) {
    const std::string help =
        CommandOutput(ShellQuote(std::string(ZOR_BINARY_DIR) + "/zor") + " --help");
    const std::string environment =
        Section(ReadFile(PageFile(kLanguages[0], "zor")), kLanguages[0].sections[5]);
    static const std::regex own(R"(\bZOR_[A-Z0-9_]+\b)");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(environment.begin(), environment.end(), own);
         it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    ASSERT_TRUE(names.count("ZOR_LPT1")) << "the search is broken";
    for (const std::string& name : names)
        EXPECT_NE(help.find(name), std::string::npos) << name << " is missing in zor --help";
}

} // namespace
