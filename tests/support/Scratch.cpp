#include "support/Scratch.h"

#include <cstdlib>

namespace wavelot::test
{
juce::File scratchFolder()
{
    const char* path = std::getenv ("WAVELOT_TEST_SCRATCH");
    return juce::File (juce::String::fromUTF8 (path != nullptr ? path : "/tmp"));
}

juce::File makeScratchSubfolder (const juce::String& prefix)
{
    auto folder = scratchFolder().getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

ScopedEnv::ScopedEnv (const char* n, const juce::String& value) : name (n)
{
    if (const char* old = std::getenv (n))
    {
        hadValue = true;
        oldValue = old;
    }
    setenv (n, value.toRawUTF8(), 1);
}

ScopedEnv::ScopedEnv (const char* n, std::nullptr_t) : name (n)
{
    if (const char* old = std::getenv (n))
    {
        hadValue = true;
        oldValue = old;
    }
    unsetenv (n);
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue)
        setenv (name.c_str(), oldValue.c_str(), 1);
    else
        unsetenv (name.c_str());
}
} // namespace wavelot::test
