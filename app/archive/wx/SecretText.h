// Passwords and key bytes that are overwritten before their memory is given back.
#pragma once

#include <string>

#include <wx/string.h>

// Overwrites the characters of `text` in place, then empties it.
void WipeWxString(wxString& text);

// A typed password, wiped when it goes.
struct SecretWxString {
    wxString text;
    SecretWxString() = default;
    SecretWxString(const SecretWxString&) = delete;
    SecretWxString& operator=(const SecretWxString&) = delete;
    ~SecretWxString() { Wipe(); }
    void Wipe() { WipeWxString(text); }
};

// Key bytes, wiped when they go.
struct SecretKey {
    std::string bytes;
    SecretKey() = default;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    ~SecretKey() { Wipe(); }
    void Wipe();
};

// The key bytes of a typed password (form KC, then UTF-8); the password and the copies made on the way are
// wiped.
std::string KeyBytesOf(wxString& password);
