// The window title, the About box's lines, the version check's schedule and the library's bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/AcknowledgementLines.h"
#include "app/shell/ArchiveChangingCommands.h"
#include "app/shell/BitmapPicture.h"
#include "app/shell/VersionCheck.h"
#include "app/shell/WindowTitle.h"
#include "imaging/Picture.h"
#include "online/WebServiceClient.h"
#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

namespace {

TEST(WindowTitle, ProgramNameArchiveAndEncryptedMark)
{
    // The program name loses its folder, after either kind of slash, and its extension. The dot in
    // the folder "x.y" does not count, nor does the leading dot of ".hidden". Without an archive
    // the title still ends in the dash and a space.
    struct Case {
        std::u16string program, archive;
        bool encrypted;
        std::u16string title;
    } cases[] = {
        {u"/usr/bin/cofrix", u"", false, u"cofrix - "},
        {u"/opt/x.y/cofrix.bin", u"holiday.cxa", false, u"cofrix - holiday.cxa"},
        {u"C:\\Program Files\\cofrix.exe", u"holiday.cxa", true, u"cofrix - holiday.cxa[encrypted]"},
        {u"./cofrix", u"a", true, u"cofrix - a[encrypted]"},
        {u"/usr/bin/.hidden", u"", false, u".hidden - "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeWindowTitle(ProgramNameFromPath(c.program), c.archive, c.encrypted), c.title);
    // Both marks can stand together, with encrypted first.
    EXPECT_EQ(MakeWindowTitle(u"cofrix", u"cd.cxa", true, true), u"cofrix - cd.cxa[encrypted][read only]");
    EXPECT_EQ(MakeWindowTitle(u"cofrix", u"cd.cxa", false, true), u"cofrix - cd.cxa[read only]");
}

// The two lists hold close pairs on purpose distinct: cut changes the archive but copy does not,
// and ID_DEFRAG does while ID_CHECK_FRAG does not.
TEST(ArchiveChangingCommands, ChangesAreListedReadingIsNot)
{
    for (int id : {ID_ADD_FILE, ID_ADD_FOLDER, ID_NEW_FOLDER, ID_RENAME, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_CLEAR,
                   ID_NEW_TAG, ID_NEW_CATEGORY, ID_DEFRAG, ID_ARCHIVE_SPACE, ID_CHANGE_PASSWORD})
        EXPECT_TRUE(CommandChangesArchive(id)) << id;
    for (int id : {ID_EXTRACT_DEPOSIT, ID_EDIT_COPY, ID_CHECK_FRAG, ID_ARCHIVE_CLOSE, ID_ARCHIVE_PROP, ID_VIEW_REFRESH})
        EXPECT_FALSE(CommandChangesArchive(id)) << id;
}

// A break ends a line rather than starting one, so text after the last break is needed for a
// further line: a lone break gives one empty line, an empty text none.
TEST(AcknowledgementLines, BreaksAtCrLfAndCrLf)
{
    using Lines = std::vector<std::u16string>;
    struct Case {
        std::u16string text;
        Lines lines;
    } cases[] = {
        {u"one\rtwo\nthree", {u"one", u"two", u"three"}},
        {u"one\r\n\r\ntwo", {u"one", u"", u"two"}},
        {u"one\r\ntwo\r\n", {u"one", u"two"}},
        {u"one\n\rtwo", {u"one", u"", u"two"}},  // LF then CR are two breaks
        {u"\n", {u""}},
        {u"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitAcknowledgementLines(c.text), c.lines);
}

// The comparison is strict: a check exactly kVersionCheckInterval old is not yet due, one second
// more is. The printed value is the age in seconds.
TEST(VersionCheck, DueAfterThirtyOneDaysLessOneSecond)
{
    const std::time_t last = 1'700'000'000;
    struct Case {
        std::time_t now;
        bool due;
    } cases[] = {
        {last, false}, {last + kVersionCheckInterval, false}, {last + kVersionCheckInterval + 1, true},
        {last - 1, false},  // a last check in the future
    };
    for (const Case& c : cases) EXPECT_EQ(IsVersionCheckDue(last, c.now), c.due) << c.now - last;
}

TEST(VersionCheck, AnUnreachableServiceChecksNothing)
{
    auto settings = std::make_shared<DefaultServiceSettings>();
    // Port 1 on the local machine normally has no listener, so the test needs no network, and the
    // timeout limits the wait to two seconds.
    settings->webServiceAddress = "https://127.0.0.1:1/api";
    settings->webServiceSigningSecret = "secret";
    settings->connectTimeout = std::chrono::milliseconds(2000);
    WebServiceClient client(settings);
    client.m_connected = true;
    VersionCheckOutcome outcome = RunVersionCheck(client);
    // The outcome keeps "could not check" apart from "nothing newer": checked is false, so newer
    // says nothing about the version.
    EXPECT_FALSE(outcome.checked);
    EXPECT_FALSE(outcome.newer);
}

// Bitmaps come from the language library, so it must be loaded first. A resource id without a
// bitmap, here 1, gives null instead of an empty picture.
TEST(BitmapPicture, LibraryBitmapsBecomePictures)
{
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
    std::unique_ptr<CPicture> picture = LoadBitmapPicture(128, false);  // the main toolbar strip
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBpp(), 24u);
    EXPECT_GT(picture->GetWidth(), picture->GetHeight());
    EXPECT_EQ(LoadBitmapPicture(1, true), nullptr);
    // The library is shared by the whole process, so it is taken away again for the tests that
    // follow.
    SetResourceLibrary(nullptr);
}

}  // namespace
