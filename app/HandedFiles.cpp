#include "app/HandedFiles.h"

namespace
{
/** How often a waiting file looks again whether it may open. */
constexpr int pollMs = 100;

juce::String namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    return names.joinIntoString (", ");
}
} // namespace

HandedFiles::HandedFiles (Links linksToUse) : links (std::move (linksToUse))
{
}

HandedFiles::~HandedFiles()
{
    stopTimer();
}

void HandedFiles::add (const juce::File& file)
{
    waiting.add (file);
    openNext();
}

void HandedFiles::timerCallback()
{
    openNext();
}

void HandedFiles::openNext()
{
    if (waiting.isEmpty())
    {
        stopTimer();
        tell ({});
        return;
    }

    // The one under way finishes first: its own decode must not end after
    // a later file's and take its place on screen.
    if (opening != juce::File())
    {
        tell (namesOf (waiting) + " will open after " + opening.getFileName());
        return;
    }

    if (const auto reason = links.reasonToWait(); reason.isNotEmpty())
    {
        tell (namesOf (waiting) + " will open when " + reason);
        if (! isTimerRunning())
            startTimer (pollMs);
        return;
    }

    stopTimer();
    opening = waiting.removeAndReturn (0);
    tell ({});

    juce::WeakReference<HandedFiles> self (this);
    links.open (opening, [self]
    {
        if (self == nullptr)
            return;
        self->opening = juce::File();
        self->openNext();
    });
}

void HandedFiles::tell (const juce::String& text)
{
    if (text == told)
        return;

    told = text;
    links.tellWaiting (text);
}
