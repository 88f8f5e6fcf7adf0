#pragma once
// Modal messages: a string-table key with up to three arguments, shown in a
// modal box over the main window until one of its buttons is pressed.
// Before the toolkit has a main window (or without a display) the plain
// system box shows the same text.
#include <functional>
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

// The lines of the key's translation: blanks (spaces, tabulators) trimmed
// from both ends of the whole text, split at line feeds, carriage returns
// dropped, a tabulator made four spaces, "%1".."%9" replaced by the
// arguments present (the others stay as they are), "%" followed by any other
// character giving that character. An empty text gives no lines.
std::vector<std::wstring> makeLines(const std::string &key, const ArgList &args);
// The same lines joined with line feeds.
std::wstring makeText(const std::string &key, const ArgList &args);
// A line cut into pieces no wider than `width` as `measure` gives it: each
// after the last space or path separator that fits, else after the last
// character that fits (one character at least). A line that fits stays
// whole.
std::vector<std::wstring> wrapLine(const std::wstring &line, int width,
                                   const std::function<int(const std::wstring &)> &measure);

// Title "PU_Error", button "OK".
void error(const std::string &key, const ArgList &args = ArgList());
// Title "Info", button "OK".
void info(const std::string &key, const ArgList &args = ArgList());
// Title "PU_Question", buttons "QM_Yes" and "QM_No": Yes (1) when Yes was
// pressed, else No (0), also for a box closed without a button.
int question(const std::string &key, const ArgList &args = ArgList());
// Buttons "QM_Yes", "QM_No", "QM_Cancel": Yes, No, or Cancel (-1) for
// Cancel and for a box closed without a button.
int yesNoCancel(const std::string &key, const ArgList &args = ArgList());

}  // namespace TMessage
