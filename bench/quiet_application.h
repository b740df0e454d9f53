#pragma once
// zor as the benchmarks start it: without the About box and the documentation window.
#include "app/fit_application.h"

namespace zor::bench {

inline FitApplication::Options Quiet() {
    FitApplication::Options o;
    o.showAbout = false;
    o.openDocumentation = false;
    return o;
}

} // namespace zor::bench
