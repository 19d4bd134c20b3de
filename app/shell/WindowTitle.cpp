/*
 * Cuts the program's name out of its path and joins the parts of the window title as plain text.
 */
#include "app/shell/WindowTitle.h"

std::u16string ProgramNameFromPath(std::u16string_view programPath)
{
    size_t slash = programPath.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? programPath : programPath.substr(slash + 1);
    // Only a dot inside the file name starts an extension; "./cofrix" keeps its name.
    size_t dot = name.rfind(u'.');
    // Only the last extension goes, so cofrix.1.exe gives cofrix.1; a name whose only dot comes
    // first, such as .cofrix, stays whole.
    if (dot != std::u16string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::u16string(name);
}

std::u16string MakeWindowTitle(std::u16string_view programName, std::u16string_view archiveName, bool encrypted,
                               bool readOnly)
{
    std::u16string title(programName);
    title += u" - ";
    title += archiveName;
    if (encrypted) title += u"[encrypted]";
    if (readOnly) title += u"[read only]";
    return title;
}
