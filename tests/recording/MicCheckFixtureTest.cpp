// The Mic Check on recordings made at test time (MicCheckRecordings.h): a
// voice over room noise and a 50 Hz hum, and a clipped copy.
#include "FakeAudioDevice.h"
#include "MicCheckRecordings.h"

#include "recording/MicCheckPanel.h"
#include "ui/Palette.h"
#include "support/CapturedLog.h"
#include "support/Scratch.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

#include <regex>

using namespace miccheck_test;

namespace
{
// Copies the samples from `from` up to but not including `to`, on each channel, so the result has
// to - from samples counted from 0. Both ends must lie inside the source.
juce::AudioBuffer<float> range (const juce::AudioBuffer<float>& source, int from, int to)
{
    juce::AudioBuffer<float> out (source.getNumChannels(), to - from);
    for (int c = 0; c < source.getNumChannels(); ++c)
        out.copyFrom (c, 0, source, c, from, to - from);
    return out;
}

// Gives a pointer into the caller's vector, or null when no row has that name. The pointer holds
// only as long as that vector is alive and unchanged.
const MicCheckRow* findRow (const std::vector<MicCheckRow>& rows, const juce::String& name)
{
    for (const auto& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

struct MicCheckFixture : ::testing::Test
{
    // Static, because the recordings are made once for the suite and both tests only read them.
    static inline juce::File folder, plain, clipped;

    static void SetUpTestSuite()
    {
        folder = wavelot::test::makeScratchSubfolder ("mic-check");
        plain = folder.getChildFile ("mic-check.wav");
        clipped = folder.getChildFile ("mic-check-clipped.wav");
        ASSERT_TRUE (makeMicCheckRecordings (folder));
    }
};
} // namespace

TEST_F (MicCheckFixture, AnalysisHearsTheHumAndTheClipping)
{
    // The clipped copy is expected to carry its hum 12 dB higher (-45 + 12 = -33), about four
    // times the amplitude.
    struct Case { juce::File file; const char* levelStart; double humDb; };
    for (const auto& c : { Case { plain, "Peaks at ", -45.0 }, Case { clipped, "Too loud: it's clipping (distorting) ", -33.0 } })
    {
        double rate = 0.0;
        const auto audio = readWav (c.file, rate);
        // The sample positions below hold only at 48 kHz: 0.3 s is 14400, 3 s is 144000 and 3.2 s
        // is 153600. Another rate must end the test here.
        ASSERT_EQ (rate, 48000.0);
        ASSERT_EQ (audio.getNumChannels(), 2);

        // The panel's stretches: the room from 0.3 s to 3 s, the reading from 3.2 s.
        const auto result = analyseMicCheck (range (audio, 14400, 144000), range (audio, 153600, audio.getNumSamples()),
                                             rate, { "In 1", "In 2" });
        ASSERT_TRUE (result.heard) << c.file.getFileName();
        const auto* hum = findRow (result.rows, "Hum");
        ASSERT_NE (hum, nullptr);
        EXPECT_TRUE (hum->text.startsWith ("Mains hum at 50 Hz (")) << hum->text;
        EXPECT_EQ (hum->rating, 2);
        EXPECT_NEAR (result.humDb, c.humDb, 2.0);
        EXPECT_TRUE (findRow (result.rows, "Level")->text.startsWith (c.levelStart)) << findRow (result.rows, "Level")->text;
        EXPECT_EQ (findRow (result.rows, "Stereo")->text, "Both sides.");
        // The hum row is already rated 2, so the overall result may not come out milder than its
        // worst row.
        EXPECT_EQ (result.worst, 2);
    }
}

TEST_F (MicCheckFixture, PanelRunsTheCheckOnTheRecording)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);
    double rate = 0.0;
    const auto audio = readWav (plain, rate);

    wavelot::test::CapturedLog log;
    juce::AudioDeviceManager manager;
    wavelot::test::FakeAudioDevice device;
    // Choice 0 is the pair { 0, 1 }, so both channels of the recording are captured. A -1 in a
    // pair means it has no right channel.
    MicCheckPanel panel (manager, { "In 1+2", "In 1", "In 2" }, { { 0, 1 }, { 0, -1 }, { 1, -1 } }, 0);
    panel.getCapture().audioDeviceAboutToStart (&device);
    panel.start();

    // The recording played into the capture as the device would, 512 samples a block.
    constexpr int block = 512;
    float silentOutput[block] {};
    float* outputs[] = { silentOutput };
    // Feeds whole blocks only, so a tail shorter than 512 samples is left out. The loop also ends
    // once the panel has finished by itself.
    for (int at = 0, n = 0; at + block <= audio.getNumSamples() && panel.getState() != 3; at += block, ++n)
    {
        const float* inputs[] = { audio.getReadPointer (0, at), audio.getReadPointer (1, at) };
        panel.getCapture().audioDeviceIOCallbackWithContext (inputs, 2, outputs, 1, block, {});
        // A tick comes after every 16 blocks: 16 * 512 = 8192 samples, about 171 ms at 48 kHz.
        if (n % 16 == 15)
            panel.timerCallback();
    }
    // Takes in the blocks fed since the last tick before the state is looked at.
    panel.timerCallback();
    // A recording that ends during the reading leaves the panel in state 2, and the button then
    // has to finish the check.
    if (panel.getState() == 2)
        panel.getDoneButton().onClick();

    ASSERT_EQ (panel.getState(), 3);
    const auto* hum = findRow (panel.getList().rows, "Hum");
    ASSERT_NE (hum, nullptr);
    EXPECT_TRUE (hum->text.startsWith ("Mains hum at 50 Hz (")) << hum->text;
    EXPECT_EQ (panel.getVerdictText(), "Fix the red ones before you record.");

    const juce::String pattern = "Mic check: Fix the red ones before you record. peak -?[0-9]+\\.[0-9] dB, speech -?[0-9]+\\.[0-9] dB, "
                                 "room -?[0-9]+\\.[0-9] dB, hum -?[0-9]+\\.[0-9] dB, decay [0-9]+\\.[0-9]{3} s, "
                                 "top -?[0-9]+\\.[0-9] dB, boom -?[0-9]+\\.[0-9] dB, [0-9]+ pops, 0 clips";
    const std::regex expected (pattern.toStdString());
    // regex_match needs the whole line to fit, so a missing or extra figure fails the test, while
    // the measured numbers themselves may vary.
    bool found = false;
    for (const auto& line : log.lines)
        found = found || std::regex_match (line.toStdString(), expected);
    EXPECT_TRUE (found) << log.lines.joinIntoString ("\n");
}
