// The standard dialog and message box results with the platform's numbers. Macros, because the resource
// scripts name them too; every C++ file gets them from here, whichever of resource.h and the wx message
// helpers it includes first.
#pragma once

#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif
