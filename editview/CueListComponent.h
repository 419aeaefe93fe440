#pragma once

#include "document/AudioDocument.h"
#include "ui/AlertQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "Cue List" window: the current document's cues with
    their times, and Go To, Rename and Delete. It follows the document
    through its change messages. Message thread only. */
class CueListComponent : public juce::Component,
                         public juce::ListBoxModel,
                         public juce::ChangeListener
{
public:
    /** Its Rename box takes its turn in the window's box queue. */
    CueListComponent (AudioDocument& documentToShow, AlertQueue& alerts);
    ~CueListComponent() override;

    /** Called with a cue's position by Go To, a double click or Return; empty means no go-to. */
    std::function<void (juce::int64)> onGoTo;

    /** Asks for a new name for a cue (an asynchronous box, in its turn); nothing for an invalid row. */
    void renameCue (int row);

    juce::ListBox& getList() noexcept               { return list; }
    juce::TextButton& getGoToButton() noexcept      { return goToButton; }
    juce::TextButton& getRenameButton() noexcept    { return renameButton; }
    juce::TextButton& getDeleteButton() noexcept    { return deleteButton; }

    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    /** The rows. The list answers the keys that move in it or act on its
        row (the arrows, Page Up and Down, Home and End, Return, Delete)
        pressed alone or with Shift; held with Ctrl or Alt they are the
        editor's keys (Ctrl+Alt+Home goes to the previous cue), and go on up
        to the window, which passes the editor's keys on. */
    class Rows : public juce::ListBox
    {
    public:
        bool keyPressed (const juce::KeyPress& key) override;
    };

    void goTo (int row);
    void remove (int row);

    AudioDocument& document;
    AlertQueue& alerts;
    Rows list;
    juce::TextButton goToButton { "Go To" }, renameButton { "Rename" }, deleteButton { "Delete" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListComponent)
};

/** The floating "Cue List" window. Its close button asks the owner to close
    it (onCloseRequest), which deletes it from a later message. */
class CueWindow : public juce::DocumentWindow
{
public:
    CueWindow (AudioDocument& document, AlertQueue& alerts, std::function<void (juce::int64)> onGoTo);
    ~CueWindow() override;

    std::function<void()> onCloseRequest;

    void closeButtonPressed() override;

    CueListComponent& getPanel() noexcept { return *panel; }

    /** Places the window with its right edge 20 px inside the owner's right
        edge and its top 80 px below the owner's top, on the screen. */
    void placeBeside (const juce::Component& owner);

private:
    CueListComponent* panel = nullptr;   // owned as the content component

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueWindow)
};
