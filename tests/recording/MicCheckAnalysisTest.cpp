// The Mic Check's measurements, and its findings on small generated
// signals: the guards, the level and noise tables with their rounding and
// tie rules, hum, echo, pops and boom, bandwidth and one-sided stereo.
#include "MicCheckSignals.h"

#include "recording/MicCheckAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace miccheck_test;

namespace
{
constexpr double rate = 48000.0;

// The pointer goes into the result's own rows, so the result must be a named object that outlives
// it. Null means that there is no such row, which some tests expect.
const MicCheckRow* findRow (const MicCheckResult& result, const juce::String& name)
{
    for (const auto& row : result.rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// Keeps the order of the rows, which is part of what is tested.
juce::StringArray rowNames (const MicCheckResult& result)
{
    juce::StringArray names;
    for (const auto& row : result.rows)
        names.add (row.name);
    return names;
}

/** A quiet room (white noise at roomDb) of 3 s, mono. */
juce::AudioBuffer<float> quietRoom (double roomDb = -80.0, double seconds = 3.0, double sampleRate = rate)
{
    auto room = silence (1, seconds, sampleRate);
    addNoise (room, roomDb, 99);
    return room;
}

/** 6 s of the speech stand-in peaking at peakDb over the room noise. */
juce::AudioBuffer<float> reading (double peakDb, double roomDb = -80.0, int channels = 1, double sampleRate = rate)
{
    auto buffer = silence (channels, 6.0, sampleRate);
    for (int c = 0; c < channels; ++c)
        addSpeech (buffer, c, sampleRate, 0.1, 5.8, 0.5f, 3 + c);
    // The peak is set on the speech alone and the noise is added afterwards, so the noise keeps
    // its own level. The final peak can therefore differ a little from peakDb; tests that need it
    // exact set it again.
    for (int c = 0; c < channels; ++c)
        setPeak (buffer, c, amplitudeOf (peakDb));
    juce::AudioBuffer<float> noise (channels, buffer.getNumSamples());
    noise.clear();
    addNoise (noise, roomDb, 98);
    for (int c = 0; c < channels; ++c)
        buffer.addFrom (c, 0, noise, c, 0, buffer.getNumSamples());
    return buffer;
}

// Fills in the usual rate and two input names, so that a test spells out only what it varies.
MicCheckResult analyse (const juce::AudioBuffer<float>& room, const juce::AudioBuffer<float>& read,
                        double sampleRate = rate, juce::StringArray names = { "In 1", "In 2" })
{
    return analyseMicCheck (room, read, sampleRate, names);
}
} // namespace

//==============================================================================
TEST (MicCheckMeasures, FrameEnergiesUseWholeFramesOnly)
{
    // At 1000 Hz a 3 ms frame is 3 samples, so ten samples make three frames and the tenth is left
    // out. Two samples are too few for even one frame.
    const float samples[] = { 1, 1, 1, 2, 2, 2, 3, 3, 3, 4 };
    EXPECT_EQ (frameEnergies (samples, 10, 1000.0, 0.003), (std::vector<double> { 1.0, 4.0, 9.0 }));
    EXPECT_EQ (frameEnergies (samples, 2, 1000.0, 0.003), std::vector<double>());
    // A frame shorter than one sample becomes one sample long.
    EXPECT_EQ (frameEnergies (samples, 3, 100.0, 0.001), (std::vector<double> { 1.0, 1.0, 1.0 }));
    // Frames of two samples: (1 + 1) / 2 = 1 and (9 + 0) / 2 = 4.5. The energy is the mean square,
    // so opposite signs do not cancel.
    const float mixed[] = { 1, -1, 3, 0 };
    EXPECT_EQ (frameEnergies (mixed, 4, 2.0, 1.0), (std::vector<double> { 1.0, 4.5 }));
}

TEST (MicCheckMeasures, PercentilePicksTheLowerMiddleAndClamps)
{
    // The index into the sorted values is the fraction of (count - 1), cut to a whole number, with
    // the fraction held to 0..1. No values at all give 0.
    struct Case { std::vector<double> values; double fraction, expected; };
    const Case cases[] = {
        { {}, 0.5, 0.0 },
        { { 3, 1, 2 }, 0.5, 2.0 },
        { { 4, 1, 3, 2 }, 0.5, 2.0 },     // the lower of the two middle values
        { { 4, 1, 3, 2 }, 1.0, 4.0 },
        { { 4, 1, 3, 2 }, 0.95, 3.0 },    // trunc (3 * 0.95) = 2
        { { 4, 1, 3, 2 }, 1.5, 4.0 },
        { { 4, 1, 3, 2 }, -0.5, 1.0 },
        { { 5 }, 0.1, 5.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (percentile (c.values, c.fraction), c.expected) << c.fraction;

    // Zero power has no logarithm, so it reads as a floor of -200 dB. The input is a power and not
    // an amplitude: 0.01 is -20 dB, not -40.
    EXPECT_DOUBLE_EQ (toDecibels (0.0), -200.0);
    EXPECT_DOUBLE_EQ (toDecibels (1.0), 0.0);
    EXPECT_DOUBLE_EQ (toDecibels (0.01), -20.0);
}

TEST (MicCheckMeasures, BandMeanRoundsInwardsAndKeepsOneBin)
{
    // The 4,097 bins belong to a frame of 8,192 samples. Each bin holds its own number, so a mean
    // tells which bins went into it: 4000 to 4096 gives 4048.
    std::vector<double> spectrum (4097);
    for (size_t k = 0; k < spectrum.size(); ++k)
        spectrum[k] = (double) k;

    struct Case { double low, high, expected; };
    const Case cases[] = {
        { 10.0, 12.0, 11.0 },         // 1 Hz bins at 8192 Hz
        { 9.5, 12.5, 11.0 },          // bins rounded inwards: 10..12
        { 0.0, 2.0, 1.5 },            // never bin 0
        { 5.5, 5.6, 6.0 },            // no whole bin inside: the first bin alone
        { 4000.0, 9000.0, 4048.0 },   // limited to the last bin
        { 9000.0, 9500.0, 4096.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (bandMean (spectrum, 8192.0, c.low, c.high), c.expected) << c.low << ".." << c.high;
    // An empty spectrum, as powerSpectrum gives for too little input, must yield 0 and not divide
    // by nothing.
    EXPECT_EQ (bandMean ({}, 8192.0, 10.0, 12.0), 0.0);
}

TEST (MicCheckMeasures, PowerSpectrumAveragesHalfOverlappingHannFrames)
{
    EXPECT_TRUE (powerSpectrum (nullptr, 0).empty());
    // 16,383 samples, one short of a third frame: frames start at 0 and 4096, and the next would
    // need samples up to 16,384.
    std::vector<float> samples (8192 + 4096 + 4095);
    // One sample less than a frame gives no spectrum at all; the input is not padded.
    EXPECT_TRUE (powerSpectrum (samples.data(), 8191).empty());

    // A sine on bin 100 of amplitude 0.5: the Hann window keeps half of
    // 4096 per unit of amplitude in its bin, a quarter of that in each neighbour.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (double) i / 8192.0);
    // The callback is handed the start of each frame and says whether that frame counts. Here it
    // accepts both and notes the order.
    std::vector<int> starts;
    const auto spectrum = powerSpectrum (samples.data(), (int) samples.size(), [&starts] (int start)
    {
        starts.push_back (start);
        return true;
    });
    EXPECT_EQ (starts, (std::vector<int> { 0, 4096 }));
    ASSERT_EQ (spectrum.size(), 4097u);
    // In numbers: 0.5 x 4096 x 0.5 = 1024 in the sine's own bin and 512 beside it, squared because
    // the spectrum holds power.
    EXPECT_NEAR (spectrum[100], 1024.0 * 1024.0, 1024.0 * 1024.0 * 0.001);
    EXPECT_NEAR (spectrum[101], 512.0 * 512.0, 512.0 * 512.0 * 0.001);
    // A sine that sits exactly on a bin spreads no further than its two neighbours under a Hann
    // window, so three bins away there is almost nothing.
    EXPECT_LT (spectrum[103], 1.0);

    // Turning every frame away gives an empty spectrum, the same answer as too little input.
    EXPECT_TRUE (powerSpectrum (samples.data(), (int) samples.size(), [] (int) { return false; }).empty());
    // Only the frame at 4096 is kept. Its power equals the average of both, which shows that the
    // sum is divided by the frames used and not by the frames there are.
    const auto second = powerSpectrum (samples.data(), (int) samples.size(), [] (int start) { return start > 0; });
    EXPECT_NEAR (second[100], spectrum[100], spectrum[100] * 0.001);
}

TEST (MicCheckMeasures, HumLineGivesTheSineRmsAndItsProminence)
{
    auto room = silence (1, 3.0, rate);
    addNoise (room, -90.0);
    // The -40 dB is the sine's RMS level, which is what the measured line must give back to within
    // 1 dB.
    addSine (room, rate, 50.0, -40.0);
    const auto spectrum = powerSpectrum (room.getReadPointer (0), room.getNumSamples());

    const auto line = measureHumLine (spectrum, rate, 50.0);
    EXPECT_NEAR (20.0 * std::log10 (line.rms), -40.0, 1.0);
    EXPECT_GT (line.prominenceDb, 30.0);
    EXPECT_EQ (findMainsHum (spectrum, rate).frequency, 50);

    // No spectrum, or a line within 30 Hz of half the rate: nothing.
    EXPECT_EQ (measureHumLine ({}, rate, 50.0).rms, 0.0);
    // Half the rate is 24,000 Hz, so 23,970 lies exactly 30 Hz below it: the limit itself already
    // counts as too near.
    const auto edge = measureHumLine (spectrum, rate, 23970.0);
    EXPECT_EQ (edge.rms, 0.0);
    EXPECT_EQ (edge.prominenceDb, 0.0);
}

TEST (MicCheckMeasures, MainsHumTieGoesToFiftyHertz)
{
    // At 81,920 Hz the bins are 10 Hz apart: equal lines on 50 and 60 Hz.
    std::vector<double> spectrum (4097, 1.0);
    // Bin 5 is 50 Hz and bin 6 is 60 Hz. With the same power in both and the same floor around
    // them, neither stands out more, so the tie rule has to decide.
    spectrum[5] = spectrum[6] = 1.0e6;
    const auto tie = findMainsHum (spectrum, 81920.0);
    EXPECT_EQ (tie.frequency, 50);
    EXPECT_GT (tie.prominenceDb, 12.0);

    // Bin 7 is 70 Hz, within reach of the 60 Hz line but not of the 50 Hz one. This small addition
    // is enough to break the tie.
    spectrum[7] = 10.0;   // a little more power beside the 60 Hz line only
    EXPECT_EQ (findMainsHum (spectrum, 81920.0).frequency, 60);

    // At 48 kHz (bins of 5.86 Hz) the searches around 50 and 60 Hz both
    // reach the bin at 58.6 Hz: a pure 60 Hz hum is still 60 Hz, and a pure
    // 50 Hz hum 50 Hz.
    for (double sampleRate : { 48000.0, 44100.0, 96000.0 })
        for (double hz : { 50.0, 60.0 })
        {
            auto room = silence (1, 3.0, sampleRate);
            addNoise (room, -90.0);
            addSine (room, sampleRate, hz, -45.0);
            // Real signals at three rates move the lines to different places between the bins, so
            // the choice of mains frequency must not depend on where a line falls.
            const auto hum = findMainsHum (powerSpectrum (room.getReadPointer (0), room.getNumSamples()), sampleRate);
            EXPECT_EQ (hum.frequency, (int) hz) << sampleRate;
            EXPECT_NEAR (20.0 * std::log10 (hum.rms), -45.0, 1.0) << hz << " Hz at " << sampleRate;
        }

    // A flat spectrum has power at 50 Hz but nothing that stands out, so it is no hum: frequency 0
    // and RMS 0.
    std::vector<double> flat (4097, 1.0);
    EXPECT_EQ (findMainsHum (flat, 81920.0).frequency, 0);
    EXPECT_EQ (findMainsHum (flat, 81920.0).rms, 0.0);
}

TEST (MicCheckMeasures, SpeechFrameIsTheTenMillisecondFrameAtTheCentre)
{
    // The start passed in is that of an 8,192-sample spectrum frame, so its centre is 4,096
    // samples later. 4096 / 480 = 8.53 falls in mask frame 8.
    std::vector<bool> mask (500, false);
    mask[8] = true;
    EXPECT_TRUE (isSpeechFrame (mask, 48000.0, 0));          // centre 4096 lies in frame 8 of 480 samples
    // Here the centre is sample 8192, and 8192 / 480 = 17.07 falls in frame 17, which is not
    // marked.
    EXPECT_FALSE (isSpeechFrame (mask, 48000.0, 4096));
    // The centre would be in frame 861 of a mask of 500. A frame past the end counts as no speech
    // and must not be looked up.
    EXPECT_FALSE (isSpeechFrame (mask, 48000.0, 4096 * 100)); // past the mask

    // At 11,025 Hz a frame is 110.25 samples: the exact length decides.
    std::vector<bool> at408 (500, false), at409 (500, false);
    // The centre is 40960 + 4096 = 45056, and 45056 / 110.25 = 408.7, so frame 408. A frame length
    // rounded to 110 would give 409.6 and pick the wrong one.
    at408[408] = at409[409] = true;
    EXPECT_TRUE (isSpeechFrame (at408, 11025.0, 40960));
    EXPECT_FALSE (isSpeechFrame (at409, 11025.0, 40960));
}

TEST (MicCheckMeasures, ReadingLineHasItsQuotes)
{
    // Only the two ends are pinned, together with the quotation marks that are part of the text.
    const auto line = micCheckReadingLine();
    EXPECT_TRUE (line.startsWith ("\"Good morning, and welcome to the breakfast show."));
    EXPECT_TRUE (line.endsWith ("and a big prize to be won.\""));
}

//==============================================================================
TEST (MicCheckAnalysis, TooLittleInputGivesNoRows)
{
    struct Case { const char* what; double sampleRate; double seconds; int channels; };
    // Each case breaks one limit and keeps the others: a rate below 8,000 Hz, a reading shorter
    // than one second, or no channel to read.
    const Case cases[] = {
        { "7,999 Hz", 7999.0, 2.0, 1 },
        { "0.9 s", rate, 0.9, 1 },
        { "no channel", rate, 2.0, 0 },
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> read (c.channels, (int) (c.seconds * c.sampleRate));
        read.clear();
        for (int ch = 0; ch < c.channels; ++ch)
            addSpeech (read, ch, c.sampleRate, 0.0, c.seconds, 0.5f);
        // The room is a full three seconds at the same rate, so only the reading can be the reason
        // for refusing.
        const auto result = analyse (quietRoom (-80.0, 3.0, c.sampleRate), read, c.sampleRate);
        EXPECT_TRUE (result.rows.empty()) << c.what;
        // An empty list of rows still counts as the worst rating, so a caller cannot take it for a
        // good result.
        EXPECT_EQ (result.worst, 2) << c.what;
        EXPECT_EQ (result.verdict, "The check didn't record anything.") << c.what;
        EXPECT_EQ (result.peakDb, -200.0) << c.what;
        EXPECT_FALSE (result.heard) << c.what;
    }

    // Exactly one second at 8,000 Hz is enough to look at.
    auto oneSecond = silence (1, 1.0, 8000.0);
    // Silence of just enough length gets the other verdict, which shows that it passed the guards
    // and was analysed.
    EXPECT_EQ (analyse (quietRoom (-80.0, 3.0, 8000.0), oneSecond, 8000.0).verdict, "Wavelot didn't hear you speak.");
}

TEST (MicCheckAnalysis, SilenceGivesTheInputRowWithPeakAndClipsMeasured)
{
    struct Case { const char* what; float level; int clipAt; double peakDb; int clips; };
    // The level 0.01 is -40 dB. It never changes, so however long it lasts it is not taken for a
    // voice.
    const Case cases[] = {
        { "silence", 0.0f, -1, -200.0, 0 },
        { "silence with one clipped run", 0.0f, 24000, 0.0, 1 },
        { "a constant hum of the interface", 0.01f, -1, -40.0, 0 },
    };
    for (const auto& c : cases)
    {
        auto read = silence (1, 2.0, rate);
        for (int i = 0; i < read.getNumSamples(); ++i)
            read.setSample (0, i, c.level);
        // Three samples at full scale are the shortest run that counts as clipped. They also lift
        // the peak to 0 dB, but are far too short to count as speech.
        if (c.clipAt >= 0)
            for (int i = 0; i < 3; ++i)
                read.setSample (0, c.clipAt + i, 1.0f);

        const auto result = analyse (quietRoom(), read);
        ASSERT_EQ (result.rows.size(), 1u) << c.what;
        EXPECT_EQ (result.rows[0].name, "Input");
        EXPECT_EQ (result.rows[0].rating, 2);
        EXPECT_EQ (result.rows[0].text, "Nothing louder than the room came in.");
        EXPECT_TRUE (result.rows[0].advice.startsWith ("Check the input chosen above is your mic"));
        EXPECT_TRUE (result.rows[0].advice.endsWith ("and that Wavelot is allowed to use the microphone."));
        EXPECT_EQ (result.worst, 2);
        EXPECT_EQ (result.verdict, "Wavelot didn't hear you speak.");
        EXPECT_FALSE (result.heard);
        EXPECT_NEAR (result.peakDb, c.peakDb, 1e-4) << c.what;
        EXPECT_EQ (result.clips, c.clips) << c.what;
        // From here on the values are those of things not measured: without speech, only the peak
        // and the clips are worked out.
        EXPECT_EQ (result.humDb, -200.0);
        EXPECT_EQ (result.decaySeconds, 0.0);
        EXPECT_EQ (result.topDb, -200.0);
        EXPECT_EQ (result.boomDb, -200.0);
        EXPECT_EQ (result.pops, 0);
    }
}

TEST (MicCheckAnalysis, UnderOneSecondOfSpeechIsNotHeard)
{
    // The two lengths stand on either side of the one second of speech that is needed.
    struct Case { double burstSeconds; bool heard; };
    for (auto c : { Case { 0.9, false }, Case { 1.2, true } })
    {
        auto read = silence (1, 3.0, rate);
        addNoise (read, -80.0);
        auto burst = silence (1, c.burstSeconds, rate);
        addNoise (burst, -6.0, 5);
        // The burst starts one second in and ends at 1.9 or 2.2 s, inside the three-second
        // reading, so none of it is cut off.
        read.addFrom (0, (int) rate, burst, 0, 0, burst.getNumSamples());
        const auto result = analyse (quietRoom(), read);
        EXPECT_EQ (result.heard, c.heard) << c.burstSeconds;
        // The comparison works both ways: the verdict must appear when nothing is heard and must
        // be absent otherwise.
        EXPECT_EQ (result.verdict == "Wavelot didn't hear you speak.", ! c.heard) << c.burstSeconds;
    }
}

TEST (MicCheckAnalysis, ShortOrEmptyRoomTakesTheReadingsQuietPart)
{
    struct Case { double roomSeconds; bool humRow; };
    for (auto c : { Case { 0.0, false }, Case { 0.4, true }, Case { 3.0, true } })
    {
        auto room = silence (1, c.roomSeconds, rate);
        addNoise (room, -40.0);   // a loud room: only a full room capture shows it
        // The reading's own noise is at -75 dB and the room's at -40, so the room level reported
        // shows which of the two was used.
        const auto result = analyse (room, reading (-6.0, -75.0));
        ASSERT_TRUE (result.heard) << c.roomSeconds;
        // Hum and room level have different needs. At 0.4 s the room is too short for its level,
        // yet its 19,200 samples exceed the 8,192 that a spectrum takes, so the row is there. An
        // empty room gives no row.
        EXPECT_EQ (findRow (result, "Hum") != nullptr, c.humRow) << c.roomSeconds;
        if (c.roomSeconds < 0.5)
            EXPECT_NEAR (result.roomDb, -75.0, 3.0) << c.roomSeconds;
        else
            EXPECT_NEAR (result.roomDb, -40.0, 1.0) << c.roomSeconds;
    }
}

TEST (MicCheckAnalysis, RowsStandInTheirOrder)
{
    const auto mono = analyse (quietRoom(), reading (-6.0));
    EXPECT_EQ (rowNames (mono), juce::StringArray ({ "Level", "Background noise", "Hum", "Room echo", "Pops", "Mic quality" }));
    // Advice comes with a problem and only then: a rating of 0 must have none, and a higher one
    // must have some.
    for (const auto& row : mono.rows)
        EXPECT_EQ (row.rating == 0, row.advice.isEmpty()) << row.name;
    EXPECT_EQ (mono.worst, 0);
    EXPECT_EQ (mono.verdict, "Sounds good. Go ahead and record.");
    EXPECT_TRUE (mono.heard);
    EXPECT_EQ (findRow (mono, "Mic quality")->text, "Full range.");
    EXPECT_EQ (findRow (mono, "Hum")->text, "No mains hum.");
    EXPECT_EQ (findRow (mono, "Pops")->text, "No pops.");

    // A second channel adds one row at the end and leaves the order of the others alone.
    const auto stereo = analyse (quietRoom(), reading (-6.0, -80.0, 2));
    EXPECT_EQ (rowNames (stereo).joinIntoString (","), "Level,Background noise,Hum,Room echo,Pops,Mic quality,Stereo");
    EXPECT_EQ (findRow (stereo, "Stereo")->text, "Both sides.");
}

TEST (MicCheckAnalysis, LevelRowFollowsThePeakAndTheClips)
{
    // Peaks whose whole-number texts round half to even: -18.5 reads -18, -30.5 reads -30.
    struct Case { double peakDb; int clipRuns; int rating; const char* text; };
    // The rating goes by the unrounded peak and the text by the rounded one. So -2.5 and -1.6 both
    // read -2 dB but are rated 0 and 1. Clipping outranks the peak: -6 dB would be a good level,
    // yet one clipped run makes it 2.
    const Case cases[] = {
        { -6.0,  0, 0, "Peaks at -6 dB: a good level." },
        { -2.0,  0, 0, "Peaks at -2 dB: a good level." },      // exactly -2 is not "very loud"
        { -2.5,  0, 0, "Peaks at -2 dB: a good level." },
        { -1.6,  0, 1, "Very loud: peaks at -2 dB, close to distorting." },
        { -18.0, 0, 0, "Peaks at -18 dB: a good level." },
        { -18.5, 0, 1, "A little quiet: peaks at -18 dB." },
        { -30.0, 0, 1, "A little quiet: peaks at -30 dB." },
        { -30.5, 0, 2, "Too quiet: peaks at only -30 dB." },
        { -6.0,  1, 2, "Too loud: it's clipping (distorting) 1 time." },
        { -6.0,  2, 2, "Too loud: it's clipping (distorting) 2 times." },
    };
    for (const auto& c : cases)
    {
        // The noise stays 70 dB under the peak, so the voice stands equally far above the room in
        // each case and only the level changes.
        auto read = reading (c.peakDb, c.peakDb - 70.0);
        // A whole-number peak lands on the boundary as the analysis computes
        // it (single precision): -2 the highest peak not above it, the
        // others the lowest peak not below it.
        auto peak = amplitudeOf (c.peakDb);
        // Single precision on purpose: in double precision a value right at the limit could fall
        // on the other side.
        const auto levelOf = [] (float p) { return 20.0f * std::log10 (p); };
        // At -2 the good range ends at the top, so the value must not lie above it. The first loop
        // steps down until the level is no longer over -2, and the second steps back up while the
        // next float still fits.
        if (c.peakDb == -2.0)
        {
            while (levelOf (peak) > -2.0f)
                peak = std::nextafter (peak, 0.0f);
            while (levelOf (std::nextafter (peak, 1.0f)) <= -2.0f)
                peak = std::nextafter (peak, 1.0f);
        }
        else if (c.peakDb == std::round (c.peakDb))
        {
            // At -6, -18 and -30 the value must not fall below the number, so the two loops run
            // the other way: up to reach it, then down to the smallest float that still does.
            while (levelOf (peak) < (float) c.peakDb)
                peak = std::nextafter (peak, 1.0f);
            while (levelOf (std::nextafter (peak, 0.0f)) >= (float) c.peakDb)
                peak = std::nextafter (peak, 0.0f);
        }
        // The noise added by reading() has shifted the peak, so it is set again here, on the
        // finished signal.
        setPeak (read, 0, peak);
        // The runs are 4 samples long and 100 apart, so they stay separate. The first is at 0.998
        // and the second at -1.0: a run counts slightly below full scale and on either side of
        // zero.
        for (int run = 0; run < c.clipRuns; ++run)
            for (int i = 0; i < 4; ++i)
                read.setSample (0, 1000 + run * 100 + i, run == 0 ? 0.998f : -1.0f);

        const auto result = analyse (quietRoom (c.peakDb - 70.0), read);
        ASSERT_TRUE (result.heard) << c.peakDb;
        const auto* level = findRow (result, "Level");
        ASSERT_NE (level, nullptr);
        EXPECT_EQ (level->text, c.text) << c.peakDb;
        EXPECT_EQ (level->rating, c.rating) << c.peakDb;
        EXPECT_EQ (level->advice.isEmpty(), c.rating == 0);
        EXPECT_EQ (result.clips, c.clipRuns);
    }
}

TEST (MicCheckAnalysis, ClippedRunsCountFromThreeSamplesInEachChannel)
{
    struct Case { int runLength; bool bothChannels; int clips; };
    // Two samples are too few and three are enough. A run of 40 is still one clip, and the same
    // run in both channels counts once for each.
    const Case cases[] = {
        { 2, false, 0 }, { 3, false, 1 }, { 40, false, 1 }, { 3, true, 2 },
    };
    for (const auto& c : cases)
    {
        auto read = reading (-6.0, -80.0, 2);
        for (int ch = 0; ch < (c.bothChannels ? 2 : 1); ++ch)
            for (int i = 0; i < c.runLength; ++i)
                read.setSample (ch, 5000 + i, 1.0f);
        const auto result = analyse (quietRoom(), read);
        EXPECT_EQ (result.clips, c.clips) << c.runLength;
        EXPECT_NEAR (result.peakDb, 0.0, 1e-6);
    }
}

TEST (MicCheckAnalysis, BackgroundNoiseRowFollowsTheRoomAndTheMargin)
{
    struct Case { double peakDb, roomDb; int rating; const char* start; };
    // The voice's margin over the room is rated only when the level itself is fit to judge. At a
    // peak of -24 dB the row looks at the room alone and says to check again.
    const Case cases[] = {
        { -6.0, -80.0, 0, "Quiet: the room is at -80 dB, your voice " },
        { -6.0, -50.0, 1, "Some background noise: the room is at -50 dB, your voice " },
        { -6.0, -40.0, 2, "Noisy: the room is at -40 dB, your voice only " },
        // A quiet voice in a quiet room: the margin does not count.
        { -24.0, -80.0, 0, "The room is quiet (-80 dB). Check again once the level is right." },
        // A quiet voice over a room at -60: the margin would be noisy; it is not counted.
        { -24.0, -60.0, 0, "The room is quiet (-60 dB). Check again once the level is right." },
    };
    for (const auto& c : cases)
    {
        // The reading carries the same noise level as the room, as it would in a real recording.
        const auto result = analyse (quietRoom (c.roomDb), reading (c.peakDb, c.roomDb));
        ASSERT_TRUE (result.heard) << c.roomDb;
        const auto* noise = findRow (result, "Background noise");
        ASSERT_NE (noise, nullptr);
        EXPECT_TRUE (noise->text.startsWith (c.start)) << noise->text;
        EXPECT_EQ (noise->rating, c.rating) << noise->text;
        EXPECT_NEAR (result.roomDb, c.roomDb, 0.5);
        if (c.rating > 0)
        {
            // The speech level depends on the generated signal, so the number expected in the text
            // is worked out from the result's own figures, rounded to whole decibels.
            const auto margin = juce::roundToInt (result.speechDb - result.roomDb);
            EXPECT_TRUE (noise->text.endsWith (juce::String (margin) + " dB above it.")) << noise->text;
            EXPECT_TRUE (noise->advice.startsWith ("Turn off what you can"));
        }
    }
}

TEST (MicCheckAnalysis, MainsHumIsFoundInTheRoom)
{
    struct Case { double hz, humDb; int rating; const char* text; };
    // Strength sets the rating: -45 dB is 2, -62 is 1, and -75 is too weak to mention. A frequency
    // of 0 means that no sine is added.
    const Case cases[] = {
        { 50.0, -45.0, 2, "Mains hum at 50 Hz (-45 dB)." },
        { 60.0, -45.0, 2, "Mains hum at 60 Hz (-45 dB)." },
        { 50.0, -62.0, 1, "Mains hum at 50 Hz (-62 dB)." },
        { 50.0, -75.0, 0, "No mains hum." },
        { 0.0, 0.0, 0, "No mains hum." },
    };
    for (const auto& c : cases)
    {
        auto room = quietRoom (-90.0);
        if (c.hz > 0.0)
            addSine (room, rate, c.hz, c.humDb);
        // The reading has no hum of its own, so whatever is found must come from the room capture.
        const auto result = analyse (room, reading (-6.0, -90.0));
        const auto* hum = findRow (result, "Hum");
        ASSERT_NE (hum, nullptr) << c.text;
        EXPECT_EQ (hum->text, c.text);
        EXPECT_EQ (hum->rating, c.rating) << c.text;
        if (c.hz > 0.0)
        {
            // This holds for the -75 dB case as well: the level is still measured and reported
            // although the row says that there is no hum.
            EXPECT_NEAR (result.humDb, c.humDb, 1.0) << c.text;
        }
        else
        {
            EXPECT_EQ (result.humDb, -200.0);
        }
    }

    // Harmonics add up: 50 Hz at -50 with 100 and 150 Hz at -50 reads about -45.
    auto room = quietRoom (-90.0);
    // Three lines of equal strength have three times the power of one: -50 + 10 x log10 (3) =
    // -45.2 dB.
    for (double hz : { 50.0, 100.0, 150.0 })
        addSine (room, rate, hz, -50.0);
    const auto result = analyse (room, reading (-6.0, -90.0));
    EXPECT_NEAR (result.humDb, -50.0 + 10.0 * std::log10 (3.0), 1.0);
    EXPECT_TRUE (findRow (result, "Hum")->text.startsWith ("Mains hum at 50 Hz ("));
}

TEST (MicCheckAnalysis, RoomEchoNeedsTwoDecays)
{
    // Steady speech that never pauses, then one or two bursts that die away.
    struct Case { std::vector<double> falls; int rating; const char* text; double decay; };
    // A rating of 0 covers two outcomes, a dry room and too few decays to tell, so the text has to
    // be checked too. With falls of 0.05 and 0.3 s the lower of the two is taken, as percentile
    // does for an even count.
    const Case cases[] = {
        { {}, 0, "Not enough pauses to tell: read the line with a breath at the commas.", 0.0 },
        { { 0.3 }, 0, "Not enough pauses to tell: read the line with a breath at the commas.", 0.0 },
        { { 0.3, 0.3 }, 2, "Echoey: your voice hangs on in the room.", 0.3 },
        { { 0.18, 0.18 }, 1, "A little roomy.", 0.18 },
        { { 0.05, 0.3 }, 0, "Dry and close.", 0.05 },   // two decays: the lower one
    };
    for (const auto& c : cases)
    {
        // Speech that never pauses, fading out by 20 dB a second so that
        // nothing falls 20 dB within 300 ms; then the bursts.
        auto read = silence (1, 10.0, rate);
        juce::Random random (4);
        for (int i = 0; i < (int) (5.0 * rate); ++i)
        {
            // The loudness swings four times a second between 0.4 and 1.0, about 8 dB, which is
            // too little to pass for a decay of 20 dB.
            const double envelope = 0.7 + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * i / rate);
            // No fade up to 3 s, then a factor of ten for each second: in 300 ms that is 6 dB, and
            // by the end at 5 s it is 40 dB.
            const double fade = std::pow (10.0, -std::max (0.0, i / rate - 3.0));
            read.setSample (0, i, (float) (0.3 * fade * envelope * (random.nextFloat() * 2.0f - 1.0f)));
        }
        // The bursts begin at 5.5 and 7.5 s, after the speech has ended and far enough apart for
        // each to die away by itself.
        for (size_t b = 0; b < c.falls.size(); ++b)
            addDecayingBurst (read, 0, rate, 5.5 + 2.0 * (double) b, 0.03, c.falls[b], 0.4f, 20 + (int) b);

        const auto result = analyse (quietRoom (-90.0), read);
        ASSERT_TRUE (result.heard);
        const auto* echo = findRow (result, "Room echo");
        ASSERT_NE (echo, nullptr);
        EXPECT_EQ (echo->text, c.text) << c.falls.size();
        EXPECT_EQ (echo->rating, c.rating) << echo->text;
        EXPECT_NEAR (result.decaySeconds, c.decay, 0.035) << echo->text;   // the burst holds 30 ms before it falls
    }
}

TEST (MicCheckAnalysis, PopsAndBoom)
{
    struct Case { const char* what; int thumps; double bassDb; int pops; const char* text; };
    // A bassDb of -100 stands for no bass at all. One pop is counted in the result but does not
    // change the row; it takes two. Boom has its own text, which also shows when there is a single
    // pop.
    const Case cases[] = {
        { "no pops", 0, -100.0, 0, "No pops." },
        { "one pop", 1, -100.0, 1, "No pops." },
        { "two pops", 2, -100.0, 2, "2 pops on P and B sounds." },
        { "three pops", 3, -100.0, 3, "3 pops on P and B sounds." },
        { "boom", 0, -6.0, 0, "Very bass-heavy: you may be too close." },
        { "one pop and boom", 1, -6.0, 1, "Very bass-heavy: you may be too close." },
    };
    for (const auto& c : cases)
    {
        auto read = reading (-12.0, -90.0);
        if (c.bassDb > -100.0)
        {
            // A strong 120 Hz voice under the speech, only while it speaks.
            auto bass = silence (1, 6.0, rate);
            addSine (bass, rate, 120.0, c.bassDb);
            // The limit of 0.0005 is about -66 dB, well above the room noise at -90. The pauses
            // therefore stay quiet, and the bass comes and goes with the voice.
            for (int i = 0; i < read.getNumSamples(); ++i)
                if (std::abs (read.getSample (0, i)) > 0.0005f)
                    read.addSample (0, i, bass.getSample (0, i));
        }
        // One start for each possible thump, so a case may ask for at most three.
        const double thumpStarts[] = { 2.15, 4.55, 5.87 };   // in the pauses between phrases
        for (int t = 0; t < c.thumps; ++t)
            addThump (read, 0, rate, thumpStarts[t], 0.1, 0.9f);

        const auto result = analyse (quietRoom (-90.0), read);
        ASSERT_TRUE (result.heard) << c.what;
        EXPECT_EQ (result.pops, c.pops) << c.what;
        const auto* pops = findRow (result, "Pops");
        ASSERT_NE (pops, nullptr);
        EXPECT_EQ (pops->text, c.text) << c.what;
        EXPECT_EQ (pops->rating, c.pops >= 2 || c.bassDb > -100.0 ? 1 : 0) << c.what;
        // Boom is reported above 6 dB, so the measured value has to lie on the same side of that
        // limit as the case expects.
        EXPECT_EQ (result.boomDb > 6.0, c.bassDb > -100.0) << c.what << " " << result.boomDb;
    }
}

TEST (MicCheckAnalysis, MicQualityFromTheTopBand)
{
    struct Case { double sampleRate; double lowPassHz; int rating; const char* text; };
    // Below 16,000 Hz the rate alone decides, and the text names half of it: 11,025 Hz gives
    // 5.5125 kHz. From 16,000 Hz up the top band is measured, so the filtered 48 kHz voice fails
    // by its sound and is told 7 kHz.
    const Case cases[] = {
        { 11025.0, 0.0, 2, "Telephone quality: nothing above 5.5125 kHz." },
        { 8000.0, 0.0, 2, "Telephone quality: nothing above 4 kHz." },
        { 12000.0, 0.0, 2, "Telephone quality: nothing above 6 kHz." },
        { 48000.0, 3400.0, 2, "Telephone quality: nothing above 7 kHz." },
        { 48000.0, 0.0, 0, "Full range." },
        { 16000.0, 0.0, 0, "Full range." },
    };
    for (const auto& c : cases)
    {
        auto read = reading (-6.0, -100.0, 1, c.sampleRate);
        // Eight second-order stages in a row fall by about 96 dB an octave, so hardly anything of
        // the voice is left above 7 kHz. Each stage is a new filter that starts from rest.
        if (c.lowPassHz > 0.0)
            for (int stage = 0; stage < 8; ++stage)
            {
                juce::IIRFilter f;
                f.setCoefficients (juce::IIRCoefficients::makeLowPass (c.sampleRate, c.lowPassHz));
                f.processSamples (read.getWritePointer (0), read.getNumSamples());
            }
        const auto result = analyse (quietRoom (-100.0, 3.0, c.sampleRate), read, c.sampleRate);
        ASSERT_TRUE (result.heard) << c.text;
        const auto* quality = findRow (result, "Mic quality");
        ASSERT_NE (quality, nullptr);
        EXPECT_EQ (quality->text, c.text) << c.sampleRate;
        EXPECT_EQ (quality->rating, c.rating) << c.text;
        if (c.sampleRate < 16000.0)
        {
            // The floor value shows that the top band was not measured at these rates.
            EXPECT_EQ (result.topDb, -200.0);
        }
        else if (c.rating == 0)
        {
            EXPECT_NEAR (result.topDb, 0.0, 3.0);
        }
    }
}

TEST (MicCheckAnalysis, NoiseOverTheTopBandCannotTell)
{
    // A phone-quality voice in a room whose hiss fills the top band.
    auto read = reading (-6.0, -100.0);
    for (int stage = 0; stage < 8; ++stage)
    {
        juce::IIRFilter f;
        f.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 3400.0));
        f.processSamples (read.getWritePointer (0), read.getNumSamples());
    }
    // The hiss is added after the filters, so it alone fills the top band. The room below is given
    // the same level, which lets the analysis tell that what it hears up there is not the voice.
    auto hiss = silence (1, 6.0, rate);
    addNoise (hiss, -58.0, 31);
    read.addFrom (0, 0, hiss, 0, 0, hiss.getNumSamples());

    const auto result = analyse (quietRoom (-58.0), read);
    ASSERT_TRUE (result.heard);
    EXPECT_EQ (findRow (result, "Mic quality")->text, "Couldn't tell over the background noise: check again somewhere quieter.");
    // Not being able to tell is no fault of the mic, so the row keeps its good rating.
    EXPECT_EQ (findRow (result, "Mic quality")->rating, 0);
}

TEST (MicCheckAnalysis, OneSidedStereoNamesTheLouderInput)
{
    struct Case { double leftDb, rightDb; juce::StringArray names; int rating; const char* text; const char* input; };
    // The difference between the sides decides: 100 dB is rated 2, 20 dB is rated 1 and 10 dB
    // still counts as both sides. An input with an empty name is called "In 1" or "In 2" by its
    // position.
    const Case cases[] = {
        { -100.0, 0.0, { "Mic A", "Mic B" }, 2, "Your voice is only on the right.", "(Mic B)" },
        { 0.0, -100.0, { "Mic A", "Mic B" }, 2, "Your voice is only on the left.", "(Mic A)" },
        { -100.0, 0.0, { "Mic A", "" }, 2, "Your voice is only on the right.", "(In 2)" },
        { 0.0, -20.0, { "", "" }, 1, "Your voice is only on the left.", "(In 1)" },
        { 0.0, -10.0, { "", "" }, 0, "Both sides.", "" },
    };
    for (const auto& c : cases)
    {
        auto read = silence (2, 6.0, rate);
        auto voice = silence (1, 6.0, rate);
        addSpeech (voice, 0, rate, 0.1, 5.8, 0.5f);
        // Both sides get the same voice and differ only in gain, so nothing but the balance can
        // set the rating. At -100 dB the gain is 0.00001, practically silent.
        read.addFrom (0, 0, voice, 0, 0, voice.getNumSamples(), amplitudeOf (c.leftDb));
        read.addFrom (1, 0, voice, 0, 0, voice.getNumSamples(), amplitudeOf (c.rightDb));
        auto room = silence (2, 3.0, rate);
        addNoise (room, -90.0);

        const auto result = analyse (room, read, rate, c.names);
        ASSERT_TRUE (result.heard) << c.text;
        const auto* stereo = findRow (result, "Stereo");
        ASSERT_NE (stereo, nullptr);
        EXPECT_EQ (stereo->text, c.text);
        EXPECT_EQ (stereo->rating, c.rating) << c.text;
        if (c.rating > 0)
        {
            // The advice names the louder input, the one that carries the voice, and the text must
            // match in full.
            EXPECT_EQ (stereo->advice, juce::String ("A mic is one channel: choose the single input ") + c.input
                                           + " above and as the record input, so you're in the middle and not on one side.");
        }
        // This holds exactly when worst is at least this row's rating. It may be higher, since
        // other rows can be worse.
        EXPECT_EQ (result.worst, std::max (c.rating, result.worst));
    }

    // With one channel there are no sides to compare, so the row is left out and not shown as
    // good.
    const auto mono = analyse (quietRoom(), reading (-6.0));
    EXPECT_EQ (findRow (mono, "Stereo"), nullptr);
}

TEST (MicCheckAnalysis, VerdictFollowsTheWorstRow)
{
    struct Case { double peakDb; int worst; const char* verdict; };
    // The three peaks fall in the good, slightly quiet and too quiet ranges of the Level row,
    // which gives ratings 0, 1 and 2. The highest rating among the rows picks the verdict.
    const Case cases[] = {
        { -6.0, 0, "Sounds good. Go ahead and record." },
        { -20.0, 1, "Good enough to record, but it could sound better." },
        { -36.0, 2, "Fix the red ones before you record." },
    };
    for (const auto& c : cases)
    {
        // The room is at -95 dB in all three cases, so the background noise has no part in the
        // verdict.
        const auto result = analyse (quietRoom (-95.0), reading (c.peakDb, -95.0));
        EXPECT_EQ (result.worst, c.worst) << c.peakDb;
        EXPECT_EQ (result.verdict, c.verdict) << c.peakDb;
    }
}
