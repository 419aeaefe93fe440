#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "About Wavelot" dialog: the icon, wordmark and
    version, a line about the product, the maker's logo, a card for the
    maker's other product Sidebeam, the notice and credits, the log folder,
    and four buttons. Painted entirely in the palette's colours, so it
    follows the theme. 560 x 620. Message thread only. */
class AboutComponent : public juce::Component
{
public:
    AboutComponent();
    ~AboutComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

    /** Opens a web address; the desktop's opener unless replaced (tests do). */
    std::function<void (const juce::String& address)> openWebSite;

    /** Shows the log folder; revealLogFolder unless replaced. */
    std::function<void()> showLogFolder;

    juce::TextButton logFolderButton { "Show Log Folder" };
    juce::TextButton webSiteButton;
    juce::TextButton closeButton { "Close" };
    juce::TextButton siblingButton { "See Sidebeam" };

    /** Where the last paint put the maker's logo and the Sidebeam card. */
    juce::Rectangle<int> makerLogoArea, siblingCardArea;

private:
    /** The card as painted, less its padding. */
    juce::Rectangle<int> cardInnerArea() const;
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};

/** Shows "About Wavelot" as an asynchronous modal dialog centred on the
    given component (the screen when null); the dialog owns and deletes the box. */
void showAboutBox (juce::Component* centreAround);
