#pragma once
// A German locale (decimal comma) for tests that prove the program ignores the locale.
#include <string>

namespace zor::test {

// Sets LC_ALL to de_DE.UTF-8: the installed locale, or one built with localedef into
// buildDir (kept for later runs). False, with the locale unchanged, when neither works.
bool SetGermanLocale(const std::string& buildDir);

} // namespace zor::test
