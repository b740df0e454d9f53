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

// The directory of the file a symbolic link leads to (the running program for
// /proc/self/exe), every link on the way resolved; empty when it is no link or leads to no
// regular file (a program file deleted while it runs).
std::string ExecutableDirectory(const char* link = "/proc/self/exe");

// Finds the directory once and keeps it, so that a later change of directory does not lose
// the program's files: the running program's own directory, however it was started
// ("../zor", a symbolic link, PATH); only where the system does not tell, the search of
// FindProgramDirectory with $PATH and the current directory.
void InitProgramDirectory();
// Sets the directory directly (tests).
void SetProgramDirectory(std::string dir);
const std::string& ProgramDirectory();

// The path of `name` beside the program file; `name` alone (the current directory) when
// the program file was not found. Never cut.
std::string FileBesideProgram(std::string_view name);

} // namespace zor
