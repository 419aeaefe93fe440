#pragma once

#include <juce_graphics/juce_graphics.h>

/** The About box's pictures, by resource name, at their fixed sizes:
    "wavelot-icon-256.png" and "sidebeam-icon-256.png" (256 x 256),
    "wavelot-wordmark-dark.png" and "wavelot-wordmark-light.png" (914 x 270),
    "orvanel_full.png" and "orvanel_full_light.png" (1492 x 299). The "light"
    variants are drawn in light colours for the dark theme, the others in
    dark colours.

    The pictures are the product's own artwork, drawn here from shapes and
    lettering on first use and kept in the framework's image cache. An
    unknown name gives an invalid image. Message thread only. */
juce::Image aboutArtwork (const juce::String& resourceName);
