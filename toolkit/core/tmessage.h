#pragma once
// Modal messages: a string-table key with up to three arguments.
#include <string>
#include <vector>

class TFilePath;

namespace TMessage {

class Arg {
public:
  Arg(const std::string &text);  // 8-bit text, taken as UTF-8
  Arg(const char *text) : Arg(std::string(text)) {}
  Arg(const std::wstring &text) : m_text(text) {}
  Arg(const wchar_t *text) : m_text(text) {}
  Arg(const TFilePath &path);
  const std::wstring &getString() const { return m_text; }

private:
  std::wstring m_text;
};

class ArgList {
public:
  ArgList() = default;
  ArgList(const Arg &a) : m_args{a} {}
  ArgList(const Arg &a, const Arg &b) : m_args{a, b} {}
  ArgList(const Arg &a, const Arg &b, const Arg &c) : m_args{a, b, c} {}
  int getCount() const { return int(m_args.size()); }
  const std::wstring &getString(int i) const { return m_args[size_t(i)].getString(); }

private:
  std::vector<Arg> m_args;
};

enum Answer { Cancel = -1, No = 0, Yes = 1 };

// The key's translation with "%1".."%9" replaced by the arguments present
// (others stay), "%" followed by anything else giving that character, and
// leading and trailing blanks removed.
std::wstring makeText(const std::string &key, const ArgList &args);

void error(const std::string &key, const ArgList &args = ArgList());
void info(const std::string &key, const ArgList &args = ArgList());
int question(const std::string &key, const ArgList &args = ArgList());
int yesNoCancel(const std::string &key, const ArgList &args = ArgList());

}  // namespace TMessage
