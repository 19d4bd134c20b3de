#include "browsers/editing/ViewEditing.h"

#include "app/deposits/DepositRecords.h"
#include "app/deposits/wx/ProgramDepositRecords.h"
#include "app/editing/DepositEditing.h"
#include "app/editing/model/ItemEdits.h"
#include "app/helpers/EngineErrorText.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/shell/UpdateHint.h"
#include "app/transfer/DepositTransfer.h"
#include "app/transfer/wx/TransferDropTarget.h"
#include "browsers/editing/InPlaceLabelEdit.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/ThumbnailList.h"
#include "browsers/views/FolderTreeCtrl.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

#include <wx/listctrl.h>
#include <wx/treectrl.h>

namespace {

std::u16string Trimmed(const std::u16string& path) { return StripTrailingSeparators(path); }

std::u16string LeafOf(const std::u16string& path) {
  const std::u16string trimmed = Trimmed(path);
  return trimmed.substr(trimmed.rfind(u'\\') + 1);
}

template <typename Run, typename Enabled>
void Command(wxWindow& window, int id, Run run, Enabled enabled) {
  window.Bind(wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
  window.Bind(wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& event) { event.Enable(enabled()); }, id);
}

// The tree path of a node (its bounding box's middle goes through PathAt).
std::u16string PathOfItem(CFolderTreeCtrl& tree, const wxTreeItemId& item) {
  wxRect rect;
  if (!item.IsOk() || !tree.GetBoundingRect(item, rect, true)) return {};
  return tree.PathAt(wxPoint(rect.x + 1, rect.y + rect.height / 2));
}

void NewFolderIn(ShellContext& app, const std::u16string& parent) {
  if (!app.Editing().CanEdit()) return;
  wxString base = LoadResString(IDS_NEW_FOLDER);
  if (base.empty()) base = "New Folder";
  // A refusal of the engine (the archive is full, say) is shown, not dropped. The lists show only items with
  // details: a folder without them would be invisible there.
  const std::u16string path = CreateNewFolder(app.GetArchive(), parent, FromWx(base));
  if ((path.empty() || !ProgramDepositRecords().CreateFolderEntry(app.GetArchive(), path)) && GetLastErrorId() != 0) {
    app.Prompt().Message(ToWx(ArchiveFailureText(app.GetArchive(), GetLastErrorId())), mb::kIconExclamation);
  }
  app.BroadcastUpdate(nullptr, kHintArchiveChanged);
}

// An empty picture deposit named after the picture type, numbered while the name is taken.
void NewPictureIn(ShellContext& app, const std::u16string& folder) {
  if (!app.Editing().CanEdit()) return;
  wxString base = LoadResString(IDS_PICTURE_FILES);
  if (base.empty()) base = "Picture File";
  ArchiveFileSystem& fs = app.GetArchive();
  const std::u16string parent = Trimmed(folder);
  const std::u16string name = fs.MakeUniqueName(FromWx(base), std::u16string_view(u".jpg"),
                                                std::u16string_view(parent), std::nullopt, true);
  const std::u16string path = (parent == u"\\" ? parent : parent + u"\\") + name;
  FilledDeposit entry;
  ProgramDepositRecords().InitDepositInfo(path, kArchiveBitAttribute, static_cast<uint32_t>(fs.thumbnailFormat), entry);
  if ((fs.CreateDepositEntry(path, entry.info, 1) == 0 || !fs.SetItemDetail(path, entry.info)) && GetLastErrorId() != 0) {
    app.Prompt().Message(ToWx(ArchiveFailureText(fs, GetLastErrorId())), mb::kIconExclamation);
  }
  app.BroadcastUpdate(nullptr, kHintArchiveChanged);
}

void AskRename(ShellContext& app, const std::u16string& path) {
  if (path.empty() || ArchiveFileSystem::IsRootPath(path) || !app.Editing().CanEdit()) return;
  wxString text = ToWx(LeafOf(path));
  if (app.Prompt().AskText(LoadResString(IDS_RENAME), LoadResString(IDS_PLEASE_INPUT_NEW_NAME), 0, text) != IDOK) return;
  RenameWithMessages(app, path, FromWx(text));
}

// The folder the deposit list shows, as a transfer's source folder.
std::u16string ListFolder(ShellContext& app) {
  const std::u16string folder = Trimmed(app.GetArchive().currentFolder);
  return ArchiveFileSystem::IsRootPath(folder) ? u"" : folder;
}

}  // namespace

std::u16string TransferFolderOf(const std::u16string& path) {
  const std::u16string trimmed = Trimmed(path);
  return trimmed.substr(0, trimmed.rfind(u'\\'));
}

bool RenameWithMessages(ShellContext& app, const std::u16string& path, const std::u16string& newName,
                        const EntryRenamer& renamer) {
  // A pending XMP edit goes into its sidecar first, which the rename then takes along.
  app.WritePropertiesEdit();
  const RenameOutcome outcome = RenameItemChecked(app.GetArchive(), path, newName, renamer);
  if (!outcome.renamed) {
    if (outcome.messageId == kIdsNameNotAllowed) {
      app.Prompt().ResMessage(outcome.messageId, mb::kIconExclamation, {MessageArg(newName)});
    } else if (outcome.messageId == kIdsNameTaken) {
      app.Prompt().ResMessage(outcome.messageId, mb::kIconError, {MessageArg(newName)});
    } else if (outcome.messageId != 0) {
      app.Prompt().Message(ToWx(ArchiveFailureText(app.GetArchive(), outcome.messageId)), mb::kIconExclamation);
    }
    return false;
  }
  // Another type: its type name, icon and thumbnail follow the new name.
  if (CompareNoCase(FileExtension(LeafOf(path)), FileExtension(newName)) != 0) {
    ProgramDepositRecords().RebuildItemDetails(app.GetArchive(), outcome.newPath);
  }
  app.ItemRenamed(path, outcome.newPath);
  // After the handler that asked: a label edit must end before its tree is rebuilt.
  app.Commands().CallAfter([&app] {
    app.BroadcastUpdate(nullptr, kHintArchiveChanged);
    app.BroadcastUpdate(nullptr, kHintTagsChanged);
    app.BroadcastUpdate(nullptr, kHintCategoriesChanged);
  });
  return true;
}

void AttachFolderEditing(CFolderTreeCtrl& tree, ShellContext& app) {
  tree.SetWindowStyleFlag(tree.GetWindowStyleFlag() | wxTR_EDIT_LABELS);
  auto selected = [&tree] { return tree.SelectedPath(); };
  auto notRoot = [&app, selected] {
    return app.Editing().CanEdit() && !selected().empty() && !ArchiveFileSystem::IsRootPath(selected());
  };
  // A cut node, and the node asked about for deleting, are dimmed until the next rebuild.
  auto dim = [&tree] {
    if (tree.GetSelection().IsOk()) tree.SetItemTextColour(tree.GetSelection(), *wxLIGHT_GREY);
  };
  auto copy = [&app, selected, dim](bool cut) {
    const std::u16string path = Trimmed(selected());
    if (path.empty() || !app.Editing().CanEdit()) return;
    // A copy of the root is a copy of what it holds; the root itself never moves.
    if (ArchiveFileSystem::IsRootPath(path)) {
      if (!cut) app.Editing().CopyToClipboard(kSourceFolderTree, u"", RootEntryPaths(app.GetArchive()), false);
      return;
    }
    if (app.Editing().CopyToClipboard(kSourceFolderTree, TransferFolderOf(path), {path}, cut) && cut) dim();
  };
  Command(tree, ID_EDIT_COPY, [copy] { copy(false); },
          [&app, selected] { return app.Editing().CanEdit() && !selected().empty(); });
  Command(tree, ID_EDIT_CUT, [copy] { copy(true); }, notRoot);
  // Paste goes into the archive's current folder, as in the deposit list.
  Command(tree, ID_EDIT_PASTE, [&app] { app.Editing().PasteFromClipboard(u""); },
          [&app] { return app.Editing().CanPaste(); });
  Command(tree, ID_EDIT_CLEAR, [&app, selected, dim] {
    dim();
    app.Editing().DeleteItems({Trimmed(selected())});
  }, notRoot);
  Command(tree, ID_NEW_FOLDER, [&app, selected] {
    NewFolderIn(app, selected().empty() ? app.GetArchive().currentFolder : selected());
  }, [&app] { return app.Editing().CanEdit(); });
  Command(tree, ID_RENAME, [&app, selected] { AskRename(app, selected()); }, notRoot);

  tree.Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [&tree, &app](wxTreeEvent& event) {
    const std::u16string path = PathOfItem(tree, event.GetItem());
    if (path.empty() || ArchiveFileSystem::IsRootPath(path) || !app.Editing().CanEdit()) event.Veto();
  });
  tree.Bind(wxEVT_TREE_END_LABEL_EDIT, [&tree, &app](wxTreeEvent& event) {
    if (event.IsEditCancelled()) return;
    const std::u16string path = PathOfItem(tree, event.GetItem());
    if (path.empty() || !RenameWithMessages(app, path, FromWx(event.GetLabel()))) event.Veto();
  });
  // F2 edits the selected folder's name in place, as in the deposit list.
  EditTreeLabelOnF2(tree, [&app] { return app.Editing().CanEdit(); });
  // A drag takes the folder the button was pressed on: by the time the drag is recognised the pointer may be
  // over its neighbour.
  auto pressed = std::make_shared<std::u16string>();
  tree.Bind(wxEVT_LEFT_DOWN, [&tree, pressed](wxMouseEvent& event) {
    *pressed = tree.PathAt(event.GetPosition());
    event.Skip();
  });
  tree.Bind(wxEVT_TREE_BEGIN_DRAG, [&tree, &app, pressed](wxTreeEvent& event) {
    const std::u16string path = Trimmed(pressed->empty() ? tree.PathAt(event.GetPoint()) : *pressed);
    pressed->clear();
    if (path.empty() || ArchiveFileSystem::IsRootPath(path) || !app.Editing().CanEdit()) return;
    app.Editing().Drag(&tree, kSourceFolderTree, TransferFolderOf(path), {path});
  });
  // The node under a drag is highlighted while the drag hovers over it.
  auto highlighted = std::make_shared<wxTreeItemId>();
  auto highlight = [&tree, highlighted](const wxTreeItemId& item) {
    if (*highlighted == item) return;
    if (highlighted->IsOk()) tree.SetItemDropHighlight(*highlighted, false);
    *highlighted = item;
    if (item.IsOk()) tree.SetItemDropHighlight(item, true);
  };
  tree.SetDropTarget(new TransferDropTarget(
      [&tree, &app, highlight](wxCoord x, wxCoord y) {
        // Outside every node a drop goes into the archive's current folder.
        const bool onNode = !tree.PathAt({x, y}).empty();
        int flags = 0;
        highlight(onNode && app.Editing().CanEdit() ? tree.HitTest({x, y}, flags) : wxTreeItemId());
        return app.Editing().CanEdit();
      },
      [&tree, &app](wxCoord x, wxCoord y, DropPayload payload) {
        const std::u16string node = tree.PathAt({x, y});
        app.Editing().Drop(node.empty() ? app.GetArchive().currentFolder : node, std::move(payload));
      },
      [highlight] { highlight(wxTreeItemId()); }));
}

void AttachDepositEditing(CDepositView& view, ShellContext& app) {
  auto some = [&app, &view] { return app.Editing().CanEdit() && !view.SelectedPaths().empty(); };
  // Cut rows, and rows asked about for deleting, are dimmed until the next refill or Escape.
  auto mark = [&view](bool on) {
    const std::vector<size_t> rows = on ? view.SelectedRows() : std::vector<size_t>{};
    view.DetailList()->Marks().Mark(rows);
    view.ThumbnailList()->Marks().Mark(rows);
    view.DetailList()->Refresh();
    view.ThumbnailList()->Refresh();
  };
  auto copy = [&app, &view, mark](bool cut) {
    const std::vector<std::u16string> paths = view.SelectedPaths();
    if (!paths.empty() && app.Editing().CopyToClipboard(kSourceDepositList, ListFolder(app), paths, cut)) {
      mark(cut);
    }
  };
  Command(view, ID_EDIT_COPY, [copy] { copy(false); }, some);
  Command(view, ID_EDIT_CUT, [copy] { copy(true); }, some);
  Command(view, ID_EDIT_PASTE, [&app] { app.Editing().PasteFromClipboard(u""); },
          [&app] { return app.Editing().CanPaste(); });
  Command(view, ID_EDIT_CLEAR, [&app, &view, mark] {
    mark(true);
    app.Editing().DeleteItems(view.SelectedPaths());
  }, some);
  Command(view, ID_NEW_FOLDER, [&app] { NewFolderIn(app, app.GetArchive().currentFolder); },
          [&app] { return app.Editing().CanEdit(); });
  Command(view, ID_NEW_PICTURE_FILE, [&app] { NewPictureIn(app, app.GetArchive().currentFolder); },
          [&app] { return app.Editing().CanEdit(); });
  Command(view, ID_RENAME, [&app, &view] {
    const std::vector<std::u16string> paths = view.SelectedPaths();
    if (paths.size() == 1) AskRename(app, paths.front());
  }, [&app, &view] { return app.Editing().CanEdit() && view.SelectedPaths().size() == 1; });
  // Drops land in the folder the list shows; with no archive open, in the root of one made for them.
  for (wxWindow* target : {static_cast<wxWindow*>(view.DetailList()), static_cast<wxWindow*>(view.ThumbnailList())}) {
    if (target == nullptr) continue;
    target->SetDropTarget(new TransferDropTarget(
        [&app](wxCoord, wxCoord) { return app.Editing().CanReceive(); },
        [&app](wxCoord, wxCoord, DropPayload payload) {
          app.Editing().Drop(app.GetArchive().currentFolder, std::move(payload));
        }));
  }
  auto drag = [&app, &view](wxWindow* from) {
    const std::vector<std::u16string> paths = view.SelectedPaths();
    if (paths.empty() || !app.Editing().CanEdit()) return;
    app.Editing().Drag(from, kSourceDepositList, ListFolder(app), paths);
  };
  CDepositDetailList& detail = *view.DetailList();
  CThumbnailList& thumbnails = *view.ThumbnailList();
  detail.m_onBeginDrag = [drag, &detail] { drag(&detail); };
  thumbnails.m_onBeginDrag = [drag, &thumbnails] { drag(&thumbnails); };

  // Label edits: the control never takes the text itself; the rename runs after the edit has ended, and the
  // refill that follows a success shows the new name.
  // The edit names the deposit it began on: rows may be refilled and reordered while the box is open.
  auto rename = [&app](const std::u16string& path, const wxString& text) {
    if (path.empty() || text.empty()) return;
    app.Commands().CallAfter([&app, path, name = FromWx(text)] {
      if (app.Editing().CanEdit()) RenameWithMessages(app, path, name);
    });
  };
  auto edited = std::make_shared<std::u16string>();
  detail.SetSingleStyle(wxLC_EDIT_LABELS);
  detail.Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [&app, &view, edited](wxListEvent& event) {
    edited->clear();
    if (!app.Editing().CanEdit() || event.GetIndex() < 0 || size_t(event.GetIndex()) >= view.Model().Count()) {
      event.Veto();
      return;
    }
    *edited = view.Model().At(size_t(event.GetIndex())).Path();
  });
  detail.Bind(wxEVT_LIST_END_LABEL_EDIT, [rename, edited, &view](wxListEvent& event) {
    event.Veto();
    // An end without its begin (sent by other code) names its row by index.
    const long row = event.GetIndex();
    if (edited->empty() && row >= 0 && size_t(row) < view.Model().Count()) *edited = view.Model().At(size_t(row)).Path();
    if (!event.IsEditCancelled()) rename(*edited, event.GetLabel());
    edited->clear();
  });
  detail.Bind(wxEVT_LIST_KEY_DOWN, [&detail, mark](wxListEvent& event) {
    const long focused = detail.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (event.GetKeyCode() == WXK_F2 && focused >= 0) detail.EditLabel(focused);
    else if (event.GetKeyCode() == WXK_ESCAPE) mark(false);
    else event.Skip();
  });
  thumbnails.Bind(wxEVT_KEY_DOWN, [mark](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) mark(false);
    event.Skip();
  });
  thumbnails.m_onEditLabel = [&app, &view, &thumbnails, rename](size_t row) {
    if (!app.Editing().CanEdit() || row >= view.Model().Count()) return;
    EditLabelInPlace(thumbnails, thumbnails.LabelRect(row), ToWx(view.Model().At(row).name),
                     [rename, path = view.Model().At(row).Path()](const wxString& text) { rename(path, text); });
  };
}
