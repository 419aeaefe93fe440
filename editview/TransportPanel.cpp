/*
 * Lays out and paints the transport strip and passes button clicks on to the owner's callbacks.
 * The constructor builds the buttons from a table whose order is also the glyph number and the
 * index used by the layout and the toggles. resized() computes the clock, readout and status
 * rectangles, which paint() draws into and the setters use to limit their repaints. The status
 * text is a shared pointer swapped atomically, so it can be set off the message thread, while the
 * other setters touch components directly and belong on the message thread.
 */
#include "editview/TransportPanel.h"

#include "ui/Palette.h"
#include "ui/TimeRuler.h"

// Carries a status repaint over to the message thread. Its destructor cancels a pending update, so
// the callback cannot run with a panel that is gone.
struct TransportPanel::StatusRepaint : public juce::AsyncUpdater
{
    explicit StatusRepaint (TransportPanel& p) : panel (p) {}
    ~StatusRepaint() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { panel.repaint (panel.statusArea); }
    TransportPanel& panel;
};

namespace
{
struct ButtonEntry
{
    const char* tooltip;
    // A pointer to the member, not a copy of the function, so the table can be constant and shared
    // while each panel keeps its own callbacks.
    std::function<void()> TransportPanel::*callback;
};

// The position in this table matters: resized() places 0 to 9 as the transport block and 10 to 13
// as the zoom block, and the constructor and setRecording() pick buttons by index. Moving a row
// means changing those too.
const ButtonEntry buttonTable[TransportPanel::numButtons] = {
    { "Stop",                          &TransportPanel::onStop },
    { "Play",                          &TransportPanel::onPlay },
    { "Pause",                         &TransportPanel::onPause },
    { "Play to end",                   &TransportPanel::onPlayToEnd },
    { "Play looped",                   &TransportPanel::onPlayLooped },
    { "Go to beginning",               &TransportPanel::onGoToStart },
    { "Rewind",                        &TransportPanel::onRewind },
    { "Fast forward",                  &TransportPanel::onFastForward },
    { "Go to end",                     &TransportPanel::onGoToEnd },
    { "Record",                        &TransportPanel::onRecord },
    { "Zoom in (=)",                   &TransportPanel::onZoomIn },
    { "Zoom out (-)",                  &TransportPanel::onZoomOut },
    { "Zoom out full: the whole file", &TransportPanel::onZoomOutFull },
    { "Zoom to the selection",         &TransportPanel::onZoomToSelection },
};

constexpr int recordGlyph = 9;
} // namespace

TransportPanel::TransportPanel()
    : status (std::make_shared<const juce::String>()),
      statusRepaint (std::make_unique<StatusRepaint> (*this))
{
    setWantsKeyboardFocus (false);

    for (int i = 0; i < numButtons; ++i)
    {
        auto button = std::make_unique<GlyphButton> (i, buttonTable[i].tooltip);
        const auto callback = buttonTable[i].callback;
        button->onClick = [this, callback]
        {
            // Looked up at click time, so callbacks may be set after construction.
            if (auto& fn = this->*callback)
                fn();
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // Plain aliases into buttons, which keeps the ownership; they stay valid because the vector's
    // elements are never replaced.
    stopButton = buttons[0].get();
    playButton = buttons[1].get();
    pauseButton = buttons[2].get();
    playToEndButton = buttons[3].get();
    playLoopedButton = buttons[4].get();

    addAndMakeVisible (meter);
}

TransportPanel::~TransportPanel()
{
    // Cancels a posted status repaint before the rest of the panel is torn down.
    statusRepaint.reset();
}

void TransportPanel::setStatus (const juce::String& text)
{
    auto replacement = std::make_shared<const juce::String> (text);
    // A paint that has already loaded the old pointer keeps that string alive until it finishes,
    // so the swap needs no lock.
    std::atomic_exchange (&status, std::move (replacement));

    // Components may be repainted directly on the message thread alone; from elsewhere the request
    // is posted, and several posts before it runs merge into one.
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint (statusArea);
    else
        statusRepaint->triggerAsyncUpdate();
}

juce::String TransportPanel::getStatus() const
{
    return *std::atomic_load (&status);
}

void TransportPanel::setPosition (juce::int64 samplePosition)
{
    if (samplePosition == position)
        return;

    position = samplePosition;
    repaint (clockArea);
}

void TransportPanel::setTransportState (bool playing, bool paused, bool looping)
{
    playButton->setToggleState (playing && ! looping, juce::dontSendNotification);
    playLoopedButton->setToggleState (playing && looping, juce::dontSendNotification);
    pauseButton->setToggleState (paused, juce::dontSendNotification);
}

void TransportPanel::setRecording (bool recording)
{
    buttons[recordGlyph]->setToggleState (recording, juce::dontSendNotification);
}

void TransportPanel::setLevels (float left, float right)
{
    meter.setLevels (left, right);
}

bool TransportPanel::isWideWidth (int width) noexcept
{
    // g is the left edge of the 240 pixel transport block when centred, e the right margin. The
    // left side needs 250 pixels and the right 310: at 867, g is 313 and e is 859, which leaves
    // exactly 310; at 866 it leaves 309 and the layout turns narrow.
    const int g = width / 2 - 120;
    const int e = std::max (width - 8, 0);
    return g - 4 >= 250 && e - g - 236 >= 310;
}

void TransportPanel::resized()
{
    const int w = getWidth(), h = getHeight();

    // Height is handed out from the bottom up: the status line takes up to 18, the meter up to 48,
    // and the controls get the rest. A height of 160 gives 18, 48 and a top of 94, so c is 86.
    const int statusH = std::min (h, 18);
    statusArea = { 0, h - statusH, w, statusH };

    const int above = h - statusH;
    const int meterH = std::min (above, 48);
    const int top = above - meterH;
    meter.setBounds (4, top + 2, std::max (w - 8, 0), std::max (meterH - 4, 0));

    const int c = std::max (top - 8, 0);
    const int e = std::max (w - 8, 0);

    const int g = w / 2 - 120;
    const bool wide = isWideWidth (w);
    const int cell = wide ? 48 : 38;
    const int row = wide ? 38 : 36;
    const int blockWidth = wide ? 240 : 190;
    const int blockX = wide ? g : 4;

    // Two rows of five, centred vertically in c. In the wide layout with c at 86, button 7 falls
    // in column 2 of row 1, at x = g + 96 and y = 47, sized 44 by 34.
    for (int i = 0; i < 10; ++i)
        buttons[(size_t) i]->setBounds (blockX + (i % 5) * cell, (i / 5) * row + (c - 2 * row) / 2 + 4, cell - 4, row - 4);

    const int zx = wide ? std::min (g - 10, 4) : blockWidth + 14;
    int room = wide ? std::max (g - 14, 0) : std::max (e - blockWidth - 10, 0);
    const int zy = (c - 52) / 2;
    buttons[10]->setBounds (zx, zy + 4, 27, 23);
    buttons[11]->setBounds (zx + 30, zy + 4, 27, 23);
    buttons[12]->setBounds (zx, zy + 30, 27, 23);
    buttons[13]->setBounds (zx + 30, zy + 30, 27, 23);

    // Room is spent from left to right: up to 60 pixels for the zoom buttons, which span 57, then
    // a gap of up to 10. Taking the minimum each time keeps room from going negative in a small
    // panel.
    const int a = std::min (room, 60);
    room -= a;
    const int b = std::min (room, 10);
    room -= b;
    const int clockX = zx + a + b;
    // The narrow clock gives way to the readout first, shrinking from 230 towards 150 to leave it
    // 310 pixels. At a width of 800, room is 522 here, so the clock gets 212 and the readout 300
    // after the gap.
    const int clockW = wide ? std::min (room, 230)
                            : std::min ({ std::max (room - 310, 150), 230, room });
    clockArea = { clockX, 6, clockW, std::max (c - 2, 0) };

    if (wide)
        readoutArea = { g + 250, 6, std::max (e - g - 246, 0), std::max (c - 2, 0) };
    else
        readoutArea = { clockX + clockW + 10, 6, std::max (room - clockW - 10, 0), std::max (c - 2, 0) };
}

void TransportPanel::paint (juce::Graphics& g)
{
    // Fetched once, so the clock, the readout and the details in one paint agree with each other.
    const PanelInfo info = getInfo ? getInfo() : PanelInfo();
    const juce::Colour panel (Palette::window), border (Palette::border), dim (Palette::textDim);

    g.fillAll (panel);
    g.setColour (border);
    g.fillRect (0, 0, getWidth(), 1);

    g.setColour (juce::Colour (0xff0b100c));
    g.fillRoundedRectangle (clockArea.toFloat(), 6.0f);
    g.setColour (juce::Colour (0xff3dff6a));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 30.0f, juce::Font::bold));
    g.drawText (formatTime (position, info.sampleRate),
                juce::Rectangle<int> (clockArea.getX() + 8, clockArea.getY(),
                                      std::max (clockArea.getWidth() - 16, 0), clockArea.getHeight()),
                juce::Justification::centredRight, false);

    drawReadout (g, info);

    g.setColour (panel);
    g.fillRect (statusArea);
    g.setColour (border);
    g.fillRect (statusArea.getX(), statusArea.getY(), statusArea.getWidth(), 1);

    // The local pointer holds the text for the whole draw, even if setStatus() replaces it
    // meanwhile.
    const auto text = std::atomic_load (&status);
    const juce::Rectangle<int> line (statusArea.getX() + 8, statusArea.getY(),
                                     std::max (statusArea.getWidth() - 16, 0), statusArea.getHeight());
    g.setFont (juce::Font (12.0f));
    g.setColour (dim);
    g.drawText (*text, line, juce::Justification::centredLeft, true);
    g.drawText (info.details, line, juce::Justification::centredRight, true);
}

void TransportPanel::drawReadout (juce::Graphics& g, const PanelInfo& info) const
{
    const auto area = readoutArea;
    if (area.getWidth() < 120)
        return;

    const int x = area.getX(), y = area.getY();
    // The first 36 pixels hold the row labels and the rest is split evenly: a width of 366 gives
    // columns of 110.
    const int colW = (area.getWidth() - 36) / 3;
    const int rowH = std::min (area.getHeight() / 3, 22);
    const juce::Colour dim (Palette::textDim), field (Palette::field), border (Palette::border), text (Palette::text);

    g.setFont (juce::Font (12.0f));
    g.setColour (dim);
    const char* headers[] = { "Begin", "End", "Length" };
    for (int k = 0; k < 3; ++k)
        g.drawText (headers[k], juce::Rectangle<int> (x + 36 + k * colW, y, colW, rowH), juce::Justification::centred, true);

    const char* labels[] = { "Sel", "View" };
    const juce::int64 starts[] = { info.selectionStart, info.viewStart };
    const juce::int64 ends[] = { info.selectionEnd, info.viewEnd };

    for (int r = 0; r < 2; ++r)
    {
        const int rowY = y + (r + 1) * rowH;
        g.setColour (dim);
        g.drawText (labels[r], juce::Rectangle<int> (x, rowY, 36, rowH), juce::Justification::centredLeft, true);

        // The view row has values whenever there is audio, but an empty selection leaves its boxes
        // blank.
        const bool showValues = info.hasAudio && (r == 1 || ends[r] > starts[r]);
        const juce::int64 values[] = { starts[r], ends[r], ends[r] - starts[r] };

        for (int k = 0; k < 3; ++k)
        {
            const int fx = x + 38 + k * colW, fy = rowY + 1;
            // The half pixel offset centres the one pixel outline on whole pixels, which keeps
            // straight edges sharp.
            const juce::Rectangle<float> box ((float) fx + 0.5f, (float) fy + 0.5f,
                                              (float) std::max (colW - 5, 0), (float) std::max (rowH - 3, 0));
            g.setColour (field);
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (border);
            g.drawRoundedRectangle (box, 4.0f, 1.0f);

            if (showValues)
            {
                g.setColour (text);
                g.drawText (formatTime (values[k], info.sampleRate),
                            juce::Rectangle<int> (fx + 4, fy, std::max (colW - 12, 0), std::max (rowH - 2, 0)),
                            juce::Justification::centredRight, true);
            }
        }
    }
}
