// The commands that change the open archive, which a read-only archive disables.
#pragma once

bool CommandChangesArchive(int commandId);
