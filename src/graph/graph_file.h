#pragma once
// The graph format's 44 dialog fields as a text file, one field a line in the dialog's order.
#include "common/types.h"

#include <string>
#include <vector>

namespace zor {

// Reads the fields; a line in valid UTF-8 is converted to CP437, any other is taken as CP437.
// Each is cut to its field's length, as the dialog's input line would. False with the
// problem (English, for zorfit) when the file cannot be read or has not 44 lines; empty lines
// after the 44th are allowed. unmapped, when given, receives (in UTF-8, each once) the
// characters that code page 437 lacks and that became "?", so that the caller can say so.
bool ReadGraphFile(const std::string& path, std::vector<Text>& fields, std::string& problem,
                   std::string* unmapped = nullptr);

} // namespace zor
