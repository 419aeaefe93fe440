#include "platform/ResidentFft.h"

#include <dlfcn.h>

namespace platform
{
void keepFftwLoaded()
{
    // The same name the framework opens, so both refer to one loaded copy.
    // RTLD_NODELETE keeps it mapped even if every handle is closed; without
    // the library the framework falls back to its own transform.
    static void* const handle = dlopen ("libfftw3f.so", RTLD_LAZY | RTLD_NODELETE);
    juce::ignoreUnused (handle);
}
} // namespace platform
