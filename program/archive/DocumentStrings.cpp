/*
 * Loads the document type's string on each call and splits it without an escape character, so
 * backslashes stay text.
 */
#include "program/archive/DocumentStrings.h"

#include <wx/arrstr.h>

#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

wxString DocumentString(size_t index)
{
    wxArrayString parts = wxSplit(LoadResString(IDR_DOCUMENT_TYPE), '\n', 0);
    return index < parts.size() ? parts[index] : wxString();
}
