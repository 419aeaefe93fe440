#include "ui/TypedPathBox.h"

#include "ui/KeyFocus.h"

namespace
{
const juce::Identifier attachedKey ("typedPathBoxAttached");

void findBrowsers (juce::Component& c, juce::Array<juce::FileBrowserComponent*>& found)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        found.add (browser);

    for (auto* child : c.getChildren())
        findBrowsers (*child, found);
}
} // namespace

juce::TextEditor* TypedPathBox::findNameBox (juce::FileBrowserComponent& browser)
{
    // The name box is the browser's one direct text editor child (the path
    // box above the list is a combo box).
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;
    return nullptr;
}

void TypedPathBox::attachTo (juce::FileBrowserComponent& browser, const juce::Array<juce::KeyPress>& typedAhead)
{
    if (browser.getProperties().contains (attachedKey))
        return;

    if (auto* box = findNameBox (browser))
    {
        browser.getProperties().set (attachedKey, true);
        new TypedPathBox (browser, *box, typedAhead);
    }
}

void TypedPathBox::attachToOpenDialogs (const juce::Array<juce::KeyPress>& typedAhead)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Array<juce::FileBrowserComponent*> browsers;
        findBrowsers (*desktop.getComponent (i), browsers);
        for (auto* browser : browsers)
            attachTo (*browser, typedAhead);
    }
}

TypedPathBox::TypedPathBox (juce::FileBrowserComponent& b, juce::TextEditor& nameBox,
                            const juce::Array<juce::KeyPress>& typedAhead)
    : browser (b), box (&nameBox)
{
    box->setReadOnly (false);
    box->addMouseListener (this, false);
    browser.addListener (this);
    browser.addComponentListener (this);

    frameworkReturn = box->onReturnKey;
    box->onReturnKey = [this] { returnPressed(); };
    box->onEscapeKey = [this] { escapePressed(); };

    // Every key for the dialog reaches its window's listeners, the keys of
    // the windows it blocks too.
    dialog = browser.getTopLevelComponent();
    dialog->addKeyListener (this);

    // A path can be typed or pasted the moment the dialog shows; the offered
    // name goes as soon as one is typed. The box keeps what is typed when
    // the focus comes back to it (the framework would select it all again,
    // and the next key would replace it).
    box->setSelectAllWhenFocused (false);
    box->selectAll();

    // The list would pick the offered file once it has read the folder and
    // put its name back in the box, over what was typed by then.
    for (auto* child : browser.getChildren())
        if (auto* list = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
            list->setSelectedFile ({});

    for (const auto& key : typedAhead)
        box->keyPressed (key);
    keyfocus::grabWhenShown (nameBox);
}

// Only ever deleted from componentBeingDeleted: the browser's own members
// (its listener list, the box) are gone by then and go without our help.
TypedPathBox::~TypedPathBox()
{
    if (auto* d = dialog.getComponent())
        d->removeKeyListener (this);
}

bool TypedPathBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A key that reaches the dialog while no part of it has the focus (the
    // window is still coming up, the framework gave the focus to the window
    // itself when the window system's note of the focus came, or the key
    // went to a window the dialog blocks) is typing for the box, which
    // takes it as it would have. A part the user moved to keeps its keys.
    if (box == nullptr || box->hasKeyboardFocus (false))
        return false;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool partOfDialogFocused = focused != nullptr && dialog != nullptr && focused != dialog.getComponent()
                                     && dialog->isParentOf (focused);
    return ! partOfDialogFocused && box->keyPressed (key);
}

void TypedPathBox::escapePressed()
{
    // The dialog's button that Escape stands for: its Cancel.
    std::function<juce::Button* (juce::Component&)> findCancel = [&] (juce::Component& c) -> juce::Button*
    {
        if (auto* button = dynamic_cast<juce::Button*> (&c);
            button != nullptr && button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)))
            return button;
        for (auto* child : c.getChildren())
            if (auto* found = findCancel (*child))
                return found;
        return nullptr;
    };

    if (auto* d = dialog.getComponent())
        if (auto* cancel = findCancel (*d))
            cancel->triggerClick();
}

void TypedPathBox::selectionChanged()
{
    // Several files picked: the browser answers from its list only while
    // the box is read-only; one file or none: the box's text is the answer.
    if (box != nullptr)
        box->setReadOnly (browser.getNumSelectedFiles() > 1);
}

void TypedPathBox::returnPressed()
{
    const auto text = box != nullptr ? box->getText() : juce::String();
    const bool pathToFile = text.containsChar (juce::File::getSeparatorChar())
                            && ! browser.getRoot().getChildFile (text).isDirectory();

    // The framework's own answer: a name alone is taken, a path moves to its
    // folder and leaves the name in the box.
    juce::Component::SafePointer<juce::FileBrowserComponent> alive (&browser);
    if (frameworkReturn)
        frameworkReturn();

    // A path to a file is taken at once, as a name alone is.
    if (pathToFile && alive != nullptr && box != nullptr && box->getText().isNotEmpty())
        browser.fileDoubleClicked (browser.getSelectedFile (0));
}

void TypedPathBox::mouseDown (const juce::MouseEvent&)
{
    if (box != nullptr && box->isReadOnly())
    {
        box->setReadOnly (false);
        box->selectAll();
        box->grabKeyboardFocus();
    }
}

void TypedPathBox::componentBeingDeleted (juce::Component&)
{
    delete this;
}
