// The main window's title: the program's name, " - ", the open archive's file name and the encrypted mark.
#pragma once

#include <string>
#include <string_view>

// The file name of `programPath` without its folder and extension ("/usr/bin/cofrix" -> "cofrix").
std::u16string ProgramNameFromPath(std::u16string_view programPath);
// "cofrix - holiday.cxa[encrypted]"; "cofrix - " with no archive open; "[read only]" follows for an archive
// opened read only.
std::u16string MakeWindowTitle(std::u16string_view programName, std::u16string_view archiveName, bool encrypted,
                               bool readOnly = false);
