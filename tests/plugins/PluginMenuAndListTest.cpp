// The plug-in host's list: the menu of usable effects, "plugins.xml" and
// instances refused by the format manager.
#include "plugins/PluginHost.h"
#include "services/AppFolders.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
juce::PluginDescription describe (const juce::String& name, const juce::String& maker, const juce::String& category,
                                  bool instrument = false)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.category = category;
    d.isInstrument = instrument;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/plugins/" + maker + "/" + name + ".vst3";
    // The id comes from the path, so descriptions that differ in maker or name get different paths
    // and the known list does not take them for one plug-in. The limit of 1 << 30 keeps the hash
    // within a positive int.
    d.uniqueId = d.deprecatedUid = (int) (juce::DefaultHashFunctions::generateHash (d.fileOrIdentifier, 1 << 30));
    return d;
}

/** The menu as text: "Maker/Name  (VST3)=id" per item, submenus flattened. */
juce::StringArray flatten (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A failed EXPECT does not stop the function, so the check below must still skip the item
        // before its submenu is dereferenced.
        EXPECT_NE (item.subMenu, nullptr) << "a loose item " << item.text;

        if (item.subMenu == nullptr)
            continue;

        for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            lines.add (item.text + "/" + sub.getItem().text + "=" + juce::String (sub.getItem().itemID));
    }

    return lines;
}

// The host reads this file when it is built, so a test that needs a known starting list deletes or
// rewrites it first.
juce::File listFile() { return settingsFolder().getChildFile ("plugins.xml"); }
} // namespace

TEST (PluginMenu, ListsUsableEffectsByMakerWithIdsFromTheBase)
{
    struct Case
    {
        const char* name;
        std::vector<juce::PluginDescription> known;
        std::vector<const char*> expected;   // flattened menu, in order
    };

    // In the second case ten plug-ins go in and three come out. Drum has an effect category and is
    // dropped for its instrument flag alone, while Synth has no flag and is dropped for its
    // category. A category of OUTPUT is left out, but "Output stage" stays. In the third, alpha
    // comes before Bravo whatever the case of the letters, and ids run on from one submenu to the
    // next instead of starting again.
    const Case cases[] = {
        { "empty list", {}, {} },
        { "effect kinds are listed, instruments and sources are not",
          { describe ("Comp", "Acme", "Fx|Dynamics"), describe ("Verb", "Acme", "Reverb"),
            describe ("Synth", "Acme", "Instrument|SYNTH"), describe ("Gen", "Acme", "Tone Generator"),
            describe ("Pan", "Acme", "Spatial|Panner"), describe ("Mix", "Acme", "Mixer"),
            describe ("Conv", "Acme", "Sample Rate Converter"), describe ("Drum", "Acme", "Fx", true),
            describe ("Out", "Acme", "OUTPUT"), describe ("Stage", "Acme", "Output stage") },
          { "Acme/Comp  (VST3)=1000", "Acme/Stage  (VST3)=1001", "Acme/Verb  (VST3)=1002" } },
        { "makers sorted, names sorted within; an empty maker is (unknown) and first",
          { describe ("Zeta", "Bravo", "Fx"), describe ("alpha", "Bravo", "Fx"), describe ("Solo", "", "Fx"),
            describe ("Eq", "alpha", "EQ") },
          { "(unknown)/Solo  (VST3)=1000", "alpha/Eq  (VST3)=1001", "Bravo/alpha  (VST3)=1002",
            "Bravo/Zeta  (VST3)=1003" } },
        { "makers equal but for case sort into one run, a submenu at each change of spelling",
          { describe ("B", "ACME", "Fx"), describe ("A", "acme", "Fx"), describe ("C", "acme", "Fx") },
          { "acme/A  (VST3)=1000", "ACME/B  (VST3)=1001", "acme/C  (VST3)=1002" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        listFile().deleteFile();
        PluginHost host;

        for (const auto& d : c.known)
            host.getKnownPlugins().addType (d);

        // Starts with an entry that must be gone afterwards: were the menu's plug-ins added behind
        // it, the list would be one too long and each id would point one entry too low.
        juce::Array<juce::PluginDescription> list { describe ("stale", "x", "Fx") };
        const auto menu = host.buildPluginsMenu (1000, list);
        const auto lines = flatten (menu);

        // These two stop the test on a mismatch, because the loop below uses one index for the
        // lines, the expected texts and the list.
        ASSERT_EQ (lines.size(), (int) c.expected.size()) << lines.joinIntoString (", ");
        ASSERT_EQ (list.size(), (int) c.expected.size());

        // The second check looks for the slash before the name and the two spaces and bracket
        // after it, so a name that is only part of another does not pass.
        for (int i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ (lines[i], c.expected[(size_t) i]);
            // Entry i of the list is the item with id base + i.
            EXPECT_TRUE (lines[i].contains ("/" + list[i].name + "  (")) << i;
        }
    }
}

TEST (PluginList, IsKeptInPluginsXmlAndADamagedFileStartsEmpty)
{
    listFile().deleteFile();

    {
        // This host is gone at the end of the block, and the next one is given nothing, so
        // whatever it knows must have come from the file.
        PluginHost host;
        host.getKnownPlugins().addType (describe ("Comp", "Acme", "Fx"));
        host.getKnownPlugins().addToBlacklist ("/plugins/broken.vst3");
        // Saving happens on a message, so the message loop has to run before the file can appear.
        ASSERT_TRUE (wavelot::test::pumpUntil ([] { return listFile().existsAsFile(); }));
        // The saver writes on the change message; let the last one arrive.
        wavelot::test::pumpFor (100);
    }

    {
        PluginHost again;
        const auto types = again.getKnownPlugins().getTypes();
        ASSERT_EQ (types.size(), 1);
        EXPECT_EQ (types[0].name, "Comp");
        EXPECT_EQ (types[0].manufacturerName, "Acme");
        EXPECT_EQ (again.getKnownPlugins().getBlacklistedFiles(), juce::StringArray ("/plugins/broken.vst3"));
    }

    for (const char* damaged : { "", "not xml at all", "<KNOWNPLUGINS><PLUGIN name=" })
    {
        SCOPED_TRACE (damaged);
        // Must succeed before the host is built; otherwise the host would read the previous
        // content and the case would prove nothing.
        ASSERT_TRUE (listFile().replaceWithText (damaged));
        PluginHost host;
        EXPECT_EQ (host.getKnownPlugins().getNumTypes(), 0);
    }
}

TEST (PluginInstances, ADescriptionOfAnotherFormatGivesTheFrameworksReason)
{
    PluginHost host;
    auto d = describe ("Thing", "Acme", "Fx");
    // The only field changed from a usable description, so the refusal can only come from the
    // format name.
    d.pluginFormatName = "AudioUnit";

    juce::String error;
    EXPECT_EQ (host.createInstance (d, 44100.0, 512, error), nullptr);
    // The wording is JUCE's own, passed on unchanged; a JUCE version that words it differently
    // fails here.
    EXPECT_EQ (error, "No compatible plug-in format exists for this plug-in");
}
