#pragma once
// Included before a Boost header that includes <iostream> (Boost.Math's root finders for their
// tracing, which is off; Boost.Multiprecision's integers): <iostream>'s static initialiser
// would set up the C++ streams and their locales at every start of the programs, which use
// neither. The declarations those headers need come from <istream> and <ostream>.
#include <istream>
#include <ostream>
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
#endif
