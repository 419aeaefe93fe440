#pragma once

#include "editor/EditorServices.h"
#include "editview/EditViewHost.h"

#include <functional>

class AudioDocument;
class CommandWindows;
class FileList;
class FilesController;
class WaveformView;

/** The Edit View's commands, effects and plug-in effect as they reach the
    editor: each of their questions answered from the services (views,
    player, status line, jobs, edits, shell), the live document, the files,
    the file list, the waveform view and the command windows. It also holds
    the starts of playback, pause and the skips that the commands, the
    transport panel and the waveform's clicks all use.
    Message thread only.
*/
class EditViewLink : public EditViewHost
{
public:
    /** What the link answers from; nothing is used while it is made, so an
        owner may hand over parts it makes after this one. */
    struct Parts
    {
        EditorServices& services;
        AudioDocument& document;
        CommandWindows& windows;            // the command windows and the clipboards
        FilesController& files;
        FileList& fileList;
        WaveformView& waveformView;

        /** Reports how a start of playback went: wakes the clock, and says on
            the status line when nothing can be heard. */
        std::function<void (PlaybackController::Start)> reportStart;
    };

    explicit EditViewLink (Parts parts);

    // DocumentHost
    AudioDocument& getDocument() override                          { return parts.document; }
    Clipboards& getClipboards() override;
    void newFile() override;
    void closeCurrentFile() override;
    void refreshFileList() override;

    // ViewHost
    EditPositions getTargetPositions() override                    { return parts.services.views.target().getPositions(); }
    void setTargetPositions (const EditPositions& positions) override;
    void notifyViewChanged() override                              { parts.services.views.target().sendChangeMessage(); }
    bool isSpectralView() const override;
    void setSpectralView (bool on) override;

    // TransportHost: the starts of playback, with no output device open,
    // leave the transport stopped and say so on the status line.
    bool isPlaying() const override                                { return parts.services.playback.isPlaying(); }
    bool isPaused() const override                                 { return parts.services.playback.isPaused(); }
    juce::int64 getPlayPosition() const override                   { return parts.services.playback.getPlayPosition(); }
    void play() override;
    void playLooped() override;
    void playToEnd() override;
    void playRange (juce::int64 start, juce::int64 end, bool loop) override;
    void togglePause() override;

    /** Moves the play head while playing; otherwise the cursor, scrolling
        when it left the view. Nothing in an Edit View without audio. */
    void skipSeconds (double seconds) override;
    void setReturnPosition (juce::int64 position) override         { parts.services.playback.setReturnPosition (position); }

    // The command windows, and the services' edits, shell, status line, jobs
    // and views.
    EditViewWindowsHost& getWindows() override;
    EditApplier& getEdits() override                               { return parts.services.edits; }
    EditorShell& getShell() override                               { return parts.services.shell; }
    StatusLine& getStatusLine() override                           { return parts.services.status; }
    TaskRunner& getTasks() override                                { return parts.services.tasks; }
    ViewTargets& getViews() override                               { return parts.services.views; }

private:
    Parts parts;

    JUCE_DECLARE_NON_COPYABLE (EditViewLink)
};
