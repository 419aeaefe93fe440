/*
 * Builds the title and text of a properties box from a session, counting clips over all its
 * tracks.
 */
#include "multitrack/SessionProperties.h"

#include "ui/TimeRuler.h"

// The path is checked to be absolute before a juce::File is made from it, as juce::File expects
// full paths. An empty, relative or vanished path shows as "(not saved)".
void sessionPropertiesText (const Session& session, juce::String& title, juce::String& text)
{
    title = "Session Properties";

    // A name kept from a file that has since gone is no saved session.
    const bool saved = session.getFile().isNotEmpty() && juce::File::isAbsolutePath (session.getFile())
                    && juce::File (session.getFile()).existsAsFile();

    int clips = 0;
    for (const auto& track : session.getTracks())
        clips += (int) track.clips.size();

    text = "Session: " + (saved ? juce::File (session.getFile()).getFullPathName() : juce::String ("(not saved)"))
         + "\nSample rate: " + sampleRateText (session.getSampleRate()) + " Hz\n"
         + "Tracks: " + juce::String ((int) session.getTracks().size()) + "   Clips: " + juce::String (clips) + "\n"
         + "Length: " + formatTime (session.length(), session.getSampleRate());
}
