#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The theme's colours, one set for the whole process, that every paint
    routine takes its colours from. Written only by setPalette, on the message
    thread. Before the first setPalette every colour is fully transparent. */
struct Palette
{
    static juce::Colour window;          // main window, dialogs, menu bar
    static juce::Colour field;           // inset fields: editors, slider backgrounds, readouts, meters
    static juce::Colour panel;           // raised surfaces: menus, tooltips, alerts, lists, cards
    static juce::Colour hover;           // translucent overlay under the mouse
    static juce::Colour text;
    static juce::Colour textDim;         // secondary text, small headings, arrows
    static juce::Colour control;         // face of buttons and combo boxes
    static juce::Colour controlHover;
    static juce::Colour controlPressed;
    static juce::Colour border;          // outlines and separators
    static juce::Colour borderStrong;    // scroll bar thumbs, ruler lines, the line under buttons
    static juce::Colour accent;          // focus, selection, toggled buttons, ticks, slider thumbs
    static juce::Colour onAccent;        // text on an accent-filled button
    static bool dark;                    // which variant is loaded
};

/** Loads the dark or the light variant into Palette. */
void setPalette (bool dark);

/** Fills the area inset by half a pixel as a rounded rectangle in the fill
    colour and outlines it 1 px wide in Palette::border. */
void drawFramedRect (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour fill, float cornerRadius);
