#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Makes the file name box of the framework's open and save dialogs take a
    typed or pasted path.

    The box has the keyboard focus when the dialog opens, so a name can be
    typed at once, and Return on a typed path to a file (a folder and a name)
    takes that file at once: the framework would only move to the folder and
    wait for a second Return. Return on a path to a folder still moves there.

    The framework makes the open dialog's box read-only whenever several
    files may be chosen; this keeps it writable except while the list has
    more than one file selected (the box then shows their names), and a
    click into the box makes it writable again.

    Owns itself: it goes when the file browser goes. */
class TypedPathBox : private juce::FileBrowserListener,
                     private juce::MouseListener,
                     private juce::ComponentListener
{
public:
    /** Attaches to a file browser; does nothing when it has no name box. */
    static void attachTo (juce::FileBrowserComponent& browser);

    /** Attaches to the browser of every file dialog on the desktop that has
        none yet (a FileChooser launched without a native dialog makes its
        window at once). */
    static void attachToOpenDialogs();

    /** The browser's file name box, or nullptr. */
    static juce::TextEditor* findNameBox (juce::FileBrowserComponent& browser);

private:
    TypedPathBox (juce::FileBrowserComponent& browser, juce::TextEditor& box);
    ~TypedPathBox() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void componentBeingDeleted (juce::Component&) override;
    void returnPressed();

    juce::FileBrowserComponent& browser;
    juce::Component::SafePointer<juce::TextEditor> box;
    std::function<void()> frameworkReturn;
};
