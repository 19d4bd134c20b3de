// The help book the build makes: every context number the program shows has its topic, and every page, picture
// and link the book names is inside it.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <wx/filesys.h>
#include <wx/html/helpdata.h>
#include <wx/stream.h>

#include "app/shell/HelpCommand.h"
#include "browsers/depositdialog/wx/DepositDialog.h"
#include "program/frame/HelpKit.h"

namespace {

// The tests load the help book as the help viewer's data and check it from two sides: context
// numbers are looked up to find their page, and the pages listed in contents and index are read to
// follow what they refer to. Pages are read from inside the zipped book through ReadPage, whose
// empty result stands for a page that is missing or empty.
wxString BookUrl(const wxString& page) { return GetHelpFilePath() + "#zip:" + page; }

std::string ReadPage(const wxString& page)
{
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(BookUrl(page)));
    if (!file || !file->GetStream()) return {};
    std::string text;
    char buffer[4096];
    wxInputStream* in = file->GetStream();
    while (!in->Eof()) {
        in->Read(buffer, sizeof buffer);
        text.append(buffer, in->LastRead());
        // A read that brings nothing ends the loop even if the stream does not report its end.
        if (in->LastRead() == 0) break;
    }
    return text;
}

class HelpBook : public testing::Test {
protected:
    void SetUp() override
    {
        EnableHelpBookReading();
        ASSERT_TRUE(data.AddBook(GetHelpFilePath())) << GetHelpFilePath();
    }
    wxHtmlHelpData data;
};

TEST_F(HelpBook, EveryContextTheProgramShowsHasItsTopic)
{
    // F1 and the Help command show context 0 (the class library's help maps its command to a context display).
    ASSERT_EQ(MapHelpCommand(1), kHelpShowContext);
    const struct {
        int context;
        const char* page;
    } topics[] = {
        {0, "index.html"},          // F1, Help
        {1, "agreement.html"},      // the About box's User Agreement
        {int(CDepositDialog::kOpenHelpContext), "deposit-dialog.html#open"},
        {int(CDepositDialog::kSaveHelpContext), "deposit-dialog.html#save"},
    };
    for (const auto& topic : topics) {
        const wxString url = data.FindPageById(topic.context);
        // The separator before the name makes it match whole, at the book's root or in a folder:
        // "myindex.html" would not pass for "index.html".
        EXPECT_TRUE(url.EndsWith(wxString("#zip:") + topic.page) || url.EndsWith(wxString("/") + topic.page))
            << topic.context << " shows " << url;
    }
    EXPECT_TRUE(data.FindPageById(2).empty());
}

TEST_F(HelpBook, EveryPagePictureAndLinkIsInTheBook)
{
    std::set<std::string> pages;
    for (const wxHtmlHelpDataItems* items : {&data.GetContentsArray(), &data.GetIndexArray()}) {
        for (size_t i = 0; i < items->size(); ++i) {
            const std::string page = (*items)[i].page.ToStdString();
            // The anchor is cut off, so "deposit-dialog.html#open" and "#save" count as one page.
            pages.insert(page.substr(0, page.find('#')));
        }
    }
    ASSERT_GE(pages.size(), 10u);
    // Excluding the colon leaves out links with a scheme, and a bare "#anchor" fails because the
    // name needs at least one character.
    const std::regex reference(R"re((?:src|href)="([^"#:]+)(#[^"]*)?")re");
    size_t pictures = 0;
    for (const std::string& page : pages) {
        const std::string text = ReadPage(page);
        ASSERT_FALSE(text.empty()) << page << " is not in the book";
        EXPECT_NE(text.find("<title>"), std::string::npos) << page;
        for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
            const std::string target = (*it)[1];
            if (target.ends_with(".png")) ++pictures;
            EXPECT_FALSE(ReadPage(target).empty()) << page << " names " << target << ", which is not in the book";
        }
    }
    EXPECT_GE(pictures, 4u);
}

}  // namespace
