#include "plugins/PluginHost.h"

#include "plugins/PluginRenderStream.h"
#include "plugins/PluginScanner.h"
#include "services/AppFolders.h"
#include "ui/Palette.h"

namespace
{
constexpr int renderBlockSize = PluginRenderStream::blockSize;

juce::File listFile()       { return settingsFolder().getChildFile ("plugins.xml"); }

/** Why the engine and the preview can't take the plug-in's channels (more
    than they give it, where the framework's bus mapping would read past
    them), or empty. */
juce::String channelLimitProblem (const juce::AudioProcessor& plugin)
{
    if (plugin.getTotalNumInputChannels() > PluginHost::maxChannels
        || plugin.getTotalNumOutputChannels() > PluginHost::maxChannels)
        return plugin.getName() + " needs more than " + juce::String (PluginHost::maxChannels) + " channels";

    return {};
}

juce::String noOutputsProblem (const juce::AudioProcessor& plugin)
{
    return plugin.getTotalNumOutputChannels() <= 0 ? plugin.getName() + " has no audio outputs" : juce::String();
}
} // namespace

//==============================================================================
/** Writes the list to "plugins.xml" on every change. */
class PluginHost::ListSaver : public juce::ChangeListener
{
public:
    explicit ListSaver (PluginHost& h) : host (h)     { host.knownPlugins.addChangeListener (this); }
    ~ListSaver() override                             { host.knownPlugins.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        // A failed write leaves the list right in memory; the next change tries again.
        if (auto xml = host.knownPlugins.createXml())
            xml->writeTo (listFile());
    }

private:
    PluginHost& host;
};

/** The Plugin Manager window; its close button deletes it. */
class PluginHost::ManagerWindow : public juce::DocumentWindow
{
public:
    ManagerWindow() : juce::DocumentWindow ("Plugin Manager", Palette::window, juce::DocumentWindow::closeButton, true) {}
    void closeButtonPressed() override { delete this; }
};

//==============================================================================
PluginHost::PluginHost()
{
    formatManager.addFormat (new juce::VST3PluginFormat());

    // The file is named here; the default options keep it as XML, saved 3 s after a change.
    scannerSettings = std::make_unique<juce::PropertiesFile> (settingsFolder().getChildFile ("scanner.settings"),
                                                             juce::PropertiesFile::Options());

    // A missing or damaged list starts empty, silently.
    if (auto xml = juce::parseXML (listFile()))
        knownPlugins.recreateFromXml (*xml);

    knownPlugins.setCustomScanner (std::make_unique<PluginScanner> (PluginScanner::defaultProgram(),
                                                                    PluginScanner::defaultSilenceLimitMs));
    listSaver = std::make_unique<ListSaver> (*this);
}

PluginHost::~PluginHost()
{
    delete managerWindow.getComponent();
    listSaver.reset();
    scannerSettings.reset();
}

void PluginHost::setScanProgram (const juce::File& program, int silenceLimitMs)
{
    knownPlugins.setCustomScanner (std::make_unique<PluginScanner> (program, silenceLimitMs));
}

//==============================================================================
void PluginHost::showManager (juce::Component* centreOver)
{
    if (auto* open = managerWindow.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* window = new ManagerWindow();

    auto list = std::make_unique<juce::PluginListComponent> (formatManager, knownPlugins,
                                                             settingsFolder().getChildFile ("scan-crashed.txt"),
                                                             scannerSettings.get());
    list->setOptionsButtonText ("Scan / Options...");
    // Scanning runs on a worker thread, so the window stays live while a helper works.
    list->setNumberOfThreadsForScanning (1);
    list->setSize (640, 420);

    window->setUsingNativeTitleBar (true);
    window->setContentOwned (list.release(), true);
    window->setResizable (true, false);
    window->centreAroundComponent (centreOver, window->getWidth(), window->getHeight());
    window->setVisible (true);
    managerWindow = window;
}

juce::DocumentWindow* PluginHost::getManagerWindow() const
{
    return managerWindow.getComponent();
}

//==============================================================================
bool isUsableEffect (const juce::PluginDescription& description)
{
    if (description.isInstrument)
        return false;

    const auto category = description.category.toLowerCase();

    for (auto* kind : { "mixer", "generator", "synth", "converter", "panner", "instrument" })
        if (category.contains (kind))
            return false;

    return category != "output";
}

juce::PopupMenu PluginHost::buildPluginsMenu (int baseId, juce::Array<juce::PluginDescription>& list) const
{
    list.clear();

    for (const auto& description : knownPlugins.getTypes()) // a copy taken under the list's lock
        if (isUsableEffect (description))
            list.add (description);

    std::stable_sort (list.begin(), list.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
    {
        const int byMaker = a.manufacturerName.compareIgnoreCase (b.manufacturerName);
        return byMaker != 0 ? byMaker < 0 : a.name.compareIgnoreCase (b.name) < 0;
    });

    juce::PopupMenu menu, pending;
    juce::String maker;

    auto flush = [&]
    {
        if (pending.containsAnyActiveItems())
            menu.addSubMenu (maker.isEmpty() ? juce::String ("(unknown)") : maker, pending, true);

        pending.clear();
    };

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& description = list.getReference (i);

        if (description.manufacturerName != maker)
        {
            flush();
            maker = description.manufacturerName;
        }

        pending.addItem (baseId + i, description.name + "  (" + description.pluginFormatName + ")", true, false);
    }

    flush();
    return menu;
}

//==============================================================================
void preparePluginBuses (juce::AudioProcessor& processor)
{
    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        if (processor.getBusCount (true) == 1 && processor.getBusCount (false) == 1
            && processor.checkBusesLayoutSupported (layout) && processor.setBusesLayout (layout))
            return;
    }

    processor.enableAllBuses();
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::createInstance (const juce::PluginDescription& description,
                                                                       double sampleRate, int blockSize,
                                                                       juce::String& error)
{
    error.clear();
    auto instance = formatManager.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "The plug-in could not be made";

        return {};
    }

    preparePluginBuses (*instance);

    error = channelLimitProblem (*instance);

    if (error.isNotEmpty())
        return {};

    return instance;
}

juce::String PluginHost::reportLoadFailure (const juce::PluginDescription& description, const juce::String& error)
{
    juce::Logger::writeToLog ("Plugin failed to load: " + description.name + " (" + description.fileOrIdentifier
                              + "): " + error);
    return description.name + " could not be loaded: " + error;
}

//==============================================================================
bool PluginHost::prepareRender (juce::AudioProcessor& plugin, double sampleRate, juce::String& error)
{
    auto problem = noOutputsProblem (plugin);

    if (problem.isEmpty())
        problem = channelLimitProblem (plugin);

    if (problem.isNotEmpty())
    {
        error = problem;
        return false;
    }

    plugin.setNonRealtime (true);
    plugin.setRateAndBufferSizeDetails (sampleRate, renderBlockSize);
    plugin.prepareToPlay (sampleRate, renderBlockSize);

    // A VST3 plug-in sets its latency while it is being activated, after the
    // host has asked for it, and tells the host of the change only through a
    // notification that arrives later on the message loop: the render, which
    // starts at once, would read the old value and leave the audio that much
    // late. Prepared once more, the plug-in is asked afresh and reports the
    // latency it now works with.
    if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&plugin))
        if (instance->getPluginDescription().pluginFormatName == "VST3")
        {
            plugin.releaseResources();
            plugin.prepareToPlay (sampleRate, renderBlockSize);
        }
    plugin.reset();
    return true;
}

void PluginHost::finishRender (juce::AudioProcessor& plugin)
{
    plugin.releaseResources();
    plugin.setNonRealtime (false);
}

bool PluginHost::renderBlocks (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, juce::String& error,
                               const std::function<bool (float)>& progress,
                               const std::function<bool()>& resetBetweenPasses)
{
    const int inputs = plugin.getTotalNumInputChannels();
    const int outputs = plugin.getTotalNumOutputChannels();

    if (outputs <= 0)
    {
        error = noOutputsProblem (plugin);
        return false;
    }

    const int channels = audio.getNumChannels();
    const int length = audio.getNumSamples();
    const int latency = juce::jmax (0, plugin.getLatencySamples());

    // A plug-in with one channel each way would give a stereo file only its
    // left side: it runs over each channel in turn instead.
    const bool perChannel = inputs <= 1 && outputs == 1 && channels > 1;
    const int passes = perChannel ? channels : 1;
    const juce::int64 passLength = (juce::int64) length + latency;

    // The stream works in place on a copy: the audio stays as it was until
    // the end, so a cancel leaves it unchanged.
    juce::AudioBuffer<float> result (audio);

    for (int pass = 0; pass < passes; ++pass)
    {
        auto told = [&] (juce::int64 fed)
        {
            return ! progress || progress ((float) ((double) (pass * passLength + fed) / (double) (passes * passLength)));
        };

        bool ok = pass == 0 || ! resetBetweenPasses || resetBetweenPasses();
        if (ok)
        {
            PluginRenderStream stream (plugin, perChannel ? 1 : channels, length);
            ok = stream.process (result.getArrayOfWritePointers() + (perChannel ? pass : 0), length, length, told);
        }

        if (! ok)
        {
            error = "Cancelled";
            return false;
        }
    }

    audio = std::move (result);
    return true;
}

bool PluginHost::renderThrough (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, double sampleRate,
                                juce::String& error, const std::function<bool (float)>& progress)
{
    if (! prepareRender (plugin, sampleRate, error))
        return false;

    const bool ok = renderBlocks (plugin, audio, error, progress, [&plugin] { plugin.reset(); return true; });
    finishRender (plugin);
    return ok;
}
