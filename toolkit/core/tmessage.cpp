/*
 * Turns a string-table key with its arguments into lines of text and shows them in a modal box
 * that reports which button was pressed. The public calls at the end go through show(), which logs
 * the message, then either hands the joined text to the system box or builds a MessagePopup and
 * runs it until it closes. The result is the index of the button in the list given, or -1 when
 * none was pressed. The callers map that index to an Answer, so the order of their button lists
 * matters.
 */
#include "tmessage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "qkconsts.h"
#include "tbutton.h"
#include "tcommandsource.h"
#include "texception.h"
#include "tfilepath.h"
#include "tmainshell.h"
#include "tmodalpopup.h"
#include "tstringtable.h"
#include "twidgetimp.h"
#include "wsmessagebox.h"
#include "wswindow.h"

namespace TMessage {

Arg::Arg(const std::string &text) : m_text(toWideString(text)) {}
// A file name shows on one line, whatever bytes it holds.
Arg::Arg(const TFilePath &path) : m_text(toOneLine(path.getWideString())) {}

// One pass over the translation. An argument is appended as it is and not scanned again, so a "%1"
// or a line feed inside it stays in the line. Trimming comes before the replacement, so an
// argument keeps its own blanks.
std::vector<std::wstring> makeLines(const std::string &key, const ArgList &args) {
  std::wstring text = TStringTable::translate(key);
  size_t first = text.find_first_not_of(L" \t");
  size_t last = text.find_last_not_of(L" \t");
  std::vector<std::wstring> lines;
  // A blank text must leave here: substr throws when its start is npos.
  if (first == std::wstring::npos) return lines;
  text = text.substr(first, last - first + 1);
  std::wstring line;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\n') {
      lines.push_back(line);
      line.clear();
    } else if (c == L'\r') {
      continue;
    } else if (c == L'\t') {
      line += L"    ";
    } else if (c == L'%' && i + 1 < text.size() && text[i + 1] != L'\n') {
      // A "%" that ends the text or stands before a line feed does not get here and is kept by the
      // last branch. "%%" gives "%".
      wchar_t d = text[++i];
      if (d >= L'1' && d <= L'9') {
        // "%1" is argument 0. With two arguments "%3" gives index 2, which is not below the count,
        // so "%3" stays in the text.
        int index = d - L'1';
        if (index < args.getCount())
          line += args.getString(index);
        else
          line += std::wstring{L'%', d};
      } else {
        line += d;
      }
    } else {
      line += c;
    }
  }
  // The last line has no line feed to end it. A text ending in one gives an empty last line, since
  // only spaces and tabulators were trimmed.
  lines.push_back(line);
  return lines;
}

std::wstring makeText(const std::string &key, const ArgList &args) {
  std::wstring out;
  for (const std::wstring &line : makeLines(key, args)) {
    if (!out.empty()) out += L'\n';
    out += line;
  }
  return out;
}

// Each pass removes at least one character, so the loop ends even when a single character is wider
// than the width. Nothing is dropped: the pieces joined give the line again. With one unit per
// character and width 5, "ab/cdefg" first fits "ab/cd", goes back to the separator and gives "ab/"
// and "cdefg".
std::vector<std::wstring> wrapLine(const std::wstring &line, int width,
                                   const std::function<int(const std::wstring &)> &measure) {
  std::vector<std::wstring> pieces;
  std::wstring rest = line;
  while (rest.size() > 1 && measure(rest) > width) {
    // The longest start that fits.
    size_t lo = 1, hi = rest.size() - 1;
    while (lo < hi) {
      // Rounded up so that lo moves on: with lo 1 and hi 2, rounding down would give 1 again and
      // never end. The search relies on a longer start not measuring narrower.
      size_t mid = (lo + hi + 1) / 2;
      if (measure(rest.substr(0, mid)) <= width)
        lo = mid;
      else
        hi = mid - 1;
    }
    size_t cut = lo;
    size_t separator = rest.find_last_of(L" /\\", lo - 1);
    // A separator at position 0 does not count, or the piece would be that character alone.
    if (separator != std::wstring::npos && separator > 0) cut = separator + 1;
    pieces.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
  }
  pieces.push_back(rest);
  return pieces;
}

}  // namespace TMessage

namespace {

// A box keeps kScreenMargin pixels from the screen's sides; its width is its
// widest line's and kTextMargin more.
const int kScreenMargin = 20, kTextMargin = 30;

// A button of the box: the keys typed on it are the box's.
class BoxButton final : public TButton {
public:
  using TButton::TButton;
  void keyDown(int key, unsigned long shift, const TPoint &pos) override { getParent()->keyDown(key, shift, pos); }
};

class MessagePopup final : public TModalPopup {
public:
  class Action final : public TGenericCommandAction {
  public:
    Action(MessagePopup *box, int index) : m_box(box), m_index(index) {}
    // The answer is stored before the box closes, because run() returns m_answer once the loop of
    // popup() has ended.
    void execute() override {
      m_box->m_answer = m_index;
      m_box->close();
    }
    TGenericCommandAction *clone() const override { return new Action(m_box, m_index); }

  private:
    MessagePopup *m_box;
    int m_index;
  };

  MessagePopup(const std::string &title, const std::string &key, const TMessage::ArgList &args,
               const std::vector<std::string> &buttons)
      : TModalPopup(TMainshell::theShell, title, true, false, false) {
    setBackgroundColor(QkConsts::Gray210);
    setCaption(title);
    setText(key, args);
    for (size_t i = 0; i < buttons.size(); ++i) {
      auto *button = new BoxButton(this, buttons[i]);
      button->addAction(new Action(this, int(i)));
      m_buttons.push_back(button);
    }
  }

  int run() {
    TDimension screen = getScreenSize(), size = getPreferredSize();
    // Centred on the program's window (on the screen when it is not shown),
    // and inside the screen.
    ws::Rect over{0, 0, screen.lx, screen.ly};
    unsigned long main = TWidgetImp::getMainWindow();
    if (main && ws::isVisible(main)) over = ws::getScreenRect(main);
    int x = over.left + (over.width() - size.lx) / 2, y = over.top + (over.height() - size.ly) / 2;
    // The minimum comes first, so a box wider than the screen starts at 0. On a screen 1000 wide,
    // a box of 300 meant for x 850 goes to 700.
    x = std::max(0, std::min(x, screen.lx - size.lx));
    y = std::max(0, std::min(y, screen.ly - size.ly));
    popup(TPoint(x, y));
    processAllPendingMessages();
    return m_answer;
  }

  // Return answers with the first button; Escape closes the box as its
  // close button does.
  void keyDown(int key, unsigned long, const TPoint &) override {
    // Escape leaves m_answer at -1, as does Return in a box without buttons.
    if (key == 13 && !m_buttons.empty()) m_answer = 0;
    if (key == 13 || key == 27) close();
  }

  void draw() override {
    setColor(TWidget::Black);
    int c = int(m_lines.size());
    if (c > 0) {
      int h = getTextSize(m_lines[0]).ly;
      // The lines share the space above the bottom 50 pixels, with equal gaps around them. Height
      // 123 and two lines of 16 give a gap of 13, and as y points up the lines are drawn at 94 and
      // 65.
      int gap = (getLy() - c * h - 50) / (c + 1);
      for (int i = 1; i <= c; ++i) {
        const std::wstring &line = m_lines[size_t(i - 1)];
        int width = getTextSize(line).lx;
        drawText(TPoint((getLx() - width) / 2, getLy() - i * (gap + h)), line);
      }
    }
    setColor(QkConsts::Gray150);
    drawLine(TPoint(0, 46), TPoint(getLx() - 1, 46));
  }

  void configureNotify(const TDimension &size) override {
    int n = int(m_buttons.size());
    // Also keeps m_buttons[0] below from being read in an empty list.
    if (n == 0) return;
    int w = m_buttons[0]->getLx();
    // Equal gaps at the sides and between the buttons: width 300 with two buttons of 60 gives gaps
    // of 60 and x positions 60 and 180.
    int gap = (size.lx - n * w) / (n + 1);
    for (int i = 0; i < n; ++i) {
      int x = i * w + (i + 1) * gap;
      m_buttons[size_t(i)]->setGeometry(TRect(x, 10, x + 60, 35));
    }
  }

  TDimension getPreferredSize() override {
    return TDimension(m_width, m_height + getTitlebarHeight() - 18);
  }

  const std::vector<TButton *> &buttons() const { return m_buttons; }

private:
  void setText(const std::string &key, const TMessage::ArgList &args) {
    // A line wider than the screen allows (a long path) wraps.
    int widest = std::max(100, getScreenSize().lx - 2 * kScreenMargin - kTextMargin);
    auto measure = [this](const std::wstring &text) { return getTextSize(text).lx; };
    m_lines.clear();
    for (const std::wstring &line : TMessage::makeLines(key, args))
      for (std::wstring &piece : TMessage::wrapLine(line, widest, measure)) m_lines.push_back(std::move(piece));
    int n = 0;
    for (const std::wstring &line : m_lines) {
      ++n;
      TDimension size = getTextSize(line);
      m_width = std::max(m_width, size.lx + kTextMargin);
      // Overwritten for each line, so the last one decides: n lines, n + 1 gaps of half a line,
      // and 67 pixels more. The width instead only grows from its starting 300.
      m_height = (n + 1) * (size.ly / 2) + n * size.ly + 67;
    }
  }

  std::vector<TButton *> m_buttons;
  std::vector<std::wstring> m_lines;
  int m_answer = -1;
  int m_width = 300, m_height = 200;
};

// For tests: when KOVSTUDIO_MESSAGE_LOG names a file, every box appends a
// line to it: its key and arguments, separated by tabulators.
void logMessage(const std::string &key, const TMessage::ArgList &args) {
  const char *file = std::getenv("KOVSTUDIO_MESSAGE_LOG");
  if (!file || !*file) return;
  std::ofstream out(file, std::ios::app);
  std::string name = key;
  // Line feeds become spaces so that one message stays one line of the log.
  std::replace(name.begin(), name.end(), '\n', ' ');
  out << name;
  for (int i = 0; i < args.getCount(); ++i) {
    std::string text = toUtf8String(args.getString(i));
    std::replace(text.begin(), text.end(), '\n', ' ');
    out << '\t' << text;
  }
  out << '\n';
}

// The modal box over the running toolkit, or the plain system box before
// the main window exists (or when a test replaced the system box).
int show(const std::string &title, const std::string &key, const TMessage::ArgList &args,
         const std::vector<std::string> &buttons) {
  // Logged before either box, as both may block until they are answered.
  logMessage(key, args);
  if (!TMainshell::theShell || !TWidgetImp::getMainWindow() || !ws::isOpen() ||
      ws::hasMessageBoxHook()) {
    ws::messageBox(TStringTable::translate(title), TMessage::makeText(key, args));
    return -1;
  }
  MessagePopup box(title, key, args, buttons);
  return box.run();
}

}  // namespace

namespace TMessage {

void error(const std::string &key, const ArgList &args) { show("PU_Error", key, args, {"OK"}); }

void info(const std::string &key, const ArgList &args) { show("Info", key, args, {"OK"}); }

int question(const std::string &key, const ArgList &args) {
  // Index 0 is "QM_Yes". Index 1 and the -1 of a closed box or of the system box both give No.
  return show("PU_Question", key, args, {"QM_Yes", "QM_No"}) == 0 ? Yes : No;
}

int yesNoCancel(const std::string &key, const ArgList &args) {
  // Button indexes are not Answer values: index 0 becomes Yes (1) and index 1 becomes No (0).
  // Index 2 and -1 both become Cancel.
  switch (show("PU_Question", key, args, {"QM_Yes", "QM_No", "QM_Cancel"})) {
  case 0: return Yes;
  case 1: return No;
  default: return Cancel;
  }
}

}  // namespace TMessage
