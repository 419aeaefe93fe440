#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Scans plug-in files in a helper program instead of in the editor: a
    module that crashes or hangs while it loads takes only the helper down.

    For each file it runs `<program> <file>` through platform's
    ChildProcessRunner and reads one XML line per plug-in description the
    helper finds. A crash, a non-zero exit, a line that is not a description
    or `silenceLimitMs` without output (the helper's process group is then
    stopped) fails the file: it goes on the list's failed list and the log
    gets "Plugin scan failed: <path>: <outcome>". Runs on the list
    component's scanning threads, one runner per call. */
class PluginScanner : public juce::KnownPluginList::CustomScanner
{
public:
    PluginScanner (juce::File program, int silenceLimitMs);

    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;

    /** The scan helper built beside the running program. */
    static juce::File defaultProgram();

    /** How long a scan may stay silent before it counts as hung. */
    static constexpr int defaultSilenceLimitMs = 30000;

private:
    const juce::File program;
    const int silenceLimitMs;
};
