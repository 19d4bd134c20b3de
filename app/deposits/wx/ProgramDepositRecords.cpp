#include "app/deposits/wx/ProgramDepositRecords.h"

#include <memory>

#include "app/deposits/DepositRecords.h"
#include "app/deposits/ShellInfo.h"
#include "app/deposits/gio/GioShellInfo.h"
#include "app/shell/BitmapPicture.h"
#include "imaging/Picture.h"

CDepositRecords& ProgramDepositRecords() {
  // Made on the UI thread first (BindDepositCommands), where the desktop's icon theme can be read.
  static const std::unique_ptr<ShellInfo> shell = MakeGioShellInfo();
  static CDepositRecords records(*shell, LoadBitmapPicture);
  return records;
}
