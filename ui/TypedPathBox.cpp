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

void TypedPathBox::attachTo (juce::FileBrowserComponent& browser)
{
    if (browser.getProperties().contains (attachedKey) || browser.isSaveMode())
        return;

    if (auto* box = findNameBox (browser))
    {
        browser.getProperties().set (attachedKey, true);
        new TypedPathBox (browser, *box);
    }
}

void TypedPathBox::attachToOpenDialogs()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Array<juce::FileBrowserComponent*> browsers;
        findBrowsers (*desktop.getComponent (i), browsers);
        for (auto* browser : browsers)
            attachTo (*browser);
    }
}

TypedPathBox::TypedPathBox (juce::FileBrowserComponent& b, juce::TextEditor& nameBox)
    : browser (b), box (&nameBox)
{
    box->setReadOnly (false);
    box->addMouseListener (this, false);
    browser.addListener (this);
    browser.addComponentListener (this);

    // A path can be typed or pasted the moment the dialog shows.
    keyfocus::grabWhenShown (nameBox);
}

// Only ever deleted from componentBeingDeleted: the browser's own members
// (its listener list, the box) are gone by then and go without our help.
TypedPathBox::~TypedPathBox() = default;

void TypedPathBox::selectionChanged()
{
    // Several files picked: the browser answers from its list only while
    // the box is read-only; one file or none: the box's text is the answer.
    if (box != nullptr)
        box->setReadOnly (browser.getNumSelectedFiles() > 1);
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
