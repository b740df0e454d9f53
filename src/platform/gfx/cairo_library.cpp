#define ZOR_CAIRO_LIBRARY_NO_NAMES
#include "platform/gfx/cairo_library.h"

#include "platform/gfx/surface.h"

#include <dlfcn.h>

namespace zor::gfx {
namespace {

CairoLibrary Load() {
    CairoLibrary lib;
    void* cairo = ::dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!cairo || !fontconfig) {
        const char* why = ::dlerror();
        lib.problem = why ? why : "libcairo.so.2 or libfontconfig.so.1 cannot be loaded";
        return lib;
    }
#define ZOR_LOAD(library, name)                                                                    \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(library, #name));                      \
    if (!lib.name && lib.problem.empty()) lib.problem = "missing " #name;
#define ZOR_LOAD_CAIRO(name) ZOR_LOAD(cairo, name)
#define ZOR_LOAD_FONTCONFIG(name) ZOR_LOAD(fontconfig, name)
    ZOR_CAIRO_FUNCTIONS(ZOR_LOAD_CAIRO)
    ZOR_FONTCONFIG_FUNCTIONS(ZOR_LOAD_FONTCONFIG)
    return lib;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ZOR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOR_LEAK_CHECKED 1
#endif
#endif
#ifdef ZOR_LEAK_CHECKED
// fontconfig keeps its configuration until the process ends and frees it only in FcFini, which
// must not run while Cairo may still hold fonts: what it keeps is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

std::string ReportBackendProblem() {
    return Cairo().problem;
}

const CairoLibrary& Cairo() {
    static const CairoLibrary lib = Load();
    return lib;
}

} // namespace zor::gfx
