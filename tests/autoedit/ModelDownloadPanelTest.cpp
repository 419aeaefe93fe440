/*
 * Runs ModelDownloadPanel against a local HTTP server and a scratch models folder, and checks its
 * labels, its buttons and the files it leaves on disk. The fixture makes two small models from
 * seeded data, so their real digests are known and a download can be compared byte for byte. A
 * test gives the panel a made-up free-space figure, calls updateSpaceInfo(), presses buttons by
 * component ID and pumps messages until the panel shows the result. The server calls its handler
 * on its own thread, so whatever a handler shares with a test that changes it needs a lock. Some
 * tests also save pictures of the panel.
 */
#include "autoedit/ModelDownloadPanel.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/Scratch.h"
#include "tests/autoedit/LoopbackServer.h"
#include "ui/Palette.h"
#include "ui/WavelotLook.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

using namespace loopback;
using wavelot::test::pumpUntil;
using wavelot::test::ScopedEnv;

namespace
{
// This is 512 MiB (512 * 1024 * 1024). The room test adds it to the missing models' sizes to place
// its free-space figures exactly on the limit or one byte past it.
constexpr juce::int64 margin = 536870912;

// A shot at twice the size on the window's colour, as the dialog shows it.
juce::Image shot (juce::Component& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth() * 2, panel.getHeight() * 2, true);
    juce::Graphics g (image);
    g.fillAll (Palette::window);
    // The snapshot is already scaled by 2, so it is drawn unscaled at the origin and covers the
    // doubled image exactly. Filling the background first shows the window colour wherever the
    // panel leaves its pixels transparent.
    g.drawImageAt (panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f), 0, 0);
    return image;
}

// The order of the members matters: modelsDir reads folder, and the entries in models hash first
// and second, so each must be declared after what it uses.
struct Panel : ::testing::Test
{
    WavelotLook look;
    juce::File folder = wavelot::test::makeScratchSubfolder ("models");
    ScopedEnv modelsDir { "WAVELOT_MODELS_DIR", folder.getFullPathName() };
    // The different seeds and sizes keep the two files distinct, so one served or saved under the
    // other's name fails its checksum and holds(). The same seed gives the same bytes on each run.
    juce::MemoryBlock first = makeData (3000, 1), second = makeData (2000, 2);
    // Each digest is computed from the bytes the server will send, so an undamaged download passes
    // the check. The panel numbers its rows in the order of this list: first.bin is row 0 and
    // second.bin is row 1.
    std::vector<autoedit::SpeechModel> models {
        { "first.bin", "First model", 3000, juce::SHA256 (first.getData(), first.getSize()).toHexString(), "whisper-cli" },
        { "second.bin", "Second model", 2000, juce::SHA256 (second.getData(), second.getSize()).toHexString(), "whisper-cli" },
    };

    void SetUp() override
    {
        setPalette (true);
        look.applyColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }
    // JUCE keeps a reference to the default look and does not own it. It has to be cleared here,
    // before the fixture and its look member are destroyed.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Serves both models; a file named in "missing" answers 404.
    Response serve (const juce::String& request, const juce::StringArray& missing = {})
    {
        // Takes the file name from the request line: "GET /models/first.bin HTTP/1.1" gives
        // "first.bin".
        const auto name = request.fromFirstOccurrenceOf ("/models/", false, false).upToFirstOccurrenceOf (" ", false, false);
        if (missing.contains (name))
            return { 404, {}, {} };
        // Any name other than first.bin gets the second model's bytes. A Range header in the
        // request is passed on to serveFile, which answers it with 206.
        return serveFile (name == "first.bin" ? first : second, request);
    }

    // Looks among the panel's direct children only. An unknown ID is recorded as a test failure
    // and the panel itself is returned, so that there is no null reference.
    static juce::Component& child (juce::Component& panel, const juce::String& id)
    {
        auto* found = panel.findChildWithID (id);
        EXPECT_NE (found, nullptr) << id;
        return found != nullptr ? *found : panel;
    }
    static juce::Button& button (juce::Component& panel, const juce::String& id)
    {
        // A cast to a reference throws std::bad_cast when the component is of another type, so a
        // wrong ID cannot go on as a null pointer.
        return dynamic_cast<juce::Button&> (child (panel, id));
    }
    static juce::Label& label (juce::Component& panel, const juce::String& id)
    {
        return dynamic_cast<juce::Label&> (child (panel, id));
    }
    static juce::String status (juce::Component& panel, int row) { return label (panel, "status" + juce::String (row)).getText(); }

    // True only if the file can be read and has exactly these bytes; a missing file gives false.
    bool holds (const juce::String& name, const juce::MemoryBlock& data) const
    {
        juce::MemoryBlock written;
        return folder.getChildFile (name).loadFileAsData (written) && written == data;
    }
};
} // namespace

TEST_F (Panel, ThereIsRoomOnlyWhenMoreIsFreeThanTheMissingModelsAndTheMargin)
{
    struct Case
    {
        const char* name;
        int firstFileBytes;  // -1: no file
        juce::int64 free;    // beyond the margin and the second model, which is missing
        bool room;
    };
    // The first model's file counts in full unless it has exactly its size.
    const Case cases[] = {
        { "nothing there, exactly enough", -1, 3000, false },
        { "nothing there, one byte more", -1, 3001, true },
        { "first in place, exactly enough", 3000, 0, false },
        { "first in place, one byte more", 3000, 1, true },
        { "first too short, room for the second only", 2999, 1, false },
        { "first too short, one byte more than both", 2999, 3001, true },
        { "first too long, exactly enough", 3001, 3000, false },
    };
    // For each case the free space is the margin plus 2000 for the second model plus c.free. With
    // the first model in place, c.free = 0 equals the need and is refused, while 1 is enough. With
    // a first file of 2999 bytes the need is 3000 higher, so 1 is refused and 3001 passes: the
    // bytes already there earn no credit.
    for (const auto& c : cases)
    {
        // The cases share one folder, so the file of the case before has to go, above all for a
        // case that wants none.
        folder.getChildFile ("first.bin").deleteFile();
        // Seed 5 gives other bytes than the model's own seed 1. The case with 3000 bytes still
        // counts as in place, so the room check goes by size and not by content.
        if (c.firstFileBytes >= 0)
            folder.getChildFile ("first.bin").replaceWithData (makeData (c.firstFileBytes, 5).getData(), (size_t) c.firstFileBytes);

        ModelDownloadPanel panel (models);
        const juce::int64 free = margin + 2000 + c.free;
        // The figure is replaced after construction, so updateSpaceInfo() has to be called for the
        // button and the label to follow it.
        panel.freeSpaceOf = [free] (const juce::File&) { return free; };
        panel.updateSpaceInfo();

        EXPECT_EQ (button (panel, "download").isEnabled(), c.room) << c.name;
        const auto& space = label (panel, "space");
        EXPECT_EQ (space.getText(), juce::File::descriptionOfSizeInBytes (free) + " free there"
                                        + (c.room ? "" : "  -  not enough room: choose another folder")) << c.name;
        EXPECT_EQ (space.findColour (juce::Label::textColourId), c.room ? Palette::textDim : juce::Colour (0xffff453a)) << c.name;
        EXPECT_EQ (label (panel, "folder").getText(), "Saves to: " + folder.getFullPathName());
    }
}

TEST_F (Panel, ItSizesItselfByItsModelsAndExplainsWhatItFetches)
{
    ModelDownloadPanel panel (models);
    // The height is 250 plus 34 for each model, here 318.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 560, 250 + 34 * 2));
    // The total is 5000 bytes, and 5000 / 1024 rounds to 4.9 KB. The second model's 2000 bytes
    // come to 2.0 KB in the same way.
    EXPECT_TRUE (label (panel, "info").getText().contains ("speech models (4.9 KB). After that it works offline."));
    // This build has no graphics-card code: the text says so rather than promise one.
    EXPECT_TRUE (label (panel, "info").getText().endsWith (
        "It runs on the processor (CPU) only."));
    EXPECT_FALSE (label (panel, "info").getText().contains ("graphics card when it can"));
    EXPECT_EQ (status (panel, 0), "Waiting");
    EXPECT_EQ (label (panel, "size1").getText(), "2.0 KB");
    EXPECT_EQ (label (panel, "error").getText(), "");
    EXPECT_EQ (ModelDownloadPanel::modelsFolderInside (juce::File ("/data/Audio")), juce::File ("/data/Audio/Wavelot Models"));
}

TEST_F (Panel, AChosenFolderGetsAModelsFolderInsideItAndTheRoomCheckFollows)
{
    // The fixture points this variable at its own folder. That is overridden here, because the
    // test expects speechModelsFolder() to follow the folder chosen in the panel.
    ScopedEnv noVariable ("WAVELOT_MODELS_DIR", nullptr);
    const auto audio = wavelot::test::makeScratchSubfolder ("Audio");
    ModelDownloadPanel panel (models);
    const auto before = label (panel, "folder").getText();
    juce::File asked;
    // Records which folder the panel asks about. The cast applies before the shift, so 1 << 40 (1
    // TiB) is worked out in 64 bits.
    panel.freeSpaceOf = [&] (const juce::File& f) { asked = f; return (juce::int64) 1 << 40; };

    // An empty File and a folder that doesn't exist are both ignored: the label and the stored
    // folder stay as they were.
    for (const auto& nothing : { juce::File(), audio.getChildFile ("not there") })
    {
        panel.folderChosen (nothing);
        EXPECT_EQ (label (panel, "folder").getText(), before);
        EXPECT_EQ (autoedit::speechModelsFolder(), juce::File (before.fromFirstOccurrenceOf ("Saves to: ", false, false)));
    }

    // Choosing an existing folder creates the subfolder, stores it and repeats the room check
    // there, all without a call to updateSpaceInfo() from the test.
    panel.folderChosen (audio);
    const auto chosen = audio.getChildFile ("Wavelot Models");
    EXPECT_EQ (autoedit::speechModelsFolder(), chosen);
    EXPECT_TRUE (chosen.isDirectory());
    EXPECT_EQ (label (panel, "folder").getText(), "Saves to: " + chosen.getFullPathName());
    EXPECT_EQ (asked, chosen);
    EXPECT_TRUE (button (panel, "download").isEnabled());
}

TEST_F (Panel, DownloadsEveryMissingModelThenFinishes)
{
    // The second model is in place already: no request for it.
    ASSERT_TRUE (folder.getChildFile ("second.bin").replaceWithData (second.getData(), second.getSize()));
    // The server is declared before the panel, so it is destroyed after it and is still there
    // while the panel shuts down.
    LoopbackServer server ([this] (const juce::String& request) { return serve (request); });
    ScopedEnv url ("WAVELOT_MODELS_URL", server.baseUrl());

    ModelDownloadPanel panel (models);
    panel.freeSpaceOf = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    panel.updateSpaceInfo();
    int finished = 0;
    panel.onFinished = [&] { ++finished; };

    // triggerClick() only posts the click. Nothing happens until messages are pumped, hence the
    // wait that follows.
    button (panel, "download").triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return finished == 1; }));
    // The row texts get a wait of their own, so the test does not depend on their being updated
    // before onFinished is called.
    EXPECT_TRUE (pumpUntil ([&] { return status (panel, 0) == "Done" && status (panel, 1) == "Done"; }));
    EXPECT_TRUE (holds ("first.bin", first));
    EXPECT_EQ (server.requests().size(), 1);
    EXPECT_FALSE (button (panel, "download").isEnabled());
    EXPECT_FALSE (button (panel, "change").isEnabled());
}

TEST_F (Panel, AFailureOffersTryAgainWhichCarriesOn)
{
    juce::StringArray missing { "second.bin" };
    // Guards the list of missing files, which the handler reads on the server's thread while the
    // test clears it. Both are declared before the server so that they outlive its thread.
    std::mutex lock;
    LoopbackServer server ([&] (const juce::String& request)
    {
        const std::lock_guard<std::mutex> l (lock);
        return serve (request, missing);
    });
    ScopedEnv url ("WAVELOT_MODELS_URL", server.baseUrl());

    ModelDownloadPanel panel (models);
    panel.freeSpaceOf = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    panel.updateSpaceInfo();
    int finished = 0;
    panel.onFinished = [&] { ++finished; };

    button (panel, "download").triggerClick();
    // The changed button text is the sign that the run has ended in failure; onFinished is not
    // called for it.
    ASSERT_TRUE (pumpUntil ([&] { return button (panel, "download").getButtonText() == "Try Again"; }));
    EXPECT_TRUE (button (panel, "download").isEnabled());
    EXPECT_TRUE (button (panel, "change").isEnabled());
    EXPECT_EQ (label (panel, "error").getText(), "Couldn't download Second model (server said 404). Check the connection and try again.");
    EXPECT_TRUE (pumpUntil ([&] { return status (panel, 0) == "Done" && status (panel, 1) == "Failed"; }));
    EXPECT_TRUE (holds ("first.bin", first));
    EXPECT_EQ (finished, 0);

    {
        const std::lock_guard<std::mutex> l (lock);
        missing.clear();
    }
    // The second press finds first.bin complete and asks for second.bin alone, which brings the
    // total to three requests.
    button (panel, "download").triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return finished == 1; }));
    EXPECT_EQ (label (panel, "error").getText(), "");
    EXPECT_TRUE (holds ("second.bin", second));
    EXPECT_EQ (server.requests().size(), 3); // first, second refused, second again
}

TEST_F (Panel, CancelBreaksAStalledTransferAndKeepsThePart)
{
    LoopbackServer server ([this] (const juce::String&)
    {
        // The headers announce 3000 bytes but only 1000 are sent, and the connection then stays
        // open. The reader sees neither an end nor an error, so only a cancel can end the wait
        // promptly.
        Response r { 200, {}, first };
        r.dropAfter = 1000;
        r.stallAfterBody = true;
        return r;
    });
    ScopedEnv url ("WAVELOT_MODELS_URL", server.baseUrl());

    auto panel = std::make_unique<ModelDownloadPanel> (models);
    panel->freeSpaceOf = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    panel->updateSpaceInfo();
    int cancelled = 0, finished = 0;
    panel->onCancel = [&] { ++cancelled; };
    panel->onFinished = [&] { ++finished; };

    button (*panel, "download").triggerClick();
    // The server has sent 1000 bytes and gone silent; the reader waits for more.
    const auto part = folder.getChildFile ("first.bin.part");
    ASSERT_TRUE (pumpUntil ([&] { return server.requests().size() == 1; }));
    // The server records a request before it answers it, so a recorded request doesn't mean that
    // the 1000 bytes have arrived. This pause gives them time to reach the part file.
    wavelot::test::pumpFor (300);
    button (*panel, "cancel").triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return cancelled == 1; }));
    EXPECT_TRUE (pumpUntil ([&] { return status (*panel, 0) == "Paused"; }));
    EXPECT_EQ (part.getSize(), 1000);
    EXPECT_FALSE (folder.getChildFile ("first.bin").exists());
    // Pumps a little longer so that a late finish or error message would still be caught by the
    // checks below.
    wavelot::test::pumpFor (200);
    EXPECT_EQ (finished, 0);
    EXPECT_EQ (label (*panel, "error").getText(), "");
    // Destroys the panel while the server and the counters its callbacks refer to still exist.
    panel.reset();
}

TEST_F (Panel, AModelWithoutAKnownChecksumIsShownAsUncheckableAndNeverInstalled)
{
    LoopbackServer server ([this] (const juce::String& request) { return serve (request); });
    ScopedEnv url ("WAVELOT_MODELS_URL", server.baseUrl());
    // The digest is emptied before the panel is made, since the panel gets its models on
    // construction and the row must show the state before any download.
    models[1].sha256 = {};

    ModelDownloadPanel panel (models);
    panel.freeSpaceOf = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    panel.updateSpaceInfo();
    int finished = 0;
    panel.onFinished = [&] { ++finished; };
    EXPECT_EQ (status (panel, 0), "Waiting");
    EXPECT_EQ (status (panel, 1), "No checksum");
    EXPECT_EQ (label (panel, "error").getText(), "Models marked \"No checksum\" can't be verified, so they are not downloaded.");

    // The model that can be checked is still fetched; the run fails only over the second one.
    button (panel, "download").triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return button (panel, "download").getButtonText() == "Try Again"; }));
    EXPECT_EQ (label (panel, "error").getText(), "Second model can't be verified: no checksum is known for it, so it is not downloaded.");
    EXPECT_TRUE (pumpUntil ([&] { return status (panel, 1) == "Failed"; }));
    EXPECT_TRUE (holds ("first.bin", first));
    EXPECT_FALSE (folder.getChildFile ("second.bin").exists());
    EXPECT_EQ (finished, 0);
}

TEST_F (Panel, PicturesInBothThemes)
{
    // The models this build asks for, and a run that stopped at its second
    // model.
    for (const bool dark : { true, false })
    {
        // The palette is chosen first and the look's colours are applied after it, as in SetUp(),
        // before this theme's panels are made.
        setPalette (dark);
        look.applyColours();
        const auto theme = juce::String (dark ? "dark" : "light");

        ModelDownloadPanel shipped (autoedit::speechModels());
        // A fixed 40 GiB keeps the free-space text in the picture the same whatever disk the test
        // runs on.
        shipped.freeSpaceOf = [] (const juce::File&) { return (juce::int64) 40 << 30; };
        shipped.updateSpaceInfo();
        const auto image = shot (shipped);
        EXPECT_EQ (image.getWidth(), 1120);
        // The picture is at twice the size, so three models give 2 * (250 + 102) = 704 pixels.
        EXPECT_EQ (image.getHeight(), 2 * (250 + 34 * 3));
        EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile ("model-download-" + theme + ".png"))
                         .existsAsFile());

        LoopbackServer server ([this] (const juce::String& request) { return serve (request, { "second.bin" }); });
        ScopedEnv url ("WAVELOT_MODELS_URL", server.baseUrl());
        // The dark pass leaves first.bin in the shared folder. It is removed so that the light
        // pass downloads it again and ends in the same state.
        folder.getChildFile ("first.bin").deleteFile();
        ModelDownloadPanel failed (models);
        failed.freeSpaceOf = [] (const juce::File&) { return (juce::int64) 40 << 30; };
        failed.updateSpaceInfo();
        button (failed, "download").triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return button (failed, "download").getButtonText() == "Try Again" && status (failed, 1) == "Failed"; }));
        wavelot::test::pumpFor (300); // the bars catch up
        const auto failedImage = shot (failed);
        EXPECT_TRUE (wavelot::test::writePng (failedImage, wavelot::test::snapshotFolder().getChildFile ("model-download-failed-" + theme + ".png"))
                         .existsAsFile());
    }
}
