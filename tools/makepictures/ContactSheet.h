// One PNG that shows every written picture the way the program will show it, for checking by eye.
#pragma once

#include <string>

// Reads the pictures back from outDir and writes the sheet to sheetPath.
bool WriteContactSheet(const std::string& outDir, const std::string& sheetPath, std::string& error);
