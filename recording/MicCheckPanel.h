#pragma once

#include "recording/InputRing.h"
#include "recording/MicCheckAnalysis.h"
#include "recording/RecordInputs.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

/** The Mic Check window's content: an input selector, a live level meter, a
    message, a verdict line, the rated findings and the buttons Start, Done
    Reading and Close.

    A check listens to the room for three seconds while the user keeps quiet,
    then to the user reading micCheckReadingLine aloud; Done Reading (from
    4 s of reading) or 14 s of reading ends it, and analyseMicCheck rates what
    was captured. The panel's own device callback (Capture) listens to the
    chosen input beside the application's other callbacks for the panel's
    whole life; samples are kept only between Start and the end of a check.

    Message thread only, except Capture's audio callback.
*/
class MicCheckPanel : public juce::Component,
                      private juce::Timer
{
public:
    /** The panel's device callback: keeps the peak of the chosen inputs and,
        while capturing, writes them into a lock-free ring of two channels
        (the left input, and the right one or else the left again) that the
        message thread drains. Never locks or allocates on the audio thread. */
    class Capture : public juce::AudioIODeviceCallback
    {
    public:
        Capture();

        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                               float* const* outputs, int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceStopped() override {}

        std::atomic<int> leftChannel { 0 };
        std::atomic<int> rightChannel { -1 };
        std::atomic<bool> capturing { false };
        std::atomic<float> peak { 0.0f };              // highest absolute sample since the panel took it
        std::atomic<double> sampleRate { 44100.0 };
        std::atomic<int> starts { 0 };                 // device starts seen
        std::atomic<juce::uint32> lastCallbackMs { 0 };

        static constexpr int ringSize = 192000;
        InputRing ring;                                 // counts the captured samples it had no room for

    private:
        JUCE_DECLARE_NON_COPYABLE (Capture)
    };

    /** The live level bar with its hold mark, zones and scale. */
    class Meter : public juce::Component
    {
    public:
        ~Meter() override = default;
        void paint (juce::Graphics&) override;

        float levelDb = -100.0f;
        float holdDb = -100.0f;
        double holdUntilMs = 0.0;
    };

    /** The rated findings, one row under the other. */
    class List : public juce::Component
    {
    public:
        ~List() override = default;
        void paint (juce::Graphics&) override;

        std::vector<MicCheckRow> rows;
    };

    /** The panel listens through the device manager (which must outlive it)
        and offers the choices, starting with the one at initialIndex. */
    MicCheckPanel (juce::AudioDeviceManager& deviceManager, const juce::StringArray& choiceLabels,
                   std::vector<InputPair> choicePairs, int initialIndex);
    ~MicCheckPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A theme change re-colours the labels from the palette. */
    void lookAndFeelChanged() override;

    /** The 33 ms tick: the meter, and the phases of a running check. */
    void timerCallback() override;

    /** Run by the Close button. */
    std::function<void()> onClose;

    /** 0 introduction, 1 listening to the room, 2 reading, 3 finished or stopped. */
    int getState() const noexcept                           { return state; }

    void chooseInput();
    void showIntro();
    void start();
    void stopWithMessage (const juce::String& reason);
    void finish();

    /** Moves what the audio thread has written from the ring to the captured samples. */
    void pullCaptured();

    /** The captured length in seconds, 0 when the rate is not positive. */
    double capturedSeconds() const;

    /** The captured samples from..min(to, length), 2 channels when the
        choice has a right channel, else 1. */
    juce::AudioBuffer<float> capturedRange (int from, int to) const;

    /** The text layout of one row at a list width. */
    static juce::TextLayout layoutRows (const MicCheckRow& row, int width);

    /** The rate as the device line writes it: one decimal, trailing zeros and point dropped. */
    static juce::String kiloHertzText (double rate);

    Capture& getCapture() noexcept                          { return capture; }
    const Meter& getMeter() const noexcept                  { return meter; }
    const List& getList() const noexcept                    { return list; }
    juce::String getMessageText() const                     { return message.getText(); }
    juce::String getVerdictText() const                     { return verdict.getText(); }
    juce::String getDeviceLineText() const                  { return deviceLine.getText(); }
    juce::ComboBox& getSelector() noexcept                  { return selector; }
    juce::TextButton& getStartButton() noexcept             { return startButton; }
    juce::TextButton& getDoneButton() noexcept              { return doneButton; }
    juce::TextButton& getCloseButton() noexcept             { return closeButton; }

    static constexpr juce::uint32 green = 0xFF30D158, orange = 0xFFFF9F0A, red = 0xFFFF453A;

private:
    void showRows (std::vector<MicCheckRow> rows);
    void tickMeter();

    juce::AudioDeviceManager& deviceManager;
    std::vector<InputPair> inputChoices;   // parallel to the selector's items
    Capture capture;
    Meter meter;
    List list;
    juce::Viewport viewport;
    juce::Label title, inputCaption, deviceLine, message, verdict;
    juce::ComboBox selector;
    juce::TextButton startButton { "Start" }, doneButton { "Done Reading" }, closeButton { "Close" };

    int state = 0;
    int startsAtStart = 0;
    std::vector<float> capturedLeft, capturedRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicCheckPanel)
};
