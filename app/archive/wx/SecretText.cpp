/*
 * Overwrites secrets before release; KeyBytesOf empties the caller's password once it has a UTF-16
 * copy, then overwrites that copy after normalizing it.
 */
#include "app/archive/wx/SecretText.h"

#include <algorithm>

#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/PasswordNormalize.h"
#include "platform/wx/ResourceText.h"

void WipeWxString(wxString& text)
{
    // This must precede clear(), after which the characters can no longer be reached through the
    // string.
    for (wxString::iterator it = text.begin(); it != text.end(); ++it) *it = wxUniChar(' ');
    text.clear();
    text.Shrink();
}

void SecretKey::Wipe() { WipeString(bytes); }

std::string KeyBytesOf(wxString& password)
{
    std::u16string units = FromWx(password);
    WipeWxString(password);
    std::string key = NormalizePassword(units);
    std::fill(units.begin(), units.end(), u'\0');
    return key;
}
