#pragma once
// Pixel-for-pixel comparison of a canvas with a stored PNG. With ZOR_RECORD_GOLDEN=1 in the
// environment the golden file is written from the canvas instead. On a mismatch the actual
// picture and a diff picture (red: only in the golden file, green: only in the canvas, grey:
// in both) are written beside each other in diffDir.
#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace zor::test {

::testing::AssertionResult MatchesGolden(const gfx::Canvas& canvas, const std::string& goldenPath,
                                         const std::string& diffDir);

} // namespace zor::test
