/*
 * Lays out, paints and runs the About dialog. paint cuts bands off the top of one content
 * rectangle in turn, so the order of the takeTop calls is the layout, and it records where the
 * maker's logo and the sibling card landed. The mouse handlers test against those two areas, while
 * resized places the real buttons from the size alone through cardInnerArea. Links and the log
 * folder go through replaceable callbacks, and showAboutBox wraps the component in a dialog.
 */
#include "app/AboutComponent.h"

#include "app/AboutArtwork.h"
#include "ui/FittedDialog.h"
#include "ui/Palette.h"
#include "services/ProductInfo.h"
#include "platform/DesktopOpen.h"
#include "services/AppFolders.h"

namespace
{
// At this size the content is 504 x 572 from (28, 24). The painted bands use 527 of that height
// and end at y = 551, above the button row at 570; a taller band must fit into that gap.
constexpr int boxWidth = 560, boxHeight = 620;

/** Takes a band off the top of an area, never more than is left. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (std::min (height, area.getHeight()));
}

// A missing picture or an area squeezed to nothing leaves a blank. The caller has already taken
// the area, so what follows keeps its place.
void drawPicture (juce::Graphics& g, const juce::String& resourceName, juce::Rectangle<int> area,
                  juce::RectanglePlacement placement)
{
    const auto image = aboutArtwork (resourceName);
    if (image.isValid() && ! area.isEmpty())
        g.drawImage (image, area.toFloat(), placement);
}
} // namespace

AboutComponent::AboutComponent()
{
    // The buttons read these callbacks when clicked, so one replaced after construction takes
    // effect, and an emptied one makes the click do nothing.
    openWebSite = [] (const juce::String& address) { platform::openInDesktop (address); };
    showLogFolder = [] { revealLogFolder(); };

    webSiteButton.setButtonText ("Visit " + webSiteHostName (makerWebSite()));

    logFolderButton.onClick = [this] { if (showLogFolder) showLogFolder(); };
    webSiteButton.onClick = [this] { if (openWebSite) openWebSite (makerWebSite()); };
    siblingButton.onClick = [this] { if (openWebSite) openWebSite (siblingWebSite()); };
    closeButton.onClick = [this] { close(); };

    addAndMakeVisible (siblingButton);
    addAndMakeVisible (logFolderButton);
    addAndMakeVisible (webSiteButton);
    addAndMakeVisible (closeButton);

    // Setting the size calls resized, which gives the buttons their places.
    setSize (boxWidth, boxHeight);
}

AboutComponent::~AboutComponent() = default;

void AboutComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (Palette::window);

    juce::Rectangle<int> content (28, 24, std::max (w - 56, 0), std::max (h - 48, 0));

    // Header: icon, wordmark, version and the line about the product.
    auto header = takeTop (content, 110);
    drawPicture (g, "wavelot-icon-256.png", header.removeFromLeft (std::min (110, header.getWidth())),
                 juce::RectanglePlacement::centred);
    header.removeFromLeft (std::min (16, header.getWidth()));

    // The light lettering goes with the dark theme. Of the header's 110 pixels the wordmark takes
    // 70, leaving 40 for the two 20-pixel lines below.
    drawPicture (g, Palette::dark ? "wavelot-wordmark-light.png" : "wavelot-wordmark-dark.png", takeTop (header, 70),
                 juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yBottom));

    auto column = header.withTrimmedLeft (std::min (6, header.getWidth()));
    g.setColour (Palette::textDim);
    g.setFont (juce::Font (14.0f));
    g.drawText ("Version " + versionText(), takeTop (column, 20), juce::Justification::centredLeft, true);
    g.drawText (productDescription(), takeTop (column, 20), juce::Justification::centredLeft, true);

    // The maker.
    takeTop (content, 22);
    g.setColour (Palette::border);
    g.fillRect (takeTop (content, 1));

    takeTop (content, 18);
    g.setColour (Palette::textDim);
    g.setFont (juce::Font (12.0f));
    g.drawText ("BY", takeTop (content, 16), juce::Justification::centred, false);

    takeTop (content, 6);
    // The whole band is the link, not just the drawn logo: 464 x 78, while the logo scaled to that
    // height is about 389 wide.
    makerLogoArea = takeTop (content, 78).reduced (20, 0);
    drawPicture (g, Palette::dark ? "orvanel_full_light.png" : "orvanel_full.png", makerLogoArea,
                 juce::RectanglePlacement::centred);

    // The card of the other product.
    takeTop (content, 16);
    siblingCardArea = takeTop (content, 92);
    if (! siblingCardArea.isEmpty())
        drawFramedRect (g, siblingCardArea, Palette::panel, 8.0f);

    auto inner = cardInnerArea();
    drawPicture (g, "sidebeam-icon-256.png", inner.removeFromLeft (std::min (68, inner.getWidth())),
                 juce::RectanglePlacement::centred);
    // The text column gives up 14 pixels after the icon and 140 on the right. The button is 130
    // wide, so 10 pixels stay clear between them; at the normal size the text has 476 - 68 - 14 -
    // 140 = 254.
    inner.removeFromLeft (std::min (14, inner.getWidth()));
    inner.removeFromRight (std::min (140, inner.getWidth()));

    g.setColour (Palette::textDim);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("ALSO FROM ORVANEL", takeTop (inner, 14), juce::Justification::centredLeft, true);
    g.setColour (Palette::text);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("Sidebeam", takeTop (inner, 22), juce::Justification::centredLeft, true);
    g.setColour (Palette::textDim);
    g.setFont (juce::Font (12.0f));
    // A minimum scale of 1 keeps the letters from being squeezed sideways; the text wraps instead,
    // here onto at most three lines.
    g.drawFittedText (siblingDescription(), inner, juce::Justification::topLeft, 3, 1.0f);

    // Notice, credits and the log folder.
    takeTop (content, 18);
    g.setColour (Palette::text);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (makerNotice(), takeTop (content, 36), juce::Justification::centred, 2, 1.0f);

    g.setColour (Palette::textDim);
    g.setFont (juce::Font (11.5f));
    g.drawFittedText (creditsText(), takeTop (content, 74), juce::Justification::centred, 5, 1.0f);

    takeTop (content, 8);
    g.drawFittedText ("Log folder: " + logFolder().getFullPathName(), takeTop (content, 32),
                      juce::Justification::centred, 2, 1.0f);
}

juce::Rectangle<int> AboutComponent::cardInnerArea() const
{
    // The card's place follows from the size alone, so the button can be
    // placed before the first paint.
    juce::Rectangle<int> content (28, 24, std::max (getWidth() - 56, 0), std::max (getHeight() - 48, 0));
    // These are the bands paint takes before the card, in the same order, and must be changed
    // together with it. They add up to 267, so the card starts at y = 291 and its inner area is
    // 476 x 68 at (42, 303).
    for (int band : { 110, 22, 1, 18, 16, 6, 78, 16 })
        takeTop (content, band);
    return takeTop (content, 92).reduced (14, 12);
}

void AboutComponent::resized()
{
    // The row is cut from the right: Close, a gap of 8, then the website button. The log folder
    // button takes the left end of what remains, and the std::min calls keep widths from going
    // negative in a small window.
    auto row = juce::Rectangle<int> (28, 20, std::max (getWidth() - 56, 0), std::max (getHeight() - 40, 0));
    row = row.removeFromBottom (std::min (30, row.getHeight()));

    closeButton.setBounds (row.removeFromRight (std::min (90, row.getWidth())));
    row.removeFromRight (std::min (8, row.getWidth()));
    webSiteButton.setBounds (row.removeFromRight (std::min (170, row.getWidth())));
    logFolderButton.setBounds (row.withWidth (std::min (150, row.getWidth())));

    const auto inner = cardInnerArea();
    // The column is the rightmost 130 pixels of the card, and the button is centred in its height:
    // at the normal size it lands at (388, 323).
    const auto buttonColumn = inner.withLeft (std::max (inner.getX(), inner.getRight() - 130));
    siblingButton.setBounds (juce::Rectangle<int> (130, 28).withCentre (buttonColumn.getCentre()));
}

void AboutComponent::mouseUp (const juce::MouseEvent& event)
{
    // Both areas are empty until the first paint and an empty rectangle contains no point, so a
    // click before then opens nothing. The buttons are child components and get their own clicks,
    // so pressing the card's button does not open the site twice.
    const auto point = event.getPosition();
    if (makerLogoArea.contains (point))
    {
        if (openWebSite)
            openWebSite (makerWebSite());
    }
    else if (siblingCardArea.contains (point))
    {
        if (openWebSite)
            openWebSite (siblingWebSite());
    }
}

void AboutComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const bool overLink = makerLogoArea.contains (point) || siblingCardArea.contains (point);
    setMouseCursor (overLink ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void AboutComponent::close()
{
    // Outside a DialogWindow, as when the component is used by itself, there is no parent to find
    // and closing does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void showAboutBox (juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions launch;
    launch.dialogTitle = "About Wavelot";
    launch.dialogBackgroundColour = Palette::window;
    launch.content.setOwned (new AboutComponent());
    launch.componentToCentreAround = centreAround;
    launch.escapeKeyTriggersCloseButton = true;
    launch.useNativeTitleBar = true;
    launch.resizable = false;
    launchFittedDialog (launch);
}
