// The message boxes on the toolkit's own box (GTK's message dialog): the buttons a box names carry those
// labels and answer with their numbers, and an end that cannot wait closes every open box and dialog
// unanswered.
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "WxTestSupport.h"
#include "platform/wx/ModalLoops.h"
#include "platform/wx/ResourceText.h"

namespace {

void CollectButtons(GtkWidget* widget, std::vector<GtkButton*>& buttons)
{
    if (GTK_IS_BUTTON(widget) && gtk_widget_get_visible(widget)) buttons.push_back(GTK_BUTTON(widget));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer into) { CollectButtons(child, *static_cast<std::vector<GtkButton*>*>(into)); },
            &buttons);
}

// The message box on the screen, or null.
GtkWidget* ShownMessageBox()
{
    GtkWidget* shown = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            shown = GTK_WIDGET(item->data);
    g_list_free(all);
    return shown;
}

// A button's label as the box draws it (the toolkit's own words for its stock buttons), without the access key's
// mark.
std::string ShownLabel(GtkButton* button)
{
    std::vector<GtkWidget*> found;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
        if (GTK_IS_LABEL(widget)) found.push_back(widget);
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(
                GTK_CONTAINER(widget), [](GtkWidget* child, gpointer w) { (*static_cast<decltype(walk)*>(w))(child); },
                &walk);
    };
    walk(GTK_WIDGET(button));
    return found.empty() ? std::string() : gtk_label_get_text(GTK_LABEL(found.front()));
}

// Clicks the button of the box that reads `name` (closes the box when none does); returns every button's label.
std::vector<std::string> ClickButtonNamed(GtkWidget* box, const std::string& name)
{
    std::vector<GtkButton*> buttons;
    CollectButtons(box, buttons);
    std::vector<std::string> shown;
    GtkButton* target = nullptr;
    for (GtkButton* button : buttons) {
        shown.push_back(ShownLabel(button));
        if (shown.back() == name) target = button;
    }
    if (target)
        gtk_button_clicked(target);
    else
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
    return shown;
}

// Runs `inside` once a message box shows, from within its own loop; a box still open after a few seconds is
// closed so a failing test cannot hang.
struct WhileBoxShows {
    std::function<void(GtkWidget*)> inside;
    bool ran = false;
    int waited = 0;
    guint source = 0;

    ~WhileBoxShows()
    {
        if (source) g_source_remove(source);
    }

    static gboolean Poll(gpointer self)
    {
        auto* me = static_cast<WhileBoxShows*>(self);
        GtkWidget* box = ShownMessageBox();
        if (box && !me->ran) {
            me->ran = true;
            me->inside(box);
            return G_SOURCE_CONTINUE;
        }
        if (box && ++me->waited > 250) gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
        if (box || !me->ran) return G_SOURCE_CONTINUE;
        me->source = 0;
        return G_SOURCE_REMOVE;
    }
    void Start() { source = g_timeout_add(20, &WhileBoxShows::Poll, this); }
};

TEST(WxMessageBox, TheButtonsABoxNamesCarryTheirLabelsAndAnswerWithTheirNumbers)
{
    UseLayerFixture();
    const struct {
        long style;
        std::vector<std::string> labels;
        const char* click;
        int answer;
    } cases[] = {
        {mb::kAbortRetryIgnore, {"Ignore", "Retry", "Abort"}, "Abort", IDABORT},
        {mb::kAbortRetryIgnore, {"Ignore", "Retry", "Abort"}, "Retry", IDRETRY},
        {mb::kAbortRetryIgnore, {"Ignore", "Retry", "Abort"}, "Ignore", IDIGNORE},
        {mb::kRetryCancel, {"Cancel", "Retry"}, "Retry", IDRETRY},
        {mb::kRetryCancel, {"Cancel", "Retry"}, "Cancel", IDCANCEL},
        {mb::kYesNo, {"No", "Yes"}, "Yes", IDYES},
        {mb::kYesNoCancel, {"Cancel", "No", "Yes"}, "No", IDNO},
        {mb::kOkCancel, {"Cancel", "OK"}, "OK", IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        std::vector<std::string> shown;
        WhileBoxShows watch;
        watch.inside = [&](GtkWidget* box) { shown = ClickButtonNamed(box, c.click); };
        watch.Start();
        const int answer = ShowMessageText("A question", c.style | mb::kIconExclamation, nullptr);
        EXPECT_TRUE(watch.ran);
        std::vector<std::string> sortedShown = shown, sortedWanted = c.labels;
        std::sort(sortedShown.begin(), sortedShown.end());
        std::sort(sortedWanted.begin(), sortedWanted.end());
        EXPECT_EQ(sortedShown, sortedWanted);
        EXPECT_EQ(answer, c.answer);
    }
}

// The question about a copy another program holds (570), in both libraries: its buttons read as its text names
// them, and the text names the copy itself.
TEST(WxMessageBox, TheHeldCopysQuestionNamesItsButtonsAndTheCopy)
{
    const struct {
        const char* library;
        std::vector<std::string> labels;
        const char* retry;
    } cases[] = {{"cofrixENU.dll", {"Abort", "Ignore", "Retry"}, "Retry"},
                 {"cofrixDEU.dll", {"Abbrechen", "Ignorieren", "Wiederholen"}, "Wiederholen"}};
    const std::string copy = "/run/user/1000/cofrix-7/kotmp-1/kotmp3.tmp.jpg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        std::string error;
        ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, c.library, error)) << error;
        std::vector<std::string> shown;
        std::string text;
        WhileBoxShows watch;
        watch.inside = [&](GtkWidget* box) {
            gchar* said = nullptr;
            g_object_get(box, "text", &said, nullptr);
            text = said ? said : "";
            g_free(said);
            shown = ClickButtonNamed(box, c.retry);
        };
        watch.Start();
        const int answer = ShowResMessage(570, mb::kAbortRetryIgnore | mb::kIconExclamation,
                                          {WxArg("\\photo.jpg"), WxArg(wxString::FromUTF8(copy))}, nullptr);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.labels);
        EXPECT_EQ(answer, IDRETRY);
        EXPECT_NE(text.find("\"" + copy + "\""), std::string::npos) << text;
        EXPECT_EQ(text.find("*.*"), std::string::npos) << text;
    }
    UseLayerFixture();
}

TEST(WxMessageBox, AnEndThatCannotWaitClosesEveryOpenBoxAndDialogUnanswered)
{
    UseLayerFixture();
    WatchModalLoops();
    CResourceDialog dialog(IDD_FIXTURE);
    int inner = -1;
    WhileBoxShows watch;
    watch.inside = [](GtkWidget*) { EndModalLoops(); };
    watch.Start();
    // A question asked from inside a dialog: both end, the innermost first.
    const int outer = RunModal(dialog, [&] { inner = ShowMessageText("Delete?", mb::kYesNo | mb::kIconQuestion, &dialog); });
    EXPECT_TRUE(watch.ran);
    EXPECT_EQ(inner, IDNO);
    EXPECT_EQ(outer, IDCANCEL);
    EXPECT_EQ(ShownMessageBox(), nullptr);
    // From now on nothing shows: each answers at once as its Escape would, an Abort/Retry/Ignore box with Abort.
    EXPECT_EQ(ShowMessageText("Retry?", mb::kAbortRetryIgnore, nullptr), IDABORT);
    EXPECT_EQ(ShowMessageText("Sure?", mb::kYesNoCancel, nullptr), IDCANCEL);
    CResourceDialog later(IDD_FIXTURE);
    EXPECT_EQ(later.DoModal(), IDCANCEL);
    ResumeModalLoops();
}

}  // namespace
