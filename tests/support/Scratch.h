#pragma once

#include <juce_core/juce_core.h>

namespace wavelot::test
{
/** The scratch folder this test process was given (see TestMain.cpp). */
juce::File scratchFolder();

/** A fresh, empty sub-folder of the scratch folder with a unique name. */
juce::File makeScratchSubfolder (const juce::String& prefix);

/** The permission bits of a file (st_mode & 0777), -1 when it cannot be read. */
int fileMode (const juce::File& file);

/** Sets a file's permission bits. */
void setFileMode (const juce::File& file, int mode);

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
