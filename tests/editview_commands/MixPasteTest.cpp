// Mix Paste: the three ways of placing the clip, its volume, conversion of
// the clip's rate and channels, and a full disk.
#include "TestHost.h"

#include "ui/CommandIds.h"

using namespace commands_test;

namespace
{
// The values are powers of two, so float holds them and their sum of 0.375 exactly. Document, clip
// and mix each read differently, which lets one sample tell the modes apart.
constexpr float docValue = 0.25f;
constexpr float clipValue = 0.125f;

class MixPasteTest : public ::testing::Test
{
protected:
    /** Clipboard 1: 1000 samples of clipValue (mono); the document then 4000
        samples of docValue on both channels, cursor at 1000. */
    void SetUp() override
    {
        loadAudio (host.document, 1, 1000, 44100.0, [] (int, int) { return clipValue; });
        host.document.setSelectionStart (0);
        host.document.setSelectionEnd (1000);
        // The copy has to run before the next load, as it takes its audio from the document open
        // at that moment. The clipboard keeps the clip when the document is replaced.
        commands.perform (CommandIds::copy);
        loadAudio (host.document, 2, 4000, 44100.0, [] (int, int) { return docValue; });
        host.document.setCursor (1000);
    }

    TestHost host;
    EditCommands commands { host };
};
} // namespace

TEST_F (MixPasteTest, TheThreeModes)
{
    struct Case
    {
        // 0 inserts, 1 overlaps and 2 replaces.
        int mode;
        juce::int64 cursor;
        juce::int64 expectedLength;
        float inside;           // the sample at cursor + 500
        float after;            // the sample at cursor + 1000
        const char* status;
    };

    // The clip's 1000 samples last 1000 / 44100 = 0.0227 s, shown as 0:00.023. Insert grows the
    // file from 4000 to 5000 samples, while the other two keep its length if the clip fits. From
    // 3500 the clip runs to 4500, and the sample checked at 4000 is the first past the old end, so
    // it holds the clip alone.
    const Case cases[] = {
        { 0, 1000, 5000, clipValue, docValue, "Mix pasted (insert) 0:00.023" },
        { 1, 1000, 4000, clipValue + docValue, docValue, "Mix pasted (overlap) 0:00.023" },
        { 2, 1000, 4000, clipValue, docValue, "Mix pasted (replace) 0:00.023" },
        // At the end of the file the overlap mixes what is there and the rest of the clip extends it.
        { 1, 3500, 4500, clipValue, 0.0f, "Mix pasted (overlap) 0:00.023" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " at " + std::to_string (c.cursor));
        // Each case changes the document, so clipboard and document are built again by hand. The
        // reload also empties the undo list, without which the single "Mix Paste" expected below
        // would fail from the second case on.
        SetUp();
        host.document.setCursor (c.cursor);

        // mixPaste returns its status text and leaves showing it to the caller, so the test passes
        // it on to the host.
        host.setStatus (commands.mixPaste (c.mode, 0.0));

        EXPECT_EQ (host.status, c.status);
        ASSERT_EQ (host.document.getLength(), c.expectedLength);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (channelOf (host.document, ch, c.cursor - 1, c.cursor)[0], docValue);
            EXPECT_FLOAT_EQ (channelOf (host.document, ch, c.cursor + 500, c.cursor + 501)[0], c.inside);
            // In the last case the clip ends exactly at the file's end, 3500 + 1000 = 4500, so
            // there is no sample after it to read.
            if (c.cursor + 1000 < c.expectedLength)
            {
                EXPECT_FLOAT_EQ (channelOf (host.document, ch, c.cursor + 1000, c.cursor + 1001)[0], c.after);
            }
        }
        EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ("Mix Paste"));
    }
}

TEST_F (MixPasteTest, StartsAtTheSelectionStartWhenThereIsOne)
{
    // The selection start wins over the cursor, which SetUp left at 1000. The clip then covers
    // 2000 up to 3000, well past the selection's end at 2500.
    host.document.setSelectionStart (2000);
    host.document.setSelectionEnd (2500);
    commands.mixPaste (2, 0.0);

    EXPECT_EQ (host.document.getLength(), 4000) << "replace covers the clip's length, not the selection's";
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 1999, 2000)[0], docValue);
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 2999, 3000)[0], clipValue);
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 3000, 3001)[0], docValue);
}

TEST_F (MixPasteTest, VolumeIsLimitedAndANonNumberReadsAsZeroDecibels)
{
    struct Case { double db; float gain; };
    // The gain is 10^(dB / 20), so 6.0206 dB doubles. It is capped at 100, which is 40 dB, and
    // -100 dB is already full silence. Infinities count as no number and give a gain of 1, unlike
    // the finite extremes.
    const Case cases[] = {
        { 6.0206, 2.0f },
        { -6.0206, 0.5f },
        { -100.0, 0.0f },
        { -1e9, 0.0f },
        { 1000.0, 100.0f },
        { std::numeric_limits<double>::infinity(), 1.0f },
        { -std::numeric_limits<double>::infinity(), 1.0f },
        { std::numeric_limits<double>::quiet_NaN(), 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        // The tolerance scales with the gain, so for a gain of 0 it is 0 too and the result must
        // be exactly silent.
        EXPECT_NEAR (Clipboards::mixGain (c.db), c.gain, c.gain * 1e-4f);

        SetUp();
        // Replace mode leaves only the clip at sample 1500, so the value is 0.125 times the gain.
        // At the cap that is 12.5, so samples beyond 1.0 are kept as they are.
        commands.mixPaste (2, c.db);
        const auto sample = channelOf (host.document, 1, 1500, 1501)[0];
        EXPECT_TRUE (std::isfinite (sample));
        EXPECT_NEAR (sample, clipValue * c.gain, clipValue * c.gain * 1e-4f);
    }
}

TEST_F (MixPasteTest, AModeThatIsNotANumberInserts)
{
    commands.mixPaste (std::numeric_limits<double>::quiet_NaN(), 0.0);
    EXPECT_EQ (host.document.getLength(), 5000);
    // Another insert would make the file 6000 samples long.
    commands.mixPaste (7.0, 0.0);
    EXPECT_EQ (host.document.getLength(), 5000) << "above 2 is replace";
}

TEST_F (MixPasteTest, AStereoClipGivesItsLeftChannelToAMonoFileAtTheFilesRate)
{
    // The channels have opposite signs, so taking the right one would give -0.5 and mixing both
    // would give 0. Only the left gives the 0.5 checked below.
    loadAudio (host.document, 2, 22050, 22050.0, [] (int c, int) { return c == 0 ? 0.5f : -0.5f; });
    host.document.setSelectionStart (0);
    host.document.setSelectionEnd (22050);
    commands.perform (CommandIds::copy);
    loadAudio (host.document, 1, 1000, 44100.0, [] (int, int) { return 0.0f; });

    host.setStatus (commands.mixPaste (0, 0.0));

    EXPECT_EQ (host.status, "Mix pasted (insert) 0:01.000");
    // One second at 22050 Hz becomes 44100 samples at the file's rate, added to the 1000 already
    // there.
    ASSERT_EQ (host.document.getLength(), 1000 + 44100);
    // Wherever in the first 1000 samples the insert starts, 20000 is well inside the clip, away
    // from its edges. The tolerance leaves room for the rate conversion.
    EXPECT_NEAR (channelOf (host.document, 0, 20000, 20001)[0], 0.5f, 1e-3f);
}

TEST_F (MixPasteTest, TheCommandOpensTheDialogOnlyWithAudioToMix)
{
    commands.perform (CommandIds::mixPaste);
    EXPECT_EQ (host.mixPasteDialogs, 1);

    // Selects a clipboard that nothing was copied to. The command then opens no dialog, and
    // calling mixPaste directly returns an empty text and leaves the document alone.
    host.clipboards.select (3);
    commands.perform (CommandIds::mixPaste);
    EXPECT_EQ (host.mixPasteDialogs, 1) << "empty clipboard";
    EXPECT_EQ (commands.mixPaste (1, 0.0), juce::String());
    EXPECT_EQ (host.document.getLength(), 4000);
}

TEST_F (MixPasteTest, AFullDiskChangesNothingAndSaysSo)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        // The limit lasts for one pass of the loop. SetUp has already stored its audio by then, so
        // only the paste itself runs into it.
        ScopedStoreWriteLimit full (0);
        EXPECT_EQ (commands.mixPaste (mode, 0.0), "Could not write to the temp folder (disk full?)");
    }

    // Checked once after all three modes: a change made by any of them would still show here, as a
    // different length, an undo step or an altered sample.
    EXPECT_EQ (host.document.getLength(), 4000);
    EXPECT_FALSE (host.document.canUndo());
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 1500, 1501)[0], docValue);
}
