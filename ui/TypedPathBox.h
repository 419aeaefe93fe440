#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Makes the file name box of the framework's open and save dialogs take a
    typed or pasted path.

    The box has the keyboard focus when the dialog opens, so a name can be
    typed at once, and Return on a typed path to a file (a folder and a name)
    takes that file at once: the framework would only move to the folder and
    wait for a second Return. Return on a path to a folder still moves there.

    Escape in the box cancels the dialog as its Cancel button does (the box
    would keep the key to itself). Keys that reach the dialog while none of
    its parts has the focus (the dialog's window is still coming up, or the
    window system still sends the keys to a window the dialog blocks) go
    into the box, and the list does not put the offered name back over
    them once it has read the folder, so a name typed at once is kept whole.

    The framework makes the open dialog's box read-only whenever several
    files may be chosen; this keeps it writable except while the list has
    more than one file selected (the box then shows their names), and a
    click into the box makes it writable again.

    Owns itself: it goes when the file browser goes. */
class TypedPathBox : private juce::FileBrowserListener,
                     private juce::MouseListener,
                     private juce::ComponentListener,
                     private juce::KeyListener
{
public:
    /** Attaches to a file browser; does nothing when it has no name box. */
    static void attachTo (juce::FileBrowserComponent& browser, const juce::Array<juce::KeyPress>& typedAhead = {});

    /** Attaches to the browser of every file dialog on the desktop that has
        none yet (a FileChooser launched without a native dialog makes its
        window at once). Keys typed before the dialog was asked for
        (typedAhead) go into a newly attached box first. */
    static void attachToOpenDialogs (const juce::Array<juce::KeyPress>& typedAhead = {});

    /** The browser's file name box, or nullptr. */
    static juce::TextEditor* findNameBox (juce::FileBrowserComponent& browser);

private:
    TypedPathBox (juce::FileBrowserComponent& browser, juce::TextEditor& box, const juce::Array<juce::KeyPress>& typedAhead);
    ~TypedPathBox() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void componentBeingDeleted (juce::Component&) override;
    void returnPressed();
    void escapePressed();
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    juce::FileBrowserComponent& browser;
    juce::Component::SafePointer<juce::TextEditor> box;
    juce::Component::SafePointer<juce::Component> dialog;
    std::function<void()> frameworkReturn;
};
