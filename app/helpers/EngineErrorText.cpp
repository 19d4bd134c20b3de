#include "app/helpers/EngineErrorText.h"

#include <cstring>

#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "platform/LanguageLibrary.h"
#include "platform/MessageFormat.h"

std::u16string EngineErrorText(uint32_t id, int systemError)
{
    const std::u16string pattern = LoadResourceText(id);
    if (pattern.empty()) return u"error " + Utf8ToUtf16(std::to_string(id));
    const std::string reason = systemError ? std::strerror(systemError) : "unknown reason";
    return FormatMessageText(pattern, {MessageArg(Utf8ToUtf16(reason))});
}

std::u16string LastEngineErrorText()
{
    const uint32_t id = GetLastErrorId();
    return id ? EngineErrorText(id, GetLastSystemError()) : std::u16string();
}
