// A store writer that failed (a full disk) can still keep the audio that
// reached its files before the failure; a recording relies on it.
#include "document/StoreWriter.h"

#include <gtest/gtest.h>

TEST (StoreWriterKeep, AFailedWriterKeepsWhatWasWrittenBeforeTheFailure)
{
    // Here before is how many samples go in ahead of the failure and kept is the length expected
    // afterwards; a kept of 0 stands for no store at all.
    struct Case { int channels; int before; bool failAtStart; juce::int64 kept; };
    const Case cases[] {
        { 2, 1000, false, 1000 },
        { 1, 300, false, 300 },
        { 2, 0, true, 0 },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio (2, 1000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                audio.setSample (ch, i, (float) (ch * 10000 + i));

        StoreWriter writer (c.channels);
        if (! c.failAtStart)
        {
            ASSERT_TRUE (writer.appendBuffer (audio, 0, c.before));
        }
        {
            ScopedStoreWriteLimit full (0);
            // The failing append offers samples 0 to 499 again, so anything of it that leaked into
            // the store would show below as extra length or bytes.
            EXPECT_FALSE (writer.appendBuffer (audio, 0, 500));
        }
        ASSERT_TRUE (writer.failed);

        auto store = writer.finishWhatWasWritten();
        if (c.kept == 0)
        {
            EXPECT_EQ (store, nullptr);
            EXPECT_FALSE (storeChannelFile (writer.dir, writer.id, 0).existsAsFile()) << "no files left behind";
            continue;
        }

        ASSERT_NE (store, nullptr);
        EXPECT_EQ (store->length, c.kept);
        EXPECT_EQ (store->numChannels, c.channels);
        float last = -1.0f;
        store->read (c.channels - 1, c.kept - 1, 1, &last);
        // Each value tells its channel and position: two channels with 1000 samples kept end in
        // 10999, one channel with 300 kept ends in 299.
        EXPECT_EQ (last, (float) ((c.channels - 1) * 10000 + c.kept - 1));
        float min = 0, max = 0;
        store->getMinMax (0, 0, c.kept, min, max);
        // The ramp rises, so the maximum is the last kept value. In the mono case that is 299,
        // while a summary that took in the failed append could reach 499.
        EXPECT_EQ (max, (float) (c.kept - 1)) << "the summary covers the kept audio";
        EXPECT_EQ (storeChannelFile (store->dir, store->id, 0).getSize(), c.kept * (juce::int64) sizeof (float));
    }
}

TEST (StoreWriterKeep, AWriterThatDidNotFailFinishesAsUsual)
{
    juce::AudioBuffer<float> audio (1, 700);
    audio.clear();
    StoreWriter writer (1);
    ASSERT_TRUE (writer.appendBuffer (audio, 0, 700));
    auto store = writer.finishWhatWasWritten();
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (store->length, 700);
}
