#pragma once

#include "document/AudioDocument.h"
#include "document/StoreWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace editview_test
{
/** Loads length samples per channel, sample (channel, i) = fn (channel, i),
    into the document as one store (not modified, no file). */
inline void loadAudio (AudioDocument& doc, int channels, int length, double rate,
                       const std::function<float (int, int)>& fn)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, fn (c, i));

    auto store = storeFromBuffer (buffer);
    ASSERT_NE (store, nullptr);
    doc.loadStore (store, rate, 16, juce::File(), false);
}

inline void loadSilence (AudioDocument& doc, int channels, int length, double rate)
{
    loadAudio (doc, channels, length, rate, [] (int, int) { return 0.0f; });
}

inline void setView (AudioDocument& doc, juce::int64 start, juce::int64 end)
{
    doc.setViewStart (start);
    doc.setViewEnd (end);
}

inline void setSelection (AudioDocument& doc, juce::int64 start, juce::int64 end, juce::int64 cursor)
{
    doc.setSelectionStart (start);
    doc.setSelectionEnd (end);
    doc.setCursor (cursor);
}

/** A listener that counts the change messages it hears. */
struct ChangeCounter : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
} // namespace editview_test
