#pragma once

#include <juce_core/juce_core.h>

namespace wavelot::test
{
/** The scratch folder this test process was given (see TestMain.cpp). */
juce::File scratchFolder();

/** A fresh, empty sub-folder of the scratch folder with a unique name. */
juce::File makeScratchSubfolder (const juce::String& prefix);

/** Sets an environment variable for the rest of a test and restores it after. */
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const juce::String& value);
    ScopedEnv (const char* name, std::nullptr_t); // unsets it
    ~ScopedEnv();

private:
    std::string name;
    bool hadValue = false;
    std::string oldValue;
};
} // namespace wavelot::test
