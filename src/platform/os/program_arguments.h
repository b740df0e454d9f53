#pragma once
// --help and --version of a program that reads no other argument (zor, zor-install): the
// text on standard output and exit status 0, but 1 when standard output does not take it (a
// full disk, a closed pipe), for a user or a script would otherwise take a lost text for a
// printed one. Needs nothing of ZOR, so the installer uses it as well as zor.
#include <optional>
#include <span>
#include <string_view>

namespace zor::sys {

// What --version says after the name and the version, in every program's language.
inline constexpr std::string_view kCopyrightLine = "Copyright (c) 2027 the ZOR authors\n";
inline constexpr std::string_view kLicenceLineGerman = "Lizenz: MIT\n";
inline constexpr std::string_view kLicenceLineEnglish = "License: MIT\n";

// The program's texts, German.
struct ProgramTexts {
    std::string_view name;    // "zor"
    std::string_view version; // "1.0"
    std::string_view help;    // what --help prints
    std::string_view usage;   // one line: "Aufruf: zor [--help | --version]"
};

// The arguments after the program's name. Nothing when there are none (the program runs);
// else the exit status: 0 after --help or --version (the name and version, then the copyright
// and the licence) (1, with a line on standard error, when standard output did not take the
// text), 2 after anything else, with the reason and the usage in one line on standard error.
std::optional<int> AnswerArguments(std::span<const std::string_view> args,
                                   const ProgramTexts& texts);

} // namespace zor::sys
