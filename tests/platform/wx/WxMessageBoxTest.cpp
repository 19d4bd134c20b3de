// The message boxes on the toolkit's own box (GTK's message dialog): an end that cannot wait closes every open
// box and dialog unanswered.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "WxTestSupport.h"
#include "platform/wx/ModalLoops.h"
#include "platform/wx/ResourceText.h"

namespace {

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
