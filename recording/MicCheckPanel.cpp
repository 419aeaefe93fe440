/*
 * Runs the microphone check window, from live level to rated result. The audio callback notes the
 * peak of the chosen inputs and, while a check runs, writes their samples to a ring; the timer on
 * the message thread drains that ring into two growing vectors and moves the state from 1 to 2 to
 * 3. Time is counted in captured samples, not by a clock, so both phases stretch if samples are
 * lost. When the reading ends, the vectors are cut into a room part and a reading part, rated, and
 * shown as a verdict with rows.
 */
#include "recording/MicCheckPanel.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
// All three are seconds of captured audio. The reading limits count from the end of the room
// phase, so a check can be ended from 7 s of capture and ends by itself at 17 s.
constexpr double roomSeconds = 3.0;
constexpr double shortestReading = 4.0;
constexpr double longestReading = 14.0;

/** The colour of a level on the meter: red when close to clipping, green in
    the speaking range, orange when a little quiet, red when far too quiet. */
juce::Colour levelColour (float db)
{
    // The comparisons are strict, so a level exactly on a limit takes the colour of the band
    // below: -3 dB is green, -18 dB orange and -30 dB red. The zones painted by the meter use the
    // same limits, so change both together.
    if (db > -3.0f)   return juce::Colour (MicCheckPanel::red);
    if (db > -18.0f)  return juce::Colour (MicCheckPanel::green);
    if (db > -30.0f)  return juce::Colour (MicCheckPanel::orange);
    return juce::Colour (MicCheckPanel::red);
}

juce::Colour ratingColour (int rating)
{
    return juce::Colour (rating == 0 ? MicCheckPanel::green : rating == 1 ? MicCheckPanel::orange : MicCheckPanel::red);
}
} // namespace

//==============================================================================
MicCheckPanel::Capture::Capture()
{
    // The ring gets its storage here, before the panel registers the callback, so the audio thread
    // finds it ready.
    ring.prepare (2, ringSize);
}

void MicCheckPanel::Capture::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Without a device the previous rate stays. The start is counted either way, which is how a
    // running check notices a restart.
    if (device != nullptr)
        sampleRate.store (device->getCurrentSampleRate());
    starts.fetch_add (1);
}

void MicCheckPanel::Capture::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                              float* const* outputs, int numOutputs, int numSamples,
                                                              const juce::AudioIODeviceCallbackContext&)
{
    // Stamped on every block, capturing or not, so the timer can tell a stalled device from a
    // quiet one: a silent microphone still delivers blocks.
    lastCallbackMs.store (juce::Time::getMillisecondCounter());

    // The device manager adds the output of its callbacks together, so whatever was left in these
    // buffers would be heard; this callback must contribute silence.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    // Each index is read once per block, so a choice made on the message thread meanwhile can't
    // change it between the range check and the use. An index of -1, or one past the device's
    // inputs, gives a null pointer and that side is skipped.
    const int leftIndex = leftChannel.load(), rightIndex = rightChannel.load();
    const float* left = leftIndex >= 0 && leftIndex < numInputs ? inputs[leftIndex] : nullptr;
    const float* right = rightIndex >= 0 && rightIndex < numInputs ? inputs[rightIndex] : nullptr;

    float blockPeak = 0.0f;
    for (const float* input : { left, right })
        if (input != nullptr && numSamples > 0)
        {
            // Both ends of the range count, since a wave can reach further down than up: -0.8 to
            // 0.5 gives a peak of 0.8.
            const auto range = juce::FloatVectorOperations::findMinAndMax (input, numSamples);
            blockPeak = std::max (blockPeak, std::max (std::abs (range.getStart()), std::abs (range.getEnd())));
        }
    // Raises the shared peak without a lock. A failed exchange reloads the current value into
    // previous and the loop tries again, so if the meter resets the peak to 0 in between, this
    // block's peak is still stored, for the next tick.
    float previous = peak.load();
    while (blockPeak > previous && ! peak.compare_exchange_weak (previous, blockPeak)) {}

    if (! capturing.load())
        return;

    // A full ring (the message thread fell behind) counts what it loses.
    const float* channels[2] = { left, right != nullptr ? right : left };
    ring.write (channels, 2, numSamples);
}

//==============================================================================
void MicCheckPanel::Meter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto h = (float) std::min (getHeight(), 22);
    // Maps -60..0 dB linearly to the width, clamped at both ends: on a bar 600 wide, -18 dB lands
    // at 420.
    const auto x = [width] (float db) { return (juce::jlimit (-60.0f, 0.0f, db) + 60.0f) / 60.0f * width; };

    g.setColour (Palette::field);
    g.fillRoundedRectangle (0.0f, 0.0f, width, h, 3.0f);

    struct Zone { float from, to; juce::uint32 colour; };
    for (auto zone : { Zone { -60.0f, -30.0f, red }, Zone { -30.0f, -18.0f, orange },
                       Zone { -18.0f, -3.0f, green }, Zone { -3.0f, 0.0f, red } })
    {
        g.setColour (juce::Colour (zone.colour).withAlpha (0.18f));
        g.fillRect (x (zone.from), 0.0f, x (zone.to) - x (zone.from), h);
    }

    if (levelDb > -60.0f)
    {
        g.setColour (levelColour (levelDb));
        g.fillRoundedRectangle (0.0f, 4.0f, x (levelDb), h - 8.0f, 2.0f);
    }
    if (holdDb > -60.0f)
    {
        g.setColour (levelColour (holdDb));
        g.fillRect (x (holdDb) - 1.0f, 2.0f, 2.0f, h - 4.0f);
    }

    g.setColour (Palette::textDim);
    g.setFont (11.0f);
    for (float value : { -60.0f, -48.0f, -30.0f, -18.0f, -12.0f, -6.0f, -3.0f, 0.0f })
        g.drawText (juce::String ((int) value), juce::Rectangle<float> (x (value) - 16.0f, h + 2.0f, 32.0f, 12.0f),
                    juce::Justification::centred, false);

    g.setColour (Palette::text);
    g.drawText ("Aim for the green when you talk",
                juce::Rectangle<float> (0.0f, h + 12.0f, width, std::max ((float) getHeight() - h - 12.0f, 0.0f)),
                juce::Justification::centred, false);
}

void MicCheckPanel::List::paint (juce::Graphics& g)
{
    float y = 0.0f;
    for (const auto& row : rows)
    {
        // The row height must be worked out as in MicCheckPanel::resized, rounded up plus 14 at
        // the same width, or the last rows would be cut off or leave a gap. A text 36.4 high moves
        // the next row down by 51.
        const auto layout = layoutRows (row, getWidth());
        g.setColour (ratingColour (row.rating));
        g.fillEllipse (6.0f, y + 4.0f, 11.0f, 11.0f);
        layout.draw (g, { 28.0f, y, (float) (getWidth() - 34), layout.getHeight() });
        y += std::ceil (layout.getHeight()) + 14.0f;
    }
}

juce::TextLayout MicCheckPanel::layoutRows (const MicCheckRow& row, int width)
{
    juce::AttributedString text;
    text.append (row.name + "  ", juce::Font (14.0f, juce::Font::bold), Palette::text);
    text.append (row.text, juce::Font (14.0f), Palette::text);
    if (row.advice.isNotEmpty())
        text.append ("\n" + row.advice, juce::Font (13.0f), Palette::textDim);
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    // The 34 is the 28 the text is indented past the dot plus a right margin of 6, matching the
    // rectangle the list draws into. The minimum of 100 keeps the layout usable while the panel
    // has no size yet.
    layout.createLayout (text, (float) std::max (width - 34, 100));
    return layout;
}

juce::String MicCheckPanel::kiloHertzText (double rate)
{
    // The zeros go first, then the point, and the point stops the trimming from eating into whole
    // numbers: 44100 gives "44.1", 48000 goes from "48.0" to "48." to "48", and 100000 keeps its
    // "100".
    auto text = juce::String (rate / 1000.0, 1);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

//==============================================================================
MicCheckPanel::MicCheckPanel (juce::AudioDeviceManager& manager, const juce::StringArray& choiceLabels,
                              std::vector<InputPair> choicePairs, int initialIndex)
    : deviceManager (manager), inputChoices (std::move (choicePairs))
{
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);

    title.setText ("Mic Check", juce::dontSendNotification);
    title.setFont (juce::Font (17.0f, juce::Font::bold));
    // Set here because lookAndFeelChanged leaves the verdict's colour alone.
    verdict.setColour (juce::Label::textColourId, Palette::text);
    lookAndFeelChanged();
    inputCaption.setText ("Input", juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centred);
    message.setFont (juce::Font (15.0f));
    verdict.setFont (juce::Font (15.0f, juce::Font::bold));

    // Item ids start at 1 because a combo box keeps 0 for "nothing selected". The code looks
    // choices up by index, so the labels must be in the order of the pairs.
    selector.addItemList (choiceLabels, 1);
    if (selector.getNumItems() > 0)
        selector.setSelectedItemIndex (juce::jlimit (0, selector.getNumItems() - 1, initialIndex), juce::dontSendNotification);
    // A check must not mix two inputs, so a change during one starts it afresh, and a change after
    // one clears the result, which belonged to the previous input. In the introduction only the
    // channels change.
    selector.onChange = [this]
    {
        chooseInput();
        if (state == 3)
            showIntro();
        else if (state == 1 || state == 2)
            start();
    };

    startButton.onClick = [this] { start(); };
    doneButton.onClick = [this]
    {
        // Uses the samples drained up to the last tick, the same measure that enables the button,
        // so finish isn't reached from here with less than 7 s captured.
        if (state == 2 && capturedSeconds() - roomSeconds >= shortestReading)
            finish();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &title, &inputCaption, &selector, &deviceLine, &meter,
                                                             &message, &verdict, &viewport, &doneButton, &startButton,
                                                             &closeButton })
        addAndMakeVisible (c);

    // The channels are chosen before the callback is registered, so its first block already reads
    // the right inputs. Registering with a running device calls audioDeviceAboutToStart at once,
    // which supplies the sample rate.
    chooseInput();
    deviceManager.addAudioCallback (&capture);

    if (auto* device = deviceManager.getCurrentAudioDevice())
        deviceLine.setText ("Listening on " + device->getName() + " at " + kiloHertzText (device->getCurrentSampleRate())
                                + " kHz", juce::dontSendNotification);

    // Must follow addAndMakeVisible, which has just shown every child: showIntro hides the done
    // button again.
    showIntro();
    setSize (560, 600);
    startTimer (33);
}

MicCheckPanel::~MicCheckPanel()
{
    // The callback has to be unregistered before the members go, as the device manager holds a
    // plain pointer to capture.
    stopTimer();
    deviceManager.removeAudioCallback (&capture);
}

void MicCheckPanel::lookAndFeelChanged()
{
    // The verdict keeps the colour of its rating.
    for (auto* label : { &title, &message })
        label->setColour (juce::Label::textColourId, Palette::text);
    for (auto* label : { &inputCaption, &deviceLine })
        label->setColour (juce::Label::textColourId, Palette::textDim);
}

void MicCheckPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);
}

void MicCheckPanel::resized()
{
    auto area = getLocalBounds().reduced (18, 14);
    title.setBounds (area.removeFromTop (26));

    auto inputRow = area.removeFromTop (26);
    inputCaption.setBounds (inputRow.removeFromLeft (44));
    selector.setBounds (inputRow.removeFromLeft (160));
    inputRow.removeFromLeft (10);
    deviceLine.setBounds (inputRow);

    area.removeFromTop (10);
    meter.setBounds (area.removeFromTop (46));
    area.removeFromTop (10);
    message.setBounds (area.removeFromTop (78));

    auto buttons = area.removeFromBottom (30);
    closeButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    startButton.setBounds (buttons.removeFromRight (130));
    buttons.removeFromRight (8);
    doneButton.setBounds (buttons.removeFromRight (130));
    area.removeFromBottom (8);

    verdict.setBounds (area.removeFromTop (26));
    viewport.setBounds (area);

    // The list is made narrower by the scroll bar's thickness, so a bar that appears doesn't cover
    // the text. Its height is the sum of the row heights, which the viewport needs in order to
    // scroll.
    const int width = viewport.getWidth() - viewport.getScrollBarThickness();
    int height = 0;
    for (const auto& row : list.rows)
        height += (int) std::ceil (layoutRows (row, width).getHeight()) + 14;
    list.setSize (width, std::max (height, 10));
}

//==============================================================================
void MicCheckPanel::chooseInput()
{
    if (inputChoices.empty())
        return;
    // With nothing selected the index is -1 and the clamp picks the first pair. With no pairs at
    // all the capture keeps its current channels.
    const auto index = (size_t) juce::jlimit (0, (int) inputChoices.size() - 1, selector.getSelectedItemIndex());
    capture.leftChannel.store (inputChoices[index].left);
    capture.rightChannel.store (inputChoices[index].right);
}

void MicCheckPanel::showRows (std::vector<MicCheckRow> rows)
{
    list.rows = std::move (rows);
    // New rows change the list's height, and resized is where that is computed.
    resized();
    list.repaint();
}

void MicCheckPanel::showIntro()
{
    // Doesn't switch capturing off: it is called from the constructor and from state 3, where
    // capturing is already off.
    state = 0;
    showRows ({});
    message.setText ("Set yourself up as you would to record. Press Start: first stay quiet for three seconds so Wavelot "
                     "can hear the room, then read a line out loud.", juce::dontSendNotification);
    verdict.setText ({}, juce::dontSendNotification);
    doneButton.setVisible (false);
    startButton.setButtonText ("Start");
}

void MicCheckPanel::start()
{
    // Capturing goes off first and on last, so blocks arriving while the old samples are cleared
    // aren't kept for the new check. The device start count is noted before capturing resumes, so
    // a later restart shows up as a difference.
    capture.capturing.store (false);
    capture.ring.reset();
    capturedLeft.clear();
    capturedRight.clear();
    startsAtStart = capture.starts.load();
    showRows ({});
    verdict.setText ({}, juce::dontSendNotification);
    state = 1;
    capture.capturing.store (true);
    startButton.setButtonText ("Start Again");
    doneButton.setVisible (false);
}

void MicCheckPanel::stopWithMessage (const juce::String& reason)
{
    capture.capturing.store (false);
    state = 3;
    juce::Logger::writeToLog ("Mic check stopped: " + reason);
    doneButton.setVisible (false);
    startButton.setButtonText ("Start Again");
    message.setText (reason, juce::dontSendNotification);
    verdict.setText ("The check stopped.", juce::dontSendNotification);
    verdict.setColour (juce::Label::textColourId, juce::Colour (red));
    showRows ({});
}

void MicCheckPanel::finish()
{
    // Capturing ends before the last drain, which fetches what has arrived since the previous
    // tick.
    capture.capturing.store (false);
    pullCaptured();

    const double rate = capture.sampleRate.load();
    // Leaves out the first 0.3 s of the room, and the first 0.2 s after the room phase. At 48000
    // Hz the room is samples 14400 to 144000 and the reading starts at 153600.
    const int roomStart = (int) (0.3 * rate), roomEnd = (int) (roomSeconds * rate);
    const int readingStart = (int) (roomSeconds * rate) + (int) (0.2 * rate);
    const auto room = capturedRange (roomStart, roomEnd);
    const auto reading = capturedRange (readingStart, (int) capturedLeft.size());

    const int left = capture.leftChannel.load(), right = capture.rightChannel.load();
    // Channel indices count from 0 and the names from 1. Without a right channel both names are
    // the left one's, so the list still has two entries.
    const juce::StringArray names { "In " + juce::String (left + 1), "In " + juce::String ((right >= 0 ? right : left) + 1) };
    const auto result = analyseMicCheck (room, reading, rate, names);

    juce::Logger::writeToLog ("Mic check: " + result.verdict + " peak " + juce::String (result.peakDb, 1) + " dB, speech "
                              + juce::String (result.speechDb, 1) + " dB, room " + juce::String (result.roomDb, 1)
                              + " dB, hum " + juce::String (result.humDb, 1) + " dB, decay "
                              + juce::String (result.decaySeconds, 3) + " s, top " + juce::String (result.topDb, 1)
                              + " dB, boom " + juce::String (result.boomDb, 1) + " dB, " + juce::String (result.pops)
                              + " pops, " + juce::String (result.clips) + " clips");

    // Audio the ring had no room for is missing from what was measured: say so.
    juce::String advice ("Change what it says, then check again.");
    // The count is in samples: 4800 lost at 48000 Hz is reported as 100 ms.
    if (const auto lost = capture.ring.getDroppedSamples(); lost > 0)
    {
        const juce::String lossNote ("Mic check lost " + juce::String (juce::roundToInt ((double) lost * 1000.0 / rate))
                                     + " ms because Wavelot could not keep up");
        juce::Logger::writeToLog (lossNote);
        advice << "\n" << lossNote << ".";
    }

    state = 3;
    doneButton.setVisible (false);
    startButton.setButtonText ("Check Again");
    message.setText (advice, juce::dontSendNotification);
    verdict.setText (result.verdict, juce::dontSendNotification);
    verdict.setColour (juce::Label::textColourId, ratingColour (result.worst));
    showRows (result.rows);
}

void MicCheckPanel::pullCaptured()
{
    auto& ring = capture.ring;
    ring.read ([&] (int start, int count)
    {
        const float* left = ring.channel (0) + start;
        const float* right = ring.channel (1) + start;
        // Both sides grow by the same count, so the two vectors stay equally long; capturedSeconds
        // and capturedRange rely on that and look only at the left one's size.
        capturedLeft.insert (capturedLeft.end(), left, left + count);
        capturedRight.insert (capturedRight.end(), right, right + count);
    });
}

double MicCheckPanel::capturedSeconds() const
{
    const double rate = capture.sampleRate.load();
    return rate > 0.0 ? (double) capturedLeft.size() / rate : 0.0;
}

juce::AudioBuffer<float> MicCheckPanel::capturedRange (int from, int to) const
{
    const int end = std::min (to, (int) capturedLeft.size());
    // A start past the captured samples gives a negative difference, which becomes an empty
    // buffer. The start itself must not be negative.
    const int length = std::max (end - from, 0);
    juce::AudioBuffer<float> buffer (capture.rightChannel.load() >= 0 ? 2 : 1, length);
    if (length > 0)
    {
        buffer.copyFrom (0, 0, capturedLeft.data() + from, length);
        if (buffer.getNumChannels() > 1)
            buffer.copyFrom (1, 0, capturedRight.data() + from, length);
    }
    return buffer;
}

//==============================================================================
void MicCheckPanel::tickMeter()
{
    // Takes the peak and resets it in one step, so each tick shows the loudest sample since the
    // last one. Zero is kept away from the logarithm and reads as -100 dB; a peak of 0.5 reads as
    // about -6 dB.
    const float taken = capture.peak.exchange (0.0f);
    const float level = taken > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (taken)) : -100.0f;
    // The bar jumps up at once but falls by at most 1.5 dB a tick, roughly 45 dB a second. The
    // hold mark stays for 1.5 s unless a level reaches it, then drops straight to the current
    // level.
    meter.levelDb = std::max (meter.levelDb - 1.5f, level);
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (level >= meter.holdDb || now > meter.holdUntilMs)
    {
        meter.holdDb = level;
        meter.holdUntilMs = now + 1500.0;
    }
    meter.repaint();
}

void MicCheckPanel::timerCallback()
{
    tickMeter();
    if (state != 1 && state != 2)
        return;

    // A restarted device may run at another rate, and samples from before and after it would then
    // be measured as one recording, so the check stops.
    if (capture.starts.load() != startsAtStart)
    {
        stopWithMessage ("The audio device changed during the check. Close Mic Check and open it again.");
        return;
    }
    if (juce::Time::getMillisecondCounter() - capture.lastCallbackMs.load() > 1500)
    {
        stopWithMessage ("No sound is coming in from the audio device. Check it's plugged in and chosen in Audio Device "
                         "Settings, then close Mic Check and open it again.");
        return;
    }

    pullCaptured();
    const double seconds = capturedSeconds();
    if (state == 1)
    {
        if (seconds < roomSeconds)
        {
            // Rounded up, so the countdown reads 3, 2, 1 and not 0: with 1.2 s captured, 1.8 s
            // remain and it shows 2.
            message.setText ("Stay quiet: listening to the room... " + juce::String ((int) std::ceil (roomSeconds - seconds)),
                             juce::dontSendNotification);
            return;
        }
        // Carries on below in the same tick, so the reading line appears and the button gets its
        // disabled "Reading..." look as soon as it becomes visible.
        state = 2;
        doneButton.setVisible (true);
    }

    message.setText ("Now read this out loud, as you would on air:\n" + micCheckReadingLine(), juce::dontSendNotification);
    const bool longEnough = seconds - roomSeconds >= shortestReading;
    doneButton.setEnabled (longEnough);
    doneButton.setButtonText (longEnough ? "Done Reading" : "Reading...");
    // Comes last because finish sets state 3 and its own message, which the lines above would
    // overwrite.
    if (seconds - roomSeconds >= longestReading)
        finish();
}
