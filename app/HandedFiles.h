#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** The files that second starts hand over to the running editor, opened
    one at a time, and only while nothing waits for the user.

    A question, dialog or chooser is about the file that was current when it
    came up, and a file opened under it would become current before the
    answer. So a handed-over file waits while one is up (and while a
    recording runs or a save is under way), the user is told that it waits,
    and it opens once all is clear. Files handed over meanwhile open in the
    order they came, each once the one before has finished opening, so the
    last one handed over is the one shown.

    Message thread only. */
class HandedFiles : private juce::Timer
{
public:
    struct Links
    {
        /** What must end before a file may open, as it ends the sentence
            "x.wav will open when ..."; empty when it may open now. */
        std::function<juce::String()> reasonToWait;

        /** Opens the file; done runs once the open has finished, whatever
            its outcome. */
        std::function<void (const juce::File&, std::function<void()> done)> open;

        /** Shows the text about the files waiting; an empty text once none waits. */
        std::function<void (const juce::String&)> tellWaiting;
    };

    explicit HandedFiles (Links links);
    ~HandedFiles() override;

    /** Opens the file now, or once what stops it has ended. */
    void add (const juce::File& file);

private:
    void timerCallback() override;
    void openNext();
    void tell (const juce::String& text);

    Links links;
    juce::Array<juce::File> waiting;
    juce::File opening;
    juce::String told;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HandedFiles)
    JUCE_DECLARE_NON_COPYABLE (HandedFiles)
};
