#include "app/GuideShots.h"

#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "app/SaveOptions.h"
#include "autoedit/ModelDownloadPanel.h"
#include "document/ExportFormat.h"
#include "effects/GraphicEqEditor.h"
#include "fx/GraphicEq.h"
#include "ui/Palette.h"

#include <cstdio>

namespace
{
// Two image pixels per component unit, in every picture.
constexpr float shotScale = 2.0f;
constexpr int titleHeight = 30;

void printLine (const juce::String& text)
{
    std::fprintf (stdout, "%s\n", text.toRawUTF8());
}

GraphicEqEditor::Gains guideEqGains()
{
    GraphicEqEditor::Gains gains {};
    for (const auto& preset : fx::eqPresets())
        if (juce::String (preset.name) == "Phone call clean-up")
            return preset.gains;
    return gains;
}

ExportFormat guideSaveFormat (const AudioDocument& document)
{
    // The first MP3 preset; without one, the preset a save of the file would offer.
    const auto& presets = exportPresets();
    for (const auto& preset : presets)
        if (preset.kind == ExportKind::mp3)
            return preset;

    return presets[(size_t) exportPresetIndexFor (document.getFile().getFullPathName(), document.getSourceBits())];
}
} // namespace

void drawShotTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
{
    // The colour a title bar over the window has: each of red, green and blue
    // divided by 1.15, truncated.
    const auto window = Palette::window;
    const auto darker = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.86956525f); };
    g.setColour (juce::Colour (darker (window.getRed()), darker (window.getGreen()), darker (window.getBlue()),
                               window.getAlpha()));
    g.fillRect (area);
    g.setColour (Palette::text);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title, area, juce::Justification::centred, true);
}

bool writePng (const juce::File& folder, const juce::Image& image, const juce::String& fileName)
{
    const auto file = folder.getChildFile (fileName);
    const auto path = file.getFullPathName();
    file.deleteFile();

    bool written = false;
    {
        juce::FileOutputStream stream (file, 16384);
        if (stream.openedOk())
        {
            juce::PNGImageFormat png;
            written = image.isValid() && png.writeImageToStream (image, stream);
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }
    }

    if (! written)
    {
        // No half-written picture is left behind under the right name.
        file.deleteFile();
        printLine ("couldn't write " + path);
        return false;
    }

    printLine ("wrote " + path + " (" + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()) + ")");
    return true;
}

bool renderGuideShot (juce::Component& component, const juce::String& title, const juce::File& folder,
                      const juce::String& fileName)
{
    const int w = component.getWidth(), h = component.getHeight();
    const auto shot = component.createComponentSnapshot (component.getLocalBounds(), true, shotScale);

    juce::Image image (juce::Image::ARGB, shot.getWidth(), shot.getHeight() + (int) (shotScale * (float) titleHeight), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (shotScale));
        drawShotTitle (g, { 0, 0, w, titleHeight }, title);
        // The dialogs show their panels over the window colour; a panel that
        // leaves its background to the dialog would come out transparent.
        g.setColour (Palette::window);
        g.fillRect (0, titleHeight, w, h);
        g.drawImage (shot, juce::Rectangle<int> (0, titleHeight, w, h).toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    return writePng (folder, image, fileName);
}

int makeGuideShots (const SelfTestTarget& mc, const juce::File& audioFile, const juce::File& folder)
{
    folder.createDirectory();

    // A headless main component has the file loaded when openFile returns.
    mc.getFiles().openFile (audioFile, nullptr);
    auto& document = mc.getDocument();
    if (! document.isLoaded())
    {
        printLine ("can't open " + audioFile.getFullPathName());
        return 1;
    }

    mc.getWindow().setSize (1400, 880);
    const double rate = document.getSampleRate();
    const auto start = (juce::int64) (rate * 10.1);
    document.setSelection (start, (juce::int64) (rate * 17.7));
    document.setCursor (start);
    document.sendChangeMessage();

    // The level meter starts at full scale and falls over its first second;
    // the picture shows it as it rests with nothing playing.
    auto& meter = mc.getTransportPanel().getMeter();
    for (int tick = 0; tick < 1000 && ! meter.isAtRest(); ++tick)
        meter.setLevels (0.0f, 0.0f);

    bool allWritten = writePng (folder, mc.getWindow().createComponentSnapshot (mc.getWindow().getLocalBounds(), true, shotScale), "edit-view.png");

    {
        GraphicEqEditor editor (guideEqGains(), "Applies to the selection.");
        allWritten = renderGuideShot (editor, "Graphic Equalizer", folder, "graphic-eq.png") && allWritten;
    }
    {
        SaveOptions panel (guideSaveFormat (document), rate, document.getNumChannels(), document.getLength(),
                           "Save the call as:");
        allWritten = renderGuideShot (panel, "Save As", folder, "save-as.png") && allWritten;
    }
    {
        // Every model, whatever helpers this machine has: the dialog as a
        // user with both optional helpers installed meets it.
        ModelDownloadPanel panel (autoedit::speechModels());
        allWritten = renderGuideShot (panel, "Auto Edit", folder, "model-download.png") && allWritten;
    }

    document.setSelection (0, 0);
    return allWritten ? 0 : 1;
}
