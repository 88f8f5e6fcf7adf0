#pragma once
// UTF-16 for the byte formats that fix it (the string table cache, drag
// payloads); wide strings hold code points.
#include <string>

namespace qesk {

std::u16string toUtf16(const std::wstring &text);
// Unpaired surrogates are kept as they are.
std::wstring fromUtf16(const std::u16string &text);

}  // namespace qesk
