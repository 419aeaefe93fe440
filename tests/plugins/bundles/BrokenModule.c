/* The library of a test bundle that a scan must survive: loading it crashes
   the process (WAVELOT_BROKEN_CRASH) or never returns (WAVELOT_BROKEN_HANG). */
#include <signal.h>
#include <unistd.h>

__attribute__ ((constructor)) static void misbehaveOnLoad (void)
{
#if defined (WAVELOT_BROKEN_CRASH)
    raise (SIGSEGV);
#else
    for (;;)
        pause();
#endif
}

/* The entry point a VST3 module exports, never reached. */
__attribute__ ((visibility ("default"))) void* GetPluginFactory (void)
{
    return 0;
}
