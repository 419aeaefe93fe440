// keys.xml: what the Keyboard Shortcuts window writes and start-up reads back.
#include "AppTestHost.h"

#include "services/AppFolders.h"
#include "ui/CommandIds.h"

using namespace app_test;

namespace
{
// Plain ints, so that ctrl | shift can be passed as the int that press takes.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// The text character is 0, which the framework treats as matching whatever character the other key
// holds. Only the key code and the modifiers then decide whether two keys are equal.
juce::KeyPress press (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }

/** Every command's keys as text, for comparing whole mapping sets. */
juce::String allKeys (AppTestHost& host)
{
    juce::StringArray lines;
    // One line per command, also for a command without keys, so a lost mapping shows up as a
    // changed line. A line looks like "570: ctrl + shift + T".
    for (const auto* row : host.actions.all())
    {
        juce::StringArray keys;
        for (auto& k : host.manager.getKeyMappings()->getKeyPressesAssignedToCommand (row->id))
            keys.add (k.getTextDescription());
        lines.add (juce::String (row->id) + ": " + keys.joinIntoString (", "));
    }
    return lines.joinIntoString ("\n");
}

class KeysFileTest : public ::testing::Test
{
protected:
    // The tests share one keys.xml, so a file left behind would be found by the next test.
    void TearDown() override { keysFile().deleteFile(); }
};
} // namespace

TEST_F (KeysFileTest, LivesBesideThemeTxtInTheSettingsFolder)
{
    EXPECT_EQ (keysFile(), settingsFolder().getChildFile ("keys.xml"));
}

TEST_F (KeysFileTest, ARemappingRoundTrips)
{
    // Declared outside the block, because the host that makes the text is destroyed before the
    // file is loaded into a fresh one.
    juce::String expected;

    {
        AppTestHost host;
        auto* keys = host.manager.getKeyMappings();
        keys->addKeyPress (CommandIds::tempAudioFolder, press ('t', ctrl | shift));
        // Index 1 is the second of the command's two default keys, Alt+K and F1. Taking a default
        // away tests that removals are stored as well as additions.
        keys->removeKeyPress (CommandIds::keyboardShortcuts, 1);                  // F1
        expected = allKeys (host);

        // Puts a file in the way first, so that saving has to replace existing content.
        keysFile().replaceWithText ("old");
        ASSERT_TRUE (saveKeyMappings (*keys, keysFile()));
    }

    const auto text = keysFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("basedOnDefaults=\"1\""));
    EXPECT_EQ (keysFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1)
        << "written through a temporary file that replaced the target";

    AppTestHost fresh;
    // The fresh host must differ before loading; otherwise the equality after it would prove
    // nothing.
    EXPECT_NE (allKeys (fresh), expected);
    EXPECT_TRUE (loadKeyMappings (*fresh.manager.getKeyMappings(), keysFile()));
    EXPECT_EQ (allKeys (fresh), expected);
    EXPECT_EQ (fresh.manager.getKeyMappings()->findCommandForKeyPress (press ('t', ctrl | shift)),
               CommandIds::tempAudioFolder);
    // 0 means that no command has this key: the stored removal was applied on top of the defaults,
    // which still include F1.
    EXPECT_EQ (fresh.manager.getKeyMappings()->findCommandForKeyPress (press (juce::KeyPress::F1Key)), 0);
}

TEST_F (KeysFileTest, OneAddedKeyKeepsEveryDefault)
{
    AppTestHost defaults;
    const auto expectedDefaults = allKeys (defaults);

    // Command ids are written in hexadecimal: 23b is 571. With basedOnDefaults="1" the file lists
    // only the differences from the defaults.
    keysFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<KEYMAPPINGS basedOnDefaults=\"1\">\r\n"
                                "  <MAPPING commandId=\"23b\" description=\"Show Log Folder\" key=\"ctrl + G\"/>\r\n"
                                "</KEYMAPPINGS>\r\n");

    AppTestHost host;
    ASSERT_TRUE (loadKeyMappings (*host.manager.getKeyMappings(), keysFile()));
    EXPECT_EQ (host.manager.getKeyMappings()->findCommandForKeyPress (press ('g', ctrl)),
               CommandIds::showLogFolder);

    // With the one added key taken away, the set must equal the defaults again, which shows that
    // loading changed nothing else.
    host.manager.getKeyMappings()->removeKeyPress (press ('g', ctrl));
    EXPECT_EQ (allKeys (host), expectedDefaults);
}

TEST_F (KeysFileTest, ADamagedFileLeavesTheDefaultKeys)
{
    AppTestHost defaults;
    const auto expectedDefaults = allKeys (defaults);

    // Every text here must be refused as a whole: cut off, empty, no XML, a wrong root, no
    // mappings, an id that is not a number, an id without a command (ffff is 65535), an empty key,
    // and an unknown element beside a removal.
    const char* damaged[] = {
        "<?xml version=\"1.0\"?>\r\n<KEYMAPPINGS basedOnDefaults=\"1\">\r\n  <MAPPING commandId=\"23a\" desc",
        "",
        "not xml at all",
        "<KEYMAPPINGS basedOnDefaults=\"0\"/>",
        "<SOMETHING/>",
        "<KEYMAPPINGS><MAPPING commandId=\"zz\" key=\"ctrl + G\"/></KEYMAPPINGS>",
        "<KEYMAPPINGS><MAPPING commandId=\"ffff\" key=\"ctrl + G\"/></KEYMAPPINGS>",
        "<KEYMAPPINGS><MAPPING commandId=\"23a\" key=\"\"/></KEYMAPPINGS>",
        "<KEYMAPPINGS><UNMAPPING commandId=\"1f8\" key=\"ctrl + C\"/><OTHER/></KEYMAPPINGS>",
    };

    for (const auto* text : damaged)
    {
        SCOPED_TRACE (text);
        keysFile().replaceWithText (text);

        // A new host for each text, so that keys changed by one damaged file could not hide or
        // cause a failure in the next.
        AppTestHost host;
        EXPECT_FALSE (loadKeyMappings (*host.manager.getKeyMappings(), keysFile()));
        EXPECT_EQ (allKeys (host), expectedDefaults);
    }

    keysFile().deleteFile();
    AppTestHost host;
    EXPECT_FALSE (loadKeyMappings (*host.manager.getKeyMappings(), keysFile())) << "missing";
    EXPECT_EQ (allKeys (host), expectedDefaults);
}
