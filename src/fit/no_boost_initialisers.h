#pragma once
// Included after the Boost.Math headers and before the first use of their functions. Boost
// runs each special function it instantiates at a few points before main, to set up tables
// that some types build at run time: for long double they are constants, so those runs only
// cost every start of the programs, statistics or not, the time and the pages of that code.
// A function's own tables are set up where it is first called, as any static of C++ is.
#include <boost/math/special_functions/detail/erf_inv.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/expm1.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/lanczos.hpp>

namespace boost::math {
namespace detail {
template <class Policy, class Tag> struct erf_initializer<long double, Policy, Tag> {
    static void force_instantiate() {}
};
template <class Policy, class Tag> struct expm1_initializer<long double, Policy, Tag> {
    static void force_instantiate() {}
};
template <class Policy> struct erf_inv_initializer<long double, Policy> {
    static void force_instantiate() {}
};
template <class Policy> struct igamma_initializer<long double, Policy> {
    static void force_instantiate() {}
};
template <class Policy> struct lgamma_initializer<long double, Policy> {
    static void force_instantiate() {}
};
} // namespace detail
namespace lanczos {
template <class L> struct lanczos_initializer<L, long double> {
    static void force_instantiate() {}
};
} // namespace lanczos
} // namespace boost::math
