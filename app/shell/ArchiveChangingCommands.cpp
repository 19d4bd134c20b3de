/*
 * Looks a command number up in a fixed table of the commands that change the archive; a command
 * missing from it is reported as changing nothing, so a new editing command has to be added here.
 */
#include "app/shell/ArchiveChangingCommands.h"

#include <algorithm>
#include <array>

#include "resources/resource.h"

bool CommandChangesArchive(int commandId)
{
    static constexpr std::array kChanging{
        ID_ADD_FILE,       ID_ADD_FOLDER,  ID_NEW_FOLDER,       ID_NEW_PICTURE_FILE, ID_RENAME,
        ID_EDIT_CUT,       ID_EDIT_PASTE,  ID_EDIT_PASTE_LINK,  ID_EDIT_PASTE_SPECIAL, ID_EDIT_CLEAR,
        ID_EDIT_CLEAR_ALL, ID_NEW_TAG,     ID_NEW_CATEGORY,     ID_DEFRAG,           ID_ARCHIVE_SPACE,
        ID_CHANGE_PASSWORD, ID_FILE_SAVE,  ID_FILE_SAVE_AS, ID_FILE_SAVE_ALL,    ID_RIBBON_SAVE_DEPOSIT,
    };
    return std::find(kChanging.begin(), kChanging.end(), commandId) != kChanging.end();
}
