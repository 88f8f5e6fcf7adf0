#pragma once
// The exception type of the libraries and of the program's loaders.
#include <exception>
#include <string>

class TFilePath;

class TException : public std::exception {
public:
  TException() : m_message(L"Unknown error") {}
  explicit TException(const std::wstring &message) : m_message(message) {}
  // An 8-bit message is taken as UTF-8.
  explicit TException(const std::string &message);
  explicit TException(const char *message) : TException(std::string(message)) {}
  ~TException() override = default;

  // The message for the user (or a string-table key, where a caller says so).
  virtual std::wstring getMessage() const { return m_message; }
  // The message as UTF-8, for std::exception users and debuggers.
  const char *what() const noexcept override;

private:
  std::wstring m_message;
  mutable std::string m_utf8;
};

// UTF-8 <-> wide text conversions shared by the libraries. Invalid UTF-8
// bytes become U+FFFD; they never throw.
std::wstring toWideString(const std::string &utf8);
std::string toUtf8String(const std::wstring &wide);
// File names: bytes that are not UTF-8 become U+DC80 to U+DCFF and back, so
// that a name keeps its bytes from the system and back to it.
std::wstring toWidePath(const std::string &bytes);
std::string toPathBytes(const std::wstring &wide);
// The text on one line to show: line breaks, other control characters and
// kept bytes written as \n, \r, \t and \xNN.
std::wstring toOneLine(const std::wstring &text);
// The text with ASCII letters made lower case (file types, format names).
std::string toLowerAscii(std::string text);

// The names the program's callers use for the same conversions, and numbers
// in decimal.
inline std::string toString(const std::wstring &wide) { return toUtf8String(wide); }
inline std::wstring convertToWstring(const std::string &utf8) { return toWideString(utf8); }
std::wstring toWideString(int value);
std::string toString(int value);
