// The Mic Check panel driven by hand: its capture fed block by block as the
// audio thread would, its 33 ms tick called directly. Pictures of the panel
// in both themes.
#include "FakeAudioDevice.h"
#include "MicCheckSignals.h"

#include "recording/MicCheckPanel.h"
#include "ui/Palette.h"
#include "ui/WavelotLook.h"
#include "support/AllocationWatch.h"
#include "support/CapturedLog.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

using namespace miccheck_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Members are destroyed in reverse order, so the panel goes before the device, the manager and the
// look it was built with. Keep the panel declared after them.
struct MicCheckPanelTest : ::testing::Test
{
    WavelotLook look;
    juce::AudioDeviceManager manager;
    wavelot::test::FakeAudioDevice device;
    std::unique_ptr<MicCheckPanel> panel;
    juce::AudioBuffer<float> output { 2, block };
    // `pointers` holds the addresses of the vectors in `inputs`. Both are rebuilt by each
    // prepare(), so pointers from an earlier block must not be kept.
    std::vector<std::vector<float>> inputs;
    std::vector<const float*> pointers;

    void SetUp() override
    {
        wavelot::test::prepareTestDisplay();
        setPalette (true);
        look.applyColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    void TearDown() override
    {
        // The panel goes first, while the default look is still alive. The default is then cleared
        // because `look` is about to be destroyed with the fixture.
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The default index 1 is "In 1", the pair { 0, -1 }: input 0 alone. When a panel already
    // exists, the new one is fully built before the old one is destroyed.
    void makePanel (int initialIndex = 1)
    {
        panel = std::make_unique<MicCheckPanel> (manager, juce::StringArray { "In 1+2", "In 1", "In 2", "In 3" },
                                                 std::vector<InputPair> { { 0, 1 }, { 0, -1 }, { 1, -1 }, { 2, -1 } },
                                                 initialIndex);
        // The manager opens no device here, so the capture is told of its device start by hand,
        // before any block is fed.
        panel->getCapture().audioDeviceAboutToStart (&device);
    }

    /** Makes the next block's inputs: input channel c takes signal[c] from position at. */
    void prepare (const juce::AudioBuffer<float>& signal, int at)
    {
        // There are three inputs whatever the signal holds. Channels the signal lacks, and samples
        // past its end, stay at zero.
        inputs.assign (3, std::vector<float> (block, 0.0f));
        pointers.clear();
        for (size_t c = 0; c < inputs.size(); ++c)
        {
            if ((int) c < signal.getNumChannels())
                for (int i = 0; i < block && at + i < signal.getNumSamples(); ++i)
                    inputs[c][(size_t) i] = signal.getSample ((int) c, at + i);
            pointers.push_back (inputs[c].data());
        }
    }

    /** Runs the prepared block through the capture as the audio thread would. */
    void run()
    {
        // Kept apart from prepare(), which allocates, so that the allocation test can count what
        // the callback alone does.
        float* outs[] = { output.getWritePointer (0), output.getWritePointer (1) };
        panel->getCapture().audioDeviceIOCallbackWithContext (pointers.data(), (int) pointers.size(), outs, 2, block, {});
    }

    void callback (const juce::AudioBuffer<float>& signal, int at)
    {
        prepare (signal, at);
        run();
    }

    /** Feeds the signal from `from` for the given seconds, ticking the panel
        every 16 blocks as its timer would; stops early when the state leaves 1 and 2. */
    void feed (const juce::AudioBuffer<float>& signal, double seconds, int& position)
    {
        // The end is counted from the current position and reached in whole blocks, so a feed may
        // run up to one block long. With 1.1 s, 52800 samples become 104 blocks, or 53248 samples.
        // The position is passed by reference and carries the excess into the next feed.
        const int end = position + (int) (seconds * rate);
        for (int n = 0; position < end; ++n, position += block)
        {
            callback (signal, position);
            if (n % 16 == 15)
                panel->timerCallback();
        }
        // Blocks after the last multiple of 16 have not been seen by a tick yet. This one brings
        // the panel's state up to date before the caller checks it.
        panel->timerCallback();
    }

    /** A room (noise at -80 dB and a 50 Hz hum at -45 dB) for 3.3 s, then speech. */
    static juce::AudioBuffer<float> roomThenSpeech (double seconds, int voiceChannel = 0)
    {
        // The voice goes into one channel only, from 3.4 s to the end, so `seconds` must be more
        // than 3.4. A 12 s signal has 8.6 s of speech.
        auto signal = silence (3, seconds, rate);
        addNoise (signal, -80.0);
        addSine (signal, rate, 50.0, -45.0);
        addSpeech (signal, voiceChannel, rate, 3.4, seconds - 3.4, 0.5f);
        return signal;
    }
};
} // namespace

TEST_F (MicCheckPanelTest, IntroductionAndLayout)
{
    makePanel();
    EXPECT_EQ (panel->getWidth(), 560);
    EXPECT_EQ (panel->getHeight(), 600);
    EXPECT_EQ (panel->getState(), 0);
    EXPECT_TRUE (panel->getMessageText().startsWith ("Set yourself up as you would to record. Press Start:"));
    EXPECT_EQ (panel->getStartButton().getButtonText(), "Start");
    EXPECT_FALSE (panel->getDoneButton().isVisible());
    EXPECT_EQ (panel->getSelector().getSelectedItemIndex(), 1);
    // Choice 1 has reached the capture as the pair { 0, -1 }: left from input 0, no right.
    EXPECT_EQ (panel->getCapture().leftChannel.load(), 0);
    EXPECT_EQ (panel->getCapture().rightChannel.load(), -1);
    EXPECT_EQ (panel->getDeviceLineText(), "");   // no device in the manager

    // The buttons are laid out from the right edge: 452 + 90 = 542 leaves an 18 pixel margin in
    // the width of 560. The next two each end 8 pixels before their neighbour, at 444 and 306.
    EXPECT_EQ (panel->getCloseButton().getBounds(), juce::Rectangle<int> (452, 556, 90, 30));
    EXPECT_EQ (panel->getStartButton().getBounds(), juce::Rectangle<int> (314, 556, 130, 30));
    EXPECT_EQ (panel->getDoneButton().getBounds(), juce::Rectangle<int> (176, 556, 130, 30));
    EXPECT_EQ (panel->getSelector().getBounds(), juce::Rectangle<int> (62, 40, 160, 26));
    EXPECT_EQ (panel->getMeter().getBounds(), juce::Rectangle<int> (18, 76, 524, 46));

    // A theme change re-colours the texts.
    setPalette (false);
    panel->sendLookAndFeelChange();
    const auto snapshot = panel->createComponentSnapshot (panel->getLocalBounds());
    // x = 3 lies in the 18 pixel margin, where no child covers the window's own colour.
    EXPECT_EQ (snapshot.getPixelAt (3, 300), Palette::window);
    // Looks for the darkest pixel, not an average, since thin letters cover only a small part of
    // the title's area.
    auto darkest = 1.0f;
    for (int y = 14; y < 40; ++y)
        for (int x = 18; x < 120; ++x)
            darkest = std::min (darkest, snapshot.getPixelAt (x, y).getPerceivedBrightness());
    EXPECT_LT (darkest, 0.3f);   // the title in dark letters on the light window
    setPalette (true);

    // The initial index is limited to the choices.
    panel = std::make_unique<MicCheckPanel> (manager, juce::StringArray { "In 1" },
                                             std::vector<InputPair> { { 0, -1 } }, 7);
    // Index 7 with a single choice ends up at 0, the last one there is.
    EXPECT_EQ (panel->getSelector().getSelectedItemIndex(), 0);

    int closes = 0;
    panel->onClose = [&closes] { ++closes; };
    panel->getCloseButton().onClick();
    EXPECT_EQ (closes, 1);
}

TEST_F (MicCheckPanelTest, DeviceLineWritesTheRateInKilohertz)
{
    struct Case { double rate; const char* text; };
    // At most one decimal is written, and a zero decimal is dropped: 44100 gives "44.1", while
    // 11025 is 11.025 kHz and gives "11".
    for (auto c : { Case { 48000.0, "48" }, Case { 44100.0, "44.1" }, Case { 96000.0, "96" }, Case { 8000.0, "8" },
                    Case { 11025.0, "11" } })
        EXPECT_EQ (MicCheckPanel::kiloHertzText (c.rate), c.text) << c.rate;
}

TEST_F (MicCheckPanelTest, DoneReadingWaitsForFourSecondsOfReading)
{
    wavelot::test::CapturedLog log;
    makePanel();
    const auto signal = roomThenSpeech (12.0);
    int position = 0;

    panel->getStartButton().onClick();
    EXPECT_EQ (panel->getState(), 1);
    EXPECT_EQ (panel->getStartButton().getButtonText(), "Start Again");
    // About 1.1 s of the 3 s room phase has passed. The 1.9 s left is shown rounded up, as 2.
    feed (signal, 1.1, position);
    EXPECT_EQ (panel->getMessageText(), "Stay quiet: listening to the room... 2");

    feed (signal, 3.9, position);   // 5 s: 2 s of reading
    EXPECT_EQ (panel->getState(), 2);
    EXPECT_TRUE (panel->getDoneButton().isVisible());
    EXPECT_FALSE (panel->getDoneButton().isEnabled());
    EXPECT_EQ (panel->getDoneButton().getButtonText(), "Reading...");
    EXPECT_EQ (panel->getMessageText(), "Now read this out loud, as you would on air:\n" + micCheckReadingLine());
    // Calling onClick directly gets past the disabled button, so the handler itself has to refuse
    // an early finish.
    panel->getDoneButton().onClick();
    EXPECT_EQ (panel->getState(), 2);

    // The three feeds add up to about 7.1 s. Less 3 s of room, that is 4.1 s of reading, just over
    // the limit.
    feed (signal, 2.1, position);   // past 4 s of reading
    EXPECT_TRUE (panel->getDoneButton().isEnabled());
    EXPECT_EQ (panel->getDoneButton().getButtonText(), "Done Reading");
    panel->getDoneButton().onClick();
    EXPECT_EQ (panel->getState(), 3);
    EXPECT_FALSE (panel->getDoneButton().isVisible());
    EXPECT_EQ (panel->getStartButton().getButtonText(), "Check Again");
    EXPECT_EQ (panel->getMessageText(), "Change what it says, then check again.");
    EXPECT_FALSE (panel->getList().rows.empty());

    // The room's hum was heard, and everything went into the log line.
    bool hum = false;
    for (const auto& row : panel->getList().rows)
        hum = hum || row.text.startsWith ("Mains hum at 50 Hz (");
    EXPECT_TRUE (hum);
    // Only fixed parts of the log line are checked, since the figures between them depend on the
    // signal.
    const auto line = log.lines.joinIntoString ("\n");
    EXPECT_TRUE (line.contains ("Mic check: " + panel->getVerdictText() + " peak ")) << line;
    EXPECT_TRUE (line.contains (" pops, 0 clips")) << line;
    EXPECT_TRUE (line.contains (" dB, decay ")) << line;
}

TEST_F (MicCheckPanelTest, CheckFinishesByItselfAfterFourteenSecondsOfReading)
{
    makePanel();
    const auto signal = roomThenSpeech (18.0);
    int position = 0;
    panel->getStartButton().onClick();
    // 3 s of room and 14 s of reading end at 17 s. This feed stops at about 16.91 s and the next
    // at about 17.11 s, one on each side of the limit.
    feed (signal, 16.9, position);
    EXPECT_EQ (panel->getState(), 2);
    feed (signal, 0.2, position);
    EXPECT_EQ (panel->getState(), 3);
    EXPECT_EQ (panel->getStartButton().getButtonText(), "Check Again");
}

TEST_F (MicCheckPanelTest, InputChangeRestartsOrGoesBackToTheIntroduction)
{
    makePanel (0);
    const auto signal = roomThenSpeech (9.0);
    int position = 0;

    panel->getStartButton().onClick();
    feed (signal, 1.0, position);
    // The synchronous notification runs the panel's handler before the call returns, so the state
    // can be checked at once.
    panel->getSelector().setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (panel->getState(), 1);
    // What was captured from the former input is thrown away, so the room is measured afresh on
    // the new one.
    EXPECT_EQ (panel->capturedSeconds(), 0.0);
    EXPECT_EQ (panel->getCapture().leftChannel.load(), 2);
    EXPECT_EQ (panel->getCapture().rightChannel.load(), -1);

    // The signal goes on from its 1 s mark, but the panel counts from the restart: 4 s are 3 s of
    // room and 1 s of reading.
    feed (signal, 4.0, position);
    EXPECT_EQ (panel->getState(), 2);
    panel->getSelector().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (panel->getState(), 1);
    EXPECT_FALSE (panel->getDoneButton().isVisible());

    // Called right after a restart, with no audio captured, so finishing must also cope with an
    // empty recording.
    panel->finish();
    EXPECT_EQ (panel->getState(), 3);
    // After a finished check, a new input leads to the introduction and not to a restart. The rows
    // are cleared because they describe the former input.
    panel->getSelector().setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (panel->getState(), 0);
    EXPECT_TRUE (panel->getMessageText().startsWith ("Set yourself up"));
    EXPECT_TRUE (panel->getList().rows.empty());
}

TEST_F (MicCheckPanelTest, DeviceTroubleStopsTheCheck)
{
    struct Case { const char* what; bool restart; const char* message; };
    const Case cases[] = {
        { "no callbacks", false, "No sound is coming in from the audio device. Check it's plugged in and chosen in Audio "
                                 "Device Settings, then close Mic Check and open it again." },
        { "a second device start", true, "The audio device changed during the check. Close Mic Check and open it again." },
    };
    for (const auto& c : cases)
    {
        wavelot::test::CapturedLog log;
        makePanel();
        const auto signal = roomThenSpeech (5.0);
        panel->getStartButton().onClick();
        if (c.restart)
        {
            // One block first, so that sound has arrived and the missing callbacks are not what
            // stops the check. The device start in makePanel came before the check; the one that
            // follows falls inside it.
            callback (signal, 0);
            panel->getCapture().audioDeviceAboutToStart (&device);
        }
        // A single tick is enough to notice either trouble.
        panel->timerCallback();
        EXPECT_EQ (panel->getState(), 3) << c.what;
        EXPECT_EQ (panel->getMessageText(), c.message);
        EXPECT_EQ (panel->getVerdictText(), "The check stopped.");
        EXPECT_EQ (panel->getStartButton().getButtonText(), "Start Again");
        EXPECT_TRUE (log.lines.contains (juce::String ("Mic check stopped: ") + c.message)) << c.what;
        // With the flag off, later callbacks put nothing more into the ring.
        EXPECT_FALSE (panel->getCapture().capturing.load());
    }
}

TEST_F (MicCheckPanelTest, ChoicesDecideTheCapturedChannelsAndTheirNames)
{
    // Speech on input 3 only. A one-channel choice gives a mono reading (no
    // Stereo row); a pair of inputs 1 and 3 names the louder one "In 3".
    struct Case { InputPair choice; bool stereoRow; const char* advice; };
    const Case cases[] = {
        { { 2, -1 }, false, "" },
        { { 0, 2 }, true, "(In 3)" },
    };
    for (const auto& c : cases)
    {
        // Built here and not by makePanel, because each case needs its own single choice.
        panel = std::make_unique<MicCheckPanel> (manager, juce::StringArray { "Choice" },
                                                 std::vector<InputPair> { c.choice }, 0);
        panel->getCapture().audioDeviceAboutToStart (&device);
        // Voice channel 2 is the third input: the only channel of the first case and the right
        // side of the second.
        const auto signal = roomThenSpeech (9.0, 2);
        int position = 0;
        panel->getStartButton().onClick();
        // 8 s leave 5 s of reading after the room, enough for the Done button to work.
        feed (signal, 8.0, position);
        // The capture has as many channels as the choice: one for { 2, -1 }, two for { 0, 2 }.
        EXPECT_EQ (panel->capturedRange (0, 10).getNumChannels(), c.stereoRow ? 2 : 1);
        panel->getDoneButton().onClick();
        ASSERT_EQ (panel->getState(), 3);

        const MicCheckRow* stereo = nullptr;
        for (const auto& row : panel->getList().rows)
            if (row.name == "Stereo")
                stereo = &row;
        EXPECT_EQ (stereo != nullptr, c.stereoRow);
        if (stereo != nullptr)
        {
            // The pair puts input 0 on the left and input 2, which has the voice, on the right.
            // The advice must use the input's own number, 3, not its place in the pair.
            EXPECT_EQ (stereo->text, "Your voice is only on the right.");
            EXPECT_TRUE (stereo->advice.contains (c.advice)) << stereo->advice;
        }
    }
}

TEST_F (MicCheckPanelTest, CaptureFillsTheRingAndKeepsOneSlotFree)
{
    makePanel (0);
    auto signal = silence (3, 6.0, rate);
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        // The two channels differ in value and sign, so swapped channels would show. Both values
        // are exact in binary, which allows the plain equality checks below.
        signal.setSample (0, i, 0.25f);
        signal.setSample (1, i, -0.5f);
    }

    // Not capturing: only the peak is kept.
    callback (signal, 0);
    EXPECT_EQ (panel->getCapture().ring.getNumReady(), 0);
    // The peak is a magnitude over both chosen channels: -0.5 on the right counts as 0.5 and beats
    // the 0.25 on the left.
    EXPECT_FLOAT_EQ (panel->getCapture().peak.load(), 0.5f);

    // Capturing without draining: the ring takes ringSize - 1 samples, the rest is dropped.
    panel->start();
    for (int at = 0; at < 5 * (int) rate; at += block)
        callback (signal, at);
    panel->pullCaptured();
    // The end asked for, 1 << 20, is past what was captured. The range is cut to what there is,
    // which gives the full count.
    EXPECT_EQ (panel->capturedRange (0, 1 << 20).getNumSamples(), MicCheckPanel::Capture::ringSize - 1);
    const auto captured = panel->capturedRange (100, 101);
    EXPECT_EQ (captured.getSample (0, 0), 0.25f);
    EXPECT_EQ (captured.getSample (1, 0), -0.5f);

    // A missing left input records silence; a missing right input a copy of the left.
    panel->getSelector().setSelectedItemIndex (3, juce::sendNotificationSync);   // input 3: restarts
    // Written straight into the capture, past the selector, to point at inputs the callback does
    // not get: it is handed only 0, 1 and 2.
    panel->getCapture().leftChannel.store (5);
    panel->getCapture().rightChannel.store (-1);
    callback (signal, 0);
    panel->getCapture().leftChannel.store (0);
    panel->getCapture().rightChannel.store (9);
    callback (signal, 0);
    panel->pullCaptured();
    // Both blocks count in full, though each had a channel missing: 1024 samples, about 21 ms.
    EXPECT_EQ (panel->capturedSeconds(), 2.0 * block / rate);
    EXPECT_EQ (panel->getCapture().ring.getNumReady(), 0);

    // The outputs are always cleared, and the callback never allocates.
    output.setSample (0, 7, 1.0f);
    // Prepared outside the counted call, since building the input vectors allocates.
    prepare (signal, 0);
    EXPECT_EQ (wavelot::test::allocationsDuring ([&] { run(); }), 0);
    // The block did go into the ring, so the count of zero was taken while capturing and not on an
    // idle callback.
    EXPECT_EQ (panel->getCapture().ring.getNumReady(), block);
    // The 1.0 put into the output beforehand is gone, which shows that the callback clears the
    // buffer and does not just leave it alone.
    EXPECT_EQ (output.getMagnitude (0, block), 0.0f);
}

TEST_F (MicCheckPanelTest, AudioTheFullRingDropsIsCountedAndReported)
{
    // The message thread stalls for five seconds of the room phase (no
    // tick drains the ring): what the full ring had no room for is lost,
    // and the result says how much, in the panel and in the log.
    wavelot::test::CapturedLog log;
    makePanel (1);
    const auto signal = roomThenSpeech (12.0);
    panel->start();
    int position = 0;
    for (; position < 5 * (int) rate; position += block)
        callback (signal, position);
    // Nothing has been drained, so all samples beyond the ring's ringSize - 1 are lost.
    EXPECT_EQ (panel->getCapture().ring.getDroppedSamples(), position - (MicCheckPanel::Capture::ringSize - 1));

    // The blocks before the first tick find the ring still full as well.
    feed (signal, 6.0, position);
    ASSERT_EQ (panel->getState(), 2);
    panel->getDoneButton().onClick();
    ASSERT_EQ (panel->getState(), 3);
    // Read again because the count has grown: the 16 blocks before the first tick of the feed
    // found no room, another 8192 samples.
    const auto dropped = panel->getCapture().ring.getDroppedSamples();
    // The feed ended with a tick, so the ring is drained and the captured and dropped samples must
    // add up to all that was fed.
    EXPECT_EQ (dropped, position - panel->capturedRange (0, 1 << 30).getNumSamples())
        << "every sample of the blocks is either captured or counted";
    // The loss is given in whole milliseconds: 4800 dropped samples at 48 kHz would be 100 ms.
    const juce::String note = "Mic check lost " + juce::String (juce::roundToInt ((double) dropped * 1000.0 / rate))
                            + " ms because Wavelot could not keep up";
    EXPECT_EQ (panel->getMessageText(), "Change what it says, then check again.\n" + note + ".");
    // This needs a log line equal to the note, without the full stop the panel adds.
    EXPECT_TRUE (log.lines.contains (note));

    // A new check starts counting again.
    panel->getStartButton().onClick();
    EXPECT_EQ (panel->getCapture().ring.getDroppedSamples(), 0);
}

TEST_F (MicCheckPanelTest, MeterFallsByOneAndAHalfDecibelsATick)
{
    makePanel();
    auto loud = silence (1, 0.1, rate);
    // One sample of 0.5 in a silent block is enough to set the peak: 20 * log10 (0.5) = -6.02 dB.
    for (int i = 0; i < loud.getNumSamples(); ++i)
        loud.setSample (0, i, i == 10 ? 0.5f : 0.0f);
    callback (loud, 0);
    panel->timerCallback();
    EXPECT_NEAR (panel->getMeter().levelDb, -6.02, 0.01);
    EXPECT_NEAR (panel->getMeter().holdDb, -6.02, 0.01);
    // The tick takes the peak and sets it back to zero, so the next one sees only newer sound.
    EXPECT_EQ (panel->getCapture().peak.load(), 0.0f);

    // No block came in between, so the level falls by one step, -6.02 - 1.5 = -7.52, while the
    // hold mark stays.
    panel->timerCallback();
    EXPECT_NEAR (panel->getMeter().levelDb, -7.52, 0.01);
    EXPECT_NEAR (panel->getMeter().holdDb, -6.02, 0.01);   // held for 1.5 s
}

TEST_F (MicCheckPanelTest, PicturesInBothThemes)
{
    for (bool dark : { true, false })
    {
        setPalette (dark);
        // The look takes its colours from the palette, so this follows setPalette and comes before
        // the panel is built.
        look.applyColours();
        makePanel();
        const auto suffix = dark ? juce::String() : juce::String ("-light");
        auto intro = panel->createComponentSnapshot (panel->getLocalBounds());
        EXPECT_TRUE (wavelot::test::writePng (intro, wavelot::test::snapshotFolder().getChildFile ("mic-check-panel-intro" + suffix + ".png"))
                         .existsAsFile());
        EXPECT_EQ (intro.getPixelAt (3, 300), Palette::window);

        const auto signal = roomThenSpeech (12.0);
        int position = 0;
        panel->getStartButton().onClick();
        // About 8.5 s of reading: past the 4 s that Done needs and short of the 14 s at which the
        // check would end by itself.
        feed (signal, 11.5, position);
        panel->getDoneButton().onClick();
        ASSERT_EQ (panel->getState(), 3);
        auto result = panel->createComponentSnapshot (panel->getLocalBounds());
        EXPECT_TRUE (wavelot::test::writePng (result, wavelot::test::snapshotFolder().getChildFile ("mic-check-panel-result" + suffix + ".png"))
                         .existsAsFile());
        // The first row's rating dot, at the top left of the list under the verdict line.
        const auto& first = panel->getList().rows.front();
        const auto dot = juce::Colour (first.rating == 0 ? MicCheckPanel::green
                                       : first.rating == 1 ? MicCheckPanel::orange : MicCheckPanel::red);
        // The sum goes from the list's corner (18, 236) to the dot's corner and 5 pixels further
        // in, to (29, 245). That is inside the dot, away from its blended edge, so the colour can
        // be compared exactly.
        EXPECT_EQ (result.getPixelAt (18 + 6 + 5, 236 + 4 + 5), dot);
    }
}
