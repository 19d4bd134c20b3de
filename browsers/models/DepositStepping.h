#pragma once
// Previous and Next Deposit: the row they open, from the row last opened. Folders are stepped over (they do not
// open as deposits); at either end the last opened deposit opens again.
#include <cstddef>
#include <functional>

// -1 when nothing was opened (`lastOpened` -1) or the list is empty.
long PreviousDepositIndex(long lastOpened, size_t count, const std::function<bool(size_t)>& isFolder);
long NextDepositIndex(long lastOpened, size_t count, const std::function<bool(size_t)>& isFolder);
