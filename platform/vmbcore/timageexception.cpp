/*
 * Both constructors end in the wide one, which gives the base the same "path: text" string that
 * getMessage builds again from its parts.
 */
#include "timageexception.h"

TImageException::TImageException(const TFilePath &path, const std::string &text)
    : TImageException(path, toWideString(text)) {}

TImageException::TImageException(const TFilePath &path, const std::wstring &text)
    : TException(path.getWideString() + L": " + text), m_path(path), m_text(text) {}

std::wstring TImageException::getMessage() const { return m_path.getWideString() + L": " + m_text; }
