// An effect that works on the whole range in one buffer (Reverse, Clean Up
// Speech through deep-filter) writes its result's store on the job's thread,
// as the block effects do, so its completion on the message thread only puts
// the store in place and the window stays live however long the file. The
// jobs here run on a thread of their own, their completions posted to the
// message thread, as the progress window runs them; another file becomes
// current meanwhile, and the result still lands in the file the job began on.
#include "tests/effects/EffectsTestHost.h"

#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "effects/CleanUpSpeechEffect.h"
#include "effects/EffectDialog.h"
#include "support/DeepFilterStandIn.h"
#include "support/MessagePump.h"
#include "support/Scratch.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace
{
/** The size of every store file in the temp audio folder, by path. */
using StoreSizes = std::map<juce::String, juce::int64>;

StoreSizes storeSizes()
{
    StoreSizes sizes;
    for (const auto& file : tempAudioFolder().findChildFiles (juce::File::findFiles, true, "*.raw"))
        sizes[file.getFullPathName()] = file.getSize();
    return sizes;
}

/** The bytes written into store files between two looks; files deleted
    meanwhile (an earlier case's stores, let go) count nothing. */
juce::int64 bytesWritten (const StoreSizes& before, const StoreSizes& after)
{
    juce::int64 total = 0;
    for (const auto& [path, size] : after)
    {
        const auto was = before.find (path);
        total += juce::jmax ((juce::int64) 0, size - (was != before.end() ? was->second : 0));
    }
    return total;
}

/** The effects' host with a job runner like the progress window's: the job
    on a thread of its own, its completion posted to the message thread.
    Records the store files on disk as the completion begins and ends. */
class ThreadedJobsHost : public effects_test::EffectsTestHost
{
public:
    ~ThreadedJobsHost() override
    {
        if (worker.joinable())
            worker.join();
    }

    void runTask (const juce::String& title, bool showProgressWindow, Job job, EffectsAppHost::Completion completion) override
    {
        tasks.push_back ({ title, showProgressWindow });
        worker = std::thread ([this, job = std::move (job), completion = std::move (completion)]
        {
            const bool ok = job ([] (float) { return true; });
            juce::MessageManager::callAsync ([this, ok, completion]
            {
                asCompletionBegins = storeSizes();
                completion (ok, false);
                asCompletionEnds = storeSizes();
                completed = true;
            });
        });
    }

    /** Finds the file the job began on after it moved out of the live document. */
    AudioDocument* findDocument (const juce::String& id) override
    {
        if (document.getId() == id)
            return &document;
        return waiting.getId() == id ? &waiting : nullptr;
    }

    AudioDocument waiting;
    std::thread worker;
    std::atomic<bool> completed { false };
    StoreSizes asCompletionBegins, asCompletionEnds;
};

constexpr double rate = 16000.0;

/** Speech-like bursts with a little noise; channel 1 a different pitch, so every channel tells itself apart. */
juce::AudioBuffer<float> showAudio (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (5);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const bool voiced = std::fmod (t, 0.5) < 0.35;
            const auto tone = voiced ? 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (170.0 + 60.0 * c) * t) : 0.0;
            buffer.setSample (c, i, (float) tone + 0.004f * (2.0f * random.nextFloat() - 1.0f));
        }
    return buffer;
}

void loadNamed (AudioDocument& doc, const juce::AudioBuffer<float>& audio, const juce::String& name)
{
    doc.loadStore (storeFromBuffer (audio), rate, 16, wavelot::test::makeScratchSubfolder ("files").getChildFile (name), false);
}

/** What the effect gives a buffer of the worked-on channels. */
using Expected = std::function<void (juce::AudioBuffer<float>&)>;

struct Case
{
    const char* name;
    int command;
    const char* label;
    int channels;
    juce::int64 selStart, selEnd;   // equal: the whole file
    int editChannels;
    Expected expected;
};

void reversed (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        std::reverse (buffer.getWritePointer (c), buffer.getWritePointer (c) + buffer.getNumSamples());
}

void cleanedUp (juce::AudioBuffer<float>& buffer)
{
    const auto params = EffectActions::dialogFor (CommandIds::cleanUpSpeech).params;
    std::map<juce::String, double> nothingRemembered;
    auto run = CleanUpSpeechEffect::plan (EffectDialog::rememberedOrDefault ("Clean Up Speech", params, nothingRemembered), true);
    ASSERT_TRUE (run.plan.process (buffer, rate, {})) << *run.error;
}
} // namespace

TEST (EffectResultStore, AWholeBufferEffectsResultIsStoredOnTheJobAndLandsInItsOwnFile)
{
    constexpr int length = 3 * (int) rate;
    const Case cases[] = {
        { "Reverse, stereo, the whole file", CommandIds::reverse, "Reversed", 2, 0, 0, 3, reversed },
        { "Reverse, stereo, the right channel of a selection", CommandIds::reverse, "Reversed", 2, 8000, 40000, 2, reversed },
        { "Reverse, mono, a selection", CommandIds::reverse, "Reversed", 1, 100, 30000, 3, reversed },
        { "Clean Up Speech through deep-filter, stereo", CommandIds::cleanUpSpeech, "Speech cleaned up (studio voice)", 2, 0, 0, 3, cleanedUp },
        { "Clean Up Speech through deep-filter, the left channel", CommandIds::cleanUpSpeech, "Speech cleaned up (studio voice)", 2, 4000, 44000, 1, cleanedUp },
    };
    DeepFilterStandIn deepFilter;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThreadedJobsHost host;
        auto& live = host.document;
        const auto show = showAudio (c.channels, length);
        loadNamed (live, show, "show.wav");
        editview_test::setSelection (live, c.selStart, c.selEnd, c.selStart);
        live.setEditChannels (c.editChannels);
        const auto showId = live.getId();

        const bool selected = c.selStart < c.selEnd;
        const auto from = selected ? c.selStart : 0;
        const auto to = selected ? c.selEnd : (juce::int64) length;
        const int mask = c.channels == 1 ? 1 : (selected ? c.editChannels : 3);

        loadNamed (host.waiting, showAudio (1, 8000), "vo.wav");
        const auto beforeTheRun = storeSizes();
        host.effects.runEffect (c.command, true);
        ASSERT_EQ (host.tasks.size(), 1u);

        // A second start makes another file current while the job runs.
        live.swapWith (host.waiting);
        ASSERT_EQ (host.waiting.getId(), showId);

        ASSERT_TRUE (wavelot::test::pumpUntil ([&host] { return host.completed.load(); }, 60000)) << "the job ended";

        // The result's store holds every channel of the range, written before
        // the completion began; the completion wrote no audio.
        const auto resultBytes = (juce::int64) c.channels * (to - from) * (juce::int64) sizeof (float);
        EXPECT_GE (bytesWritten (beforeTheRun, host.asCompletionBegins), resultBytes)
            << "the result was not stored on the job's thread";
        EXPECT_EQ (bytesWritten (host.asCompletionBegins, host.asCompletionEnds), 0)
            << "the completion on the message thread wrote audio";

        // The result is in show.wav, now waiting; the current file is untouched.
        auto& target = host.waiting;
        EXPECT_EQ (live.getFile().getFileName(), "vo.wav");
        EXPECT_EQ (live.getUndoNames().size(), 0);
        ASSERT_EQ (target.getUndoNames().size(), 1);
        EXPECT_EQ (target.getUndoNames()[0], c.label);
        EXPECT_EQ (host.status, juce::String (c.label) + " in show.wav");
        EXPECT_TRUE (host.boxes.empty());
        EXPECT_EQ (target.getLength(), length);
        EXPECT_EQ (target.getSelectionStart(), selected ? from : 0);
        EXPECT_EQ (target.getSelectionEnd(), selected ? to : 0);
        EXPECT_EQ (target.getEditChannels(), selected ? mask : 3);

        // The worked-on channels of the range as the effect gives them; the rest as they were.
        juce::AudioBuffer<float> worked (juce::jmax (1, juce::countNumberOfBits ((juce::uint32) mask)), (int) (to - from));
        for (int ch = 0, j = 0; ch < c.channels; ++ch)
            if ((mask & (1 << ch)) != 0)
                worked.copyFrom (j++, 0, show, ch, (int) from, (int) (to - from));
        c.expected (worked);

        for (int ch = 0, j = 0; ch < c.channels; ++ch)
        {
            const bool changed = (mask & (1 << ch)) != 0;
            const auto now = commands_test::channelOf (target, ch);
            int wrong = 0;
            for (int i = 0; i < length; ++i)
            {
                const bool inside = changed && i >= from && i < to;
                const float want = inside ? worked.getSample (j, (int) (i - from)) : show.getSample (ch, i);
                wrong += now[(size_t) i] != want ? 1 : 0;
            }
            EXPECT_EQ (wrong, 0) << "channel " << ch;
            j += changed ? 1 : 0;
        }

        // One undo gives the show back as it was.
        target.undo();
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto now = commands_test::channelOf (target, ch);
            EXPECT_EQ (std::memcmp (now.data(), show.getReadPointer (ch), sizeof (float) * (size_t) length), 0) << "channel " << ch;
        }
    }
}
