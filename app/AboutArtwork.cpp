/*
 * Draws the About box's pictures from gradients, simple shapes and outlined lettering.
 * aboutArtwork looks in the framework's image cache first and, on a miss, has drawArtwork pick a
 * drawing function by resource name. Each of these paints a transparent ARGB image of fixed size
 * and returns it; lettering is turned into paths, so it can be measured and scaled to an exact
 * area. The coordinates are pixels of those fixed sizes, so a changed image size needs its shapes
 * moved with it.
 */
#include "app/AboutArtwork.h"

namespace
{
// The Wavelot pair serves both the icon's gradient and the "lot" of the wordmark, so a change here
// shows in both.
const juce::Colour wavelotDeep (0xff0b5d6b), wavelotBright (0xff22b8a6);
const juce::Colour sidebeamDeep (0xffc2410c), sidebeamBright (0xfffbbf24);
const juce::Colour inkDark (0xff17202b), inkLight (0xfff3f5f8);

/** The outline of a line of text, in the program's sans-serif face. */
juce::Path textOutline (const juce::String& text, bool bold, float extraKerning = 0.0f)
{
    // The size of 100 is only a working unit, since callers scale the outline to its final area.
    // Extra kerning is a proportion of the font height: 0.12 adds 12 units per letter.
    juce::Font font ("DejaVu Sans", 100.0f, bold ? juce::Font::bold : juce::Font::plain);
    font.setExtraKerningFactor (extraKerning);

    juce::GlyphArrangement glyphs;
    // The baseline lies at y = 0, so separately made outlines line up without a vertical shift.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// Scales the outline by its real bounds, not by font metrics, so the ink itself meets the area.
// The path is taken by value, leaving the caller's outline unchanged; the colour must be set
// beforehand.
void fillFitted (juce::Graphics& g, juce::Path path, juce::Rectangle<float> area, juce::RectanglePlacement placement)
{
    path.applyTransform (placement.getTransformToFit (path.getBounds(), area));
    g.fillPath (path);
}

/** A rounded tile with a diagonal gradient, as both product icons use. */
void drawTile (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour deep, juce::Colour bright)
{
    // The gradient runs from bright at the top left to deep at the bottom right. The corner radius
    // follows the width: 240 gives 52.8.
    g.setGradientFill (juce::ColourGradient (bright, area.getX(), area.getY(), deep, area.getRight(), area.getBottom(), false));
    g.fillRoundedRectangle (area, area.getWidth() * 0.22f);
}

/** Wavelot's mark: a W traced by the tops of a row of waveform bars. */
void drawWaveMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // Bar heights as fractions of the area's height, mirrored about the middle. The two 0.22 bars
    // are the W's feet and the 0.74 bar its centre peak; at a height of 140 they come to 30.8 and
    // 103.6.
    static const float heights[] = { 0.86f, 0.52f, 0.22f, 0.5f, 0.74f, 0.5f, 0.22f, 0.52f, 0.86f };
    constexpr int bars = (int) (sizeof (heights) / sizeof (heights[0]));

    // Each bar fills 58 % of its slot and is centred in it. For a width of 164, nine bars give a
    // pitch of about 18.2 and a bar of about 10.6.
    const float pitch = area.getWidth() / (float) bars;
    const float barWidth = pitch * 0.58f;
    g.setColour (colour);

    for (int i = 0; i < bars; ++i)
    {
        const float h = area.getHeight() * heights[i];
        const float x = area.getX() + pitch * (float) i + (pitch - barWidth) * 0.5f;
        // Bars are centred vertically, so they grow up and down alike, and a radius of half the
        // width gives them round ends.
        g.fillRoundedRectangle (x, area.getCentreY() - h * 0.5f, barWidth, h, barWidth * 0.5f);
    }
}

juce::Image drawWavelotIcon()
{
    juce::Image image (juce::Image::ARGB, 256, 256, true);
    juce::Graphics g (image);
    drawTile (g, { 8.0f, 8.0f, 240.0f, 240.0f }, wavelotDeep, wavelotBright);
    drawWaveMark (g, { 46.0f, 58.0f, 164.0f, 140.0f }, juce::Colours::white);
    return image;
}

juce::Image drawSidebeamIcon()
{
    juce::Image image (juce::Image::ARGB, 256, 256, true);
    juce::Graphics g (image);
    drawTile (g, { 8.0f, 8.0f, 240.0f, 240.0f }, sidebeamDeep, sidebeamBright);

    // A bar at the side and a beam of light leaving it.
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (56.0f, 52.0f, 30.0f, 152.0f, 15.0f);

    // The beam widens from 72 pixels beside the bar to 136 at its far edge, symmetric about y =
    // 128, which is also the bar's middle.
    juce::Path beam;
    beam.startNewSubPath (96.0f, 92.0f);
    beam.lineTo (204.0f, 60.0f);
    beam.lineTo (204.0f, 196.0f);
    beam.lineTo (96.0f, 164.0f);
    beam.closeSubPath();
    // Both gradient points share one y, so the light fades only from left to right.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.95f), 96.0f, 128.0f,
                                             juce::Colours::white.withAlpha (0.15f), 204.0f, 128.0f, false));
    g.fillPath (beam);
    return image;
}

juce::Image drawWordmark (bool lightColours)
{
    juce::Image image (juce::Image::ARGB, 914, 270, true);
    juce::Graphics g (image);

    const auto ink = lightColours ? inkLight : inkDark;
    const auto accent = lightColours ? wavelotBright : wavelotDeep;

    // "Wave" in ink, "lot" in the brand colour, sharing one baseline.
    auto wave = textOutline ("Wave", true);
    auto lot = textOutline ("lot", true);
    // The gap of 4 is in the 100-unit lettering, so it is scaled along with the letters.
    lot.applyTransform (juce::AffineTransform::translation (wave.getBounds().getRight() + 4.0f, 0.0f));

    // One transform is worked out from both parts together and then applied to each. Fitting them
    // separately would give them different scales and lose the shared baseline.
    juce::Path whole (wave);
    whole.addPath (lot);
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yBottom)
                               .getTransformToFit (whole.getBounds(), { 10.0f, 30.0f, 894.0f, 210.0f });
    wave.applyTransform (transform);
    lot.applyTransform (transform);

    g.setColour (ink);
    g.fillPath (wave);
    g.setColour (accent);
    g.fillPath (lot);
    return image;
}

juce::Image drawMakerLogo (bool lightColours)
{
    juce::Image image (juce::Image::ARGB, 1492, 299, true);
    juce::Graphics g (image);

    const auto ink = lightColours ? inkLight : inkDark;
    const auto accent = lightColours ? juce::Colour (0xff8fb4ff) : juce::Colour (0xff2f5bd3);

    // The mark: a ring with a moon on its orbit.
    const juce::Rectangle<float> ring (24.0f, 24.0f, 251.0f, 251.0f);
    g.setColour (ink);
    // The stroke is centred on the ellipse: 251 less 22 on each side is 207 across, and the
    // 36-wide line brings the outside to 243, still within the square.
    g.drawEllipse (ring.reduced (22.0f), 36.0f);
    g.setColour (accent);
    // The moon's centre falls at (227, 72), about 110 from the ring's centre at (149.5, 149.5),
    // close to the ring line's radius of 103.5.
    g.fillEllipse (juce::Rectangle<float> (64.0f, 64.0f).withCentre ({ ring.getRight() - 48.0f, ring.getY() + 48.0f }));

    g.setColour (ink);
    fillFitted (g, textOutline ("ORVANEL", true, 0.12f), { 330.0f, 70.0f, 1130.0f, 160.0f },
                juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid));
    return image;
}

juce::Image drawArtwork (const juce::String& name)
{
    if (name == "wavelot-icon-256.png")        return drawWavelotIcon();
    if (name == "sidebeam-icon-256.png")       return drawSidebeamIcon();
    if (name == "wavelot-wordmark-dark.png")   return drawWordmark (false);
    if (name == "wavelot-wordmark-light.png")  return drawWordmark (true);
    if (name == "orvanel_full.png")            return drawMakerLogo (false);
    if (name == "orvanel_full_light.png")      return drawMakerLogo (true);
    return {};
}
} // namespace

juce::Image aboutArtwork (const juce::String& resourceName)
{
    // The image cache is shared by the whole program, so the prefix keeps these keys apart from
    // those made of a bare name.
    const auto hash = (juce::int64) ("wavelot-artwork:" + resourceName).hashCode64();

    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isNull())
    {
        image = drawArtwork (resourceName);
        // Only a real picture is cached; an unknown name goes through drawArtwork again on each
        // request. Image copies share their pixels, so callers must not draw into the result.
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, hash);
    }
    return image;
}
