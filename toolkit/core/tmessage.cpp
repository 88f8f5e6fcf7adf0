// Messages shown in the plain system box until the toolkit's own message
// popup takes over.
#include "tmessage.h"

#include "texception.h"
#include "tfilepath.h"
#include "tstringtable.h"
#include "wsmessagebox.h"

namespace TMessage {

Arg::Arg(const std::string &text) : m_text(toWideString(text)) {}
Arg::Arg(const TFilePath &path) : m_text(path.getWideString()) {}

std::wstring makeText(const std::string &key, const ArgList &args) {
  std::wstring text = TStringTable::translate(key);
  size_t first = text.find_first_not_of(L" \t");
  size_t last = text.find_last_not_of(L" \t");
  text = first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r') continue;
    if (c == L'\t') {
      out += L"    ";
    } else if (c == L'%' && i + 1 < text.size()) {
      wchar_t d = text[++i];
      if (d >= L'1' && d <= L'9') {
        int index = d - L'1';
        if (index < args.getCount())
          out += args.getString(index);
        else
          out += std::wstring{L'%', d};
      } else {
        out += d;
      }
    } else {
      out += c;
    }
  }
  return out;
}

void error(const std::string &key, const ArgList &args) {
  ws::messageBox(TStringTable::translate("PU_Error"), makeText(key, args));
}

void info(const std::string &key, const ArgList &args) {
  ws::messageBox(TStringTable::translate("Info"), makeText(key, args));
}

int question(const std::string &key, const ArgList &args) {
  ws::messageBox(TStringTable::translate("PU_Question"), makeText(key, args));
  return No;
}

int yesNoCancel(const std::string &key, const ArgList &args) {
  ws::messageBox(TStringTable::translate("PU_Question"), makeText(key, args));
  return Cancel;
}

}  // namespace TMessage
