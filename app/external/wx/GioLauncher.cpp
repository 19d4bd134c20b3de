/*
 * Opens a file with a desktop program, either the default one for its content type or one picked
 * in GTK's chooser, and tells whether a content type counts as runnable. Both ways of opening end
 * in LaunchOn, which starts the program and hands back GIO's message when that fails.
 * ContentTypeOf supplies the type for the default program and for the runnable check. GObject
 * references are held in GPtr, so the early returns release them.
 */
#include "app/external/wx/GioLauncher.h"

#include <memory>

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace {
struct GObjectDeleter {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

// The sniffed content type (by name and content), or "" when the file cannot be queried.
std::string ContentTypeOf(GFile* file) {
  // With NOFOLLOW_SYMLINKS a link is described as itself, not as the file it points to.
  GPtr<GFileInfo> info(g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                         G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr));
  const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  // The string belongs to `info`, so it is copied into the result before `info` is released.
  return type ? type : "";
}

LaunchResult LaunchOn(GAppInfo* app, GFile* file, std::string& error) {
  // A one-element list on the stack is enough, since the launch call only borrows the list and the
  // file.
  GList files{file, nullptr, nullptr};
  GError* failure = nullptr;
  if (g_app_info_launch(app, &files, nullptr, &failure)) return LaunchResult::Started;
  error = failure ? failure->message : "";
  if (failure) g_error_free(failure);
  return LaunchResult::Failed;
}
}  // namespace

bool IsRunnableContentType(const char* contentType) {
  static const char* const kRunnable[] = {
      "application/x-desktop",       "application/x-executable",       "application/x-sharedlib",
      "application/x-shellscript",   "application/x-ms-dos-executable", "application/x-msdownload",
      "application/x-msi",           "application/java-archive",       "application/x-java-jnlp-file",
      "application/vnd.flatpak.ref", "application/x-perl",             "text/x-python",
      "application/x-pie-executable"};
  if (!contentType || !*contentType) return false;
  // g_content_type_is_a also accepts subtypes, so a type derived from a listed one matches too.
  for (const char* type : kRunnable)
    if (g_content_type_is_a(contentType, type)) return true;
  // Programs of kinds the list does not name; text that merely could be a script is shown.
  return g_content_type_can_be_executable(contentType) && !g_content_type_is_a(contentType, "text/plain");
}

LaunchResult CGioLauncher::OpenWithDefault(const std::string& path, std::string& error) {
  GPtr<GFile> file(g_file_new_for_path(path.c_str()));
  const std::string type = ContentTypeOf(file.get());
  if (type.empty()) return LaunchResult::Failed;
  GPtr<GAppInfo> app(g_app_info_get_default_for_type(type.c_str(), FALSE));
  if (!app) return LaunchResult::NoProgram;
  return LaunchOn(app.get(), file.get(), error);
}

LaunchResult CGioLauncher::OpenWithChosen(const std::string& path, std::string& error) {
  GPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GtkWindow* parent = nullptr;
  if (m_owner) {
    // The topmost ancestor need not be a window, hence the check before the cast; without a window
    // the dialog has no parent.
    GtkWidget* top = gtk_widget_get_toplevel(static_cast<GtkWidget*>(m_owner->GetHandle()));
    if (GTK_IS_WINDOW(top)) parent = GTK_WINDOW(top);
  }
  GtkWidget* dialog = gtk_app_chooser_dialog_new(parent, GTK_DIALOG_MODAL, file.get());
  if (!dialog) return LaunchResult::NoProgram;
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  // The chosen program comes with a reference of its own and so outlives the dialog, but it must
  // be fetched before the dialog is destroyed.
  GPtr<GAppInfo> app(response == GTK_RESPONSE_OK ? gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog)) : nullptr);
  gtk_widget_destroy(dialog);
  if (response != GTK_RESPONSE_OK) return LaunchResult::Cancelled;
  if (!app) return LaunchResult::Failed;
  return LaunchOn(app.get(), file.get(), error);
}

bool CGioLauncher::WouldRun(const std::string& path) {
  GPtr<GFile> file(g_file_new_for_path(path.c_str()));
  return IsRunnableContentType(ContentTypeOf(file.get()).c_str());
}
