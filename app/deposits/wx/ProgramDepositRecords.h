#pragma once

class CDepositRecords;

// The item records of the running program, on the desktop's type names, icons and thumbnails.
CDepositRecords& ProgramDepositRecords();
