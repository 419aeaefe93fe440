#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SelfTestTarget;

/** The console run of "--guideshots": the user guide's four pictures of the
    editor, made from a headless main component in the light theme and written
    as PNG files into one folder. */

/** Opens the audio file, selects 10.1 s to 17.7 s of it and writes
    "edit-view.png" (the main component at 1400 x 880), "graphic-eq.png",
    "save-as.png" and "model-download.png" into the folder, which is made
    when missing. Returns 1 when the audio file does not open (no picture is
    written then) or a picture could not be written, else 0. */
int makeGuideShots (const SelfTestTarget& mainComponent, const juce::File& audioFile, const juce::File& folder);

/** A picture of one component at twice its size under a 30-unit title strip
    carrying the title, written with writePng. False when it was not written. */
bool renderGuideShot (juce::Component& component, const juce::String& title, const juce::File& folder,
                      const juce::String& fileName);

/** Fills the area with the title strip's colour (the window colour a little
    darker) and draws the title centred in it, bold, in the text colour. */
void drawShotTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title);

/** Writes the image as the folder's child fileName, replacing any file of that
    name, and prints "wrote <path> (<width> x <height>)"; when the file could
    not be opened, encoded or flushed it prints "couldn't write <path>"
    instead and returns false. */
bool writePng (const juce::File& folder, const juce::Image& image, const juce::String& fileName);
