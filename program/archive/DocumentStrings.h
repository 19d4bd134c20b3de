// The archive document's strings from the language library: its name, the file chooser's filter text and the
// extension, one field per line of the document type's string.
#pragma once

#include <cstddef>

#include <wx/string.h>

// The field at `index` (3 the filter's name, 4 the extension); empty when the library has none.
wxString DocumentString(size_t index);
