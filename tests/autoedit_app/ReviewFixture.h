#pragma once

#include "app/AutoEditController.h"
#include "app/EffectsController.h"
#include "autoedit/AutoEditPanel.h"
#include "autoedit/LevelEnvelope.h"
#include "document/StoreWriter.h"
#include "ui/Palette.h"
#include "support/TestDisplay.h"
#include "tests/app_commands/ServicesCommandHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace autoedit_app_test
{
constexpr double rate = 16000.0;
constexpr juce::int64 analysedFrom = 16000; // the analysed range starts 1 s in

/** One spoken word of the made-up voice-over, in seconds from the range start. */
struct Spoken
{
    const char* text;
    double start, end;
};

inline const Spoken script[] = { { "Morning", 0.5, 1.0 }, { "folks", 1.2, 1.7 },  { "today", 2.6, 3.1 },
                                 { "fucking", 5.0, 5.5 }, { "great", 5.7, 6.2 },  { "weather", 6.4, 6.9 } };

/** 8.2 s of audio: a second before the range, then the words as 300 Hz
    tones, a quiet breath of noise between 2.0 and 2.3 s and a 1.9 s pause: planned as
    a breath, a pause and a swear word. */
inline juce::AudioBuffer<float> makeVoiceOver()
{
    juce::AudioBuffer<float> audio (1, (int) (8.2 * rate));
    audio.clear();
    auto* x = audio.getWritePointer (0);
    const auto tone = [&] (double from, double to, float amplitude, double frequency)
    {
        for (auto i = (int) (from * rate); i < (int) (to * rate); ++i)
            x[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
    };
    tone (0.0, 1.0, 0.2f, 440.0);
    for (auto& w : script)
        tone (1.0 + w.start, 1.0 + w.end, 0.5f, 300.0);
    juce::Random breath (7); // breathed noise, with no pitch
    for (auto i = (int) (3.0 * rate); i < (int) (3.3 * rate); ++i)
        x[i] = 0.035f * (2.0f * breath.nextFloat() - 1.0f);
    return audio;
}

/** What a listening run over the range would have found in the document's current audio. */
inline std::shared_ptr<autoedit::Analysis> analyse (const AudioDocument& doc)
{
    auto a = std::make_shared<autoedit::Analysis>();
    a->audio = doc.getLayout();
    a->rate = rate;
    a->channels = 1;
    a->start = analysedFrom;
    a->length = doc.getLength() - analysedFrom;
    a->device = "CPU";
    for (auto& w : script)
    {
        autoedit::Word word;
        word.text = w.text;
        word.norm = autoedit::normaliseWord (word.text);
        word.start = w.start;
        word.end = w.end;
        a->words.push_back (word);
    }
    for (auto rms : autoedit::levelEnvelope (*a, 0.0, (double) a->length / rate))
        a->level.push_back (std::max (-100.0f, 20.0f * std::log10 (std::max (rms, 1.0e-6f))));
    a->speechDb = -9.0f;
    a->quietDb = -40.0f;
    a->roomDb = -100.0f;
    a->singleVoice = 1;
    return a;
}

/** Auto Edit as the editor makes it, over the services of a test run, on
    a live document holding the voice-over: the effects its clean-up runs
    through answer to a commands' host that shares those services. */
struct ReviewParts
{
    ReviewParts()
    {
        host.document.loadStore (storeFromBuffer (makeVoiceOver()), rate, 16, juce::File(), false);
    }

    app_test::ServicesCommandHost host;
    app_test::FakeServices& fake { host.fake };
    EffectsController effects { fake.services, host };
    AutoEditController autoEdit { fake.services, host.document, fake.waveformView, effects.getEffects() };
};

/** Auto Edit over the services of a test run, with no helper programs anywhere. */
class ReviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavelot::test::prepareTestDisplay();
        setPalette (true);
        parts.reset();
        parts = std::make_unique<ReviewParts>();
    }

    void TearDown() override { parts.reset(); }

    AudioDocument& doc()                    { return parts->host.document; }
    AutoEditController& autoEdit()          { return parts->autoEdit; }
    WaveformView& waveformView()            { return parts->fake.waveformView; }
    const juce::String& status() const      { return parts->fake.status.status; }
    const juce::String& lastWarning() const { return parts->fake.status.lastWarning; }

    /** What the editor does on every change of the document: an open review checks whether it went stale. */
    void documentChanged()                  { autoEdit().checkStale(); }

    /** Opens the review of the current audio and answers its panel. */
    AutoEditPanel& review()
    {
        autoEdit().showReview (analyse (doc()));
        if (autoEdit().getPanel() == nullptr)
            throw std::runtime_error ("no review panel");
        return *autoEdit().getPanel();
    }

    template <typename Type>
    Type& child (const juce::String& id)
    {
        auto* c = dynamic_cast<Type*> (autoEdit().getPanel()->findChildWithID (id));
        if (c == nullptr)
            throw std::runtime_error (("no " + id).toStdString());
        return *c;
    }

    /** Switches a kind off as its switch does. */
    void switchOff (int kind)
    {
        child<juce::Button> ("kind" + juce::String (kind)).setToggleState (false, juce::dontSendNotification);
        autoEdit().getPanel()->setKindOn (kind, false);
    }

    std::vector<float> samples()
    {
        std::vector<float> s ((size_t) doc().getLength());
        doc().getLayout()->read (0, 0, (int) s.size(), s.data());
        return s;
    }

    std::unique_ptr<ReviewParts> parts;
};
} // namespace autoedit_app_test
