#include "platform/windows/WebViewLibraries.h"

#include <dlfcn.h>

namespace platform
{
namespace
{
// The names the framework's web browser opens them by.
constexpr const char* webViewLibraries[] = { "libwebkit2gtk-4.0.so", "libgtk-3.so" };
} // namespace

void keepWebViewLibrariesLoaded()
{
    for (const auto* name : webViewLibraries)
        // RTLD_NOLOAD finds a library already loaded without loading it; RTLD_NODELETE then keeps it
        // mapped after its last dlclose. The handle taken here goes again at once.
        if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
}

bool isLibraryLoaded(const char* name)
{
    void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}
} // namespace platform
