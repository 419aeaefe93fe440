#pragma once

#include "app/SaveRules.h"
#include "document/ExportFormat.h"

#include <juce_core/juce_core.h>

#include <functional>

class AudioDocument;
class OpenFiles;

/** The open files as a feature controller sees them: the live document,
    the list, and the ways a file is made, switched to, opened, chosen or
    given a format and a place to be saved.
    The main component answers each. Message thread only.
*/
class FilesHost
{
public:
    virtual ~FilesHost() = default;

    /** The live document of the Edit View (the same object while files are switched). */
    virtual AudioDocument& getDocument() noexcept = 0;

    virtual const OpenFiles& getOpenFiles() const noexcept = 0;

    /** A new untitled file, which becomes the live one. */
    virtual void newFile() = 0;

    virtual void switchToFile (int index) = 0;

    /** Opens one file, or switches to it when it is open; the continuation
        runs once the open has finished, whatever its outcome. */
    virtual void openFile (const juce::File& file, std::function<void()> continuation) = 0;

    /** Asks for audio files; onChosen gets the paths (none when cancelled). */
    virtual void chooseAudioFiles (const juce::String& title, std::function<void (juce::StringArray)> onChosen) = 0;

    virtual void refreshFileList() = 0;

    /** The save roads' choice of a format and a target file (see SaveFlow::chooseExportTarget). */
    virtual void chooseExportTarget (const juce::String& title, const juce::String& message, const juce::File& defaultFile,
                                     ExportTarget target, double sourceRate, int sourceChannels, juce::int64 length,
                                     std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                                     std::function<void()> onCancel) = 0;
};
