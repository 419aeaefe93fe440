#pragma once

#include "document/ExportFormat.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The questions the save roads put to the user. Every call shows its box,
    dialog or chooser and returns at once; the answer comes later, on the
    message thread, through the callback. A box that is closed without a
    choice answers like Cancel. JuceSaveUi puts them on the screen; tests
    answer them themselves. */
class SaveUi
{
public:
    virtual ~SaveUi() = default;

    /** The answers of the "Save changes?" prompt. */
    enum class Answer
    {
        cancel, // Cancel, or the box dismissed
        save,
        dontSave
    };

    /** "Save changes?" with the buttons "Save", "Don't Save" and "Cancel". */
    virtual void askSaveChanges (const juce::String& message, std::function<void (Answer)> answer) = 0;

    /** What the export options dialog shows. */
    struct OptionsRequest
    {
        juce::String title, message;
        ExportFormat startFormat;
        double sourceRate = 44100.0;
        int sourceChannels = 2;
        juce::int64 length = 0;
        juce::String chooseButtonText = "Choose File..."; // names what is chosen next
    };

    /** Shows the options panel in a dialog. The callback gets true and the
        chosen format for its confirming button ("Choose File..."), false for
        anything else. Returns false, without calling back, when no dialog
        could be shown. */
    virtual bool chooseExportOptions (const OptionsRequest& request,
                                      std::function<void (bool chosen, const ExportFormat& format)> done) = 0;

    /** A save chooser that warns before an existing file is chosen. The
        callback gets the chosen file, or a default File when cancelled. */
    virtual void chooseSaveFile (const juce::String& title, const juce::File& initialFile,
                                 const juce::String& pattern, std::function<void (const juce::File&)> done) = 0;

    /** Tells, before anything is written, that the name typed is not the
        file that will be written (changedTypeNote), with OK and Cancel:
        true for OK, which writes the file the note names; false for Cancel
        or a dismissed box, which writes nothing. */
    virtual void confirmChangedName (const juce::String& title, const juce::String& note,
                                     std::function<void (bool goOn)> done) = 0;

    /** Asks whether an existing file may be replaced; true to replace it. */
    virtual void confirmReplace (const juce::File& file, std::function<void (bool replace)> done) = 0;

    /** Asks whether a file that is open in the editor as another document
        may be replaced; true to replace it (that document then keeps its
        audio untitled). */
    virtual void confirmReplaceOpenFile (const juce::File& file, std::function<void (bool replace)> done) = 0;

    /** A warning alert that needs no answer. */
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    //==========================================================================
    // The multitrack session's questions

    /** "Save session?" with the buttons "Save", "Don't Save" and "Cancel". */
    virtual void askSaveSession (const juce::String& message, std::function<void (Answer)> answer) = 0;

    /** The answers of the warning before a session that opened with parts
        left out is saved over its own file. */
    enum class MissingPartsAnswer
    {
        cancel, // Cancel, or the box dismissed
        saveAs,
        saveOver
    };

    /** "Save Session" with the buttons "Save As...", "Save Over It" and "Cancel". */
    virtual void askSaveOverMissingParts (const juce::String& message,
                                          std::function<void (MissingPartsAnswer)> answer) = 0;

    /** An open chooser for one existing file. The callback gets the chosen
        file, or a default File when cancelled. */
    virtual void chooseOpenFile (const juce::String& title, const juce::File& startFolder,
                                 const juce::String& pattern, std::function<void (const juce::File&)> done) = 0;
};
