#pragma once
// Running shell command lines from tests.
#include <string>

namespace zor::test {

// The text in single quotes for sh, any single quote in it escaped.
std::string Quote(const std::string& text);
// Runs the command line with sh and returns what it wrote to standard output.
std::string Output(const std::string& command);

} // namespace zor::test
