#pragma once

#include "playback/PreviewSource.h"
#include "effects/EffectCommands.h"
#include "tests/editview_commands/TestHost.h"

#include <vector>

namespace effects_test
{
/** A source that plays a constant per channel, for the preview chain. */
struct ConstantSource : public juce::AudioSource
{
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, 0.25f * (float) (c + 1) + 1.0e-3f * (float) i);
    }
};

/** The main window as the effects see it: the Edit View test host plus a
    job runner that runs at once and can cancel, message boxes kept as
    records, an optional dialog parent and a preview source. */
class EffectsTestHost : public commands_test::TestHost,
                        public EffectsAppHost
{
public:
    EffectsTestHost() : effects (*this, *this, remembered, repeat) {}

    void runTask (const juce::String& title, bool showProgressWindow, Job job, EffectsAppHost::Completion completion) override
    {
        tasks.push_back ({ title, showProgressWindow });
        int calls = 0;
        bool cancelled = false;
        const bool ok = job ([&] (float fraction)
        {
            fractions.push_back (fraction);
            if (cancelAfter >= 0 && ++calls > cancelAfter)
                cancelled = true;
            return ! cancelled;
        });
        completion (ok && ! cancelled, cancelled);
    }

    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
    {
        boxes.push_back ({ icon, title, text });
    }

    AlertQueue& getAlerts() override                { return alerts; }
    juce::Component* getDialogParent() override     { return dialogParent; }
    PreviewSource& getPreviewSource() override      { return preview; }

    struct Task { juce::String title; bool window; };
    struct Box { juce::MessageBoxIconType icon; juce::String title, text; };

    std::map<juce::String, double> remembered;
    bool repeat = false;
    int cancelAfter = -1;                   // answer "cancel" after this many progress calls
    std::vector<Task> tasks;
    std::vector<Box> boxes;
    std::vector<float> fractions;
    juce::Component* dialogParent = nullptr;
    ConstantSource constant;
    PreviewSource preview { constant };
    AlertQueue alerts;
    EffectCommands effects;                 // last: gone first
};
} // namespace effects_test
