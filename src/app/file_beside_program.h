#pragma once
// Where the program's own files (ZOR.HLP, ZOR.DOK) are: beside the program file "zor".
#include <string>
#include <string_view>

namespace zor {

// The directory in which the program file is found: first the current directory, then
// each PATH entry in order (":" between entries, an empty entry is the current directory).
// The result is absolute (made so against cwd), or empty when no executable regular file
// "zor" was found.
std::string FindProgramDirectory(std::string_view pathEnv, const std::string& cwd,
                                 std::string_view programName = "zor");

// Searches once (with $PATH and the current directory) and keeps the result, so that a
// later change of directory does not lose the program's files.
void InitProgramDirectory();
// Sets the directory directly (tests).
void SetProgramDirectory(std::string dir);
const std::string& ProgramDirectory();

// The path of `name` beside the program file; `name` alone (the current directory) when
// the program file was not found. Never cut.
std::string FileBesideProgram(std::string_view name);

} // namespace zor
