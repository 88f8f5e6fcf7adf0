/*
 * Implements a one-line text editor whose state is the text, a caret index, a selection range and
 * the offset of the first character shown. Mouse and key handlers change these directly or through
 * deleteSelection and pasteText; typed and pasted edits end in sendCommand, which notifies the
 * actions. textWidth and xToIndex convert between indices and pixels with cached character widths.
 * After an edit, updateOffset must run before placeInputMethod, which measures from the offset.
 * Hooks installed with the first field let the toolkit recognise text fields and reach their
 * clipboard routine.
 */
#include "ttextfield.h"

#include <algorithm>

#include "qkconsts.h"
#include "texception.h"
#include "tkeyboard.h"
#include "ttoolkithooks.h"
#include "twidgetimp.h"
#include "wsselection.h"
#include "wswindow.h"

namespace {

TTextField *asTextField(TWidget *widget) { return dynamic_cast<TTextField *>(widget); }

void installHooks() {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  hooks.isTextField = [](TWidget *w) { return asTextField(w) != nullptr; };
  hooks.isTextListener = [](TWidget *w) { return dynamic_cast<TTextListener *>(w) != nullptr; };
  hooks.textFieldClipboard = [](TWidget *w, int c) {
    if (TTextField *field = asTextField(w)) textFieldClipboard(field, c);
  };
}

}  // namespace

void textFieldClipboard(TTextField *field, int character, int timeoutMs) {
  if (character == 3 || character == 24) {
    // Copy without a selection takes the whole text, while cut then takes nothing; an empty result
    // leaves the clipboard as it was.
    std::wstring text = character == 3 ? field->copyText() : field->cutText();
    if (!text.empty()) ws::setSelectionText(ws::Selection::Clipboard, toUtf8String(text));
  } else if (character == 22) {
    std::string utf8;
    if (ws::readSelectionText(ws::Selection::Clipboard, utf8, timeoutMs))
      field->pasteText(toWideString(utf8));
  }
}

TTextField::TTextField(TWidget *parent, const std::string &name) : TWidget(parent, name) {
  setBackgroundColor(TWidget::White);
  static bool installed = (installHooks(), true);
  (void)installed;
}

TTextField::~TTextField() {
  enableIme(this, false);
  for (Action *action : m_actions) delete action;
}

int TTextField::charWidth(wchar_t c) {
  // Cached widths hold for one font name and size; a change of either empties the map, or
  // measuring would go on with the old font's widths.
  if (m_widthsFont != getFontName() || m_widthsSize != getFontSize()) {
    m_widths.clear();
    m_widthsFont = getFontName();
    m_widthsSize = getFontSize();
  }
  auto it = m_widths.find(c);
  if (it != m_widths.end()) return it->second;
  int w = getTextSize(std::wstring(1, c)).lx;
  m_widths.emplace(c, w);
  return w;
}

int TTextField::textWidth(int first, int count) {
  int width = 0, end = std::min<int>(int(m_text.size()), first + count);
  for (int i = std::max(0, first); i < end; ++i) width += charWidth(m_text[i]);
  return width;
}

int TTextField::xToIndex(int x) {
  if (m_text.empty()) return 0;
  int n = int(m_text.size());
  int i = std::min(std::max(0, m_offset), n), acc = 0;
  int w = i < n ? charWidth(m_text[i]) : 0;
  // Text starts at x 2, and an index is passed once the pointer is beyond the middle of its
  // character. With characters 10 wide and offset 0, x 6 gives 6 - 2 = 4, not above 5, so index 0;
  // x 8 gives 6 and so index 1.
  while (i < n && (x - 2) - acc > w / 2) {
    acc += w;
    ++i;
    w = i < n ? charWidth(m_text[i]) : 0;
  }
  return i;
}

void TTextField::updateOffset() {
  int length = int(m_text.size());
  if (m_caret < m_offset) {
    m_offset = m_caret;
    return;
  }
  int n = std::min(length - m_offset, m_caret - m_offset);
  if (n <= 0) return;
  // The same walk as measuring n characters from each offset, with a
  // running sum instead of measuring again.
  int width = textWidth(m_offset, n), limit = getLx() - 4;
  while (width >= limit && m_offset < length) {
    width -= charWidth(m_text[m_offset]);
    if (m_offset + n < length) width += charWidth(m_text[m_offset + n]);
    ++m_offset;
  }
}

void TTextField::deleteSelection() {
  if (!hasSelection()) return;
  // select stores its range unchecked, so both ends are clamped to the text. The caret goes to the
  // start, where callers insert; notifying is left to them.
  int start = std::clamp(m_selStart, 0, int(m_text.size()));
  int end = std::clamp(m_selEnd, start, int(m_text.size()));
  m_text.erase(start, end - start);
  m_caret = start;
  m_selStart = m_selEnd = 0;
}

void TTextField::offerPrimary() {
  // The test matters, because copyText answers the whole text when nothing is selected.
  if (hasSelection()) ws::setSelectionText(ws::Selection::Primary, toUtf8String(copyText()));
}

void TTextField::placeInputMethod() {
  if (!isImeEnabled(this)) return;
  int n = std::min(std::max(0, m_caret - m_offset), int(m_text.size()) - m_offset);
  int x = n > 0 ? textWidth(m_offset, n) : 0;
  int h = getTextSize(std::wstring(L"A")).ly;
  setImePosition(x + 2, 0, h + 6);
}

void TTextField::sendCommand() {
  // A copy, so that each action gets the same text even when one of them changes the field.
  std::wstring text = m_text;
  for (Action *action : m_actions) action->notify(text);
}

void TTextField::setText(const std::wstring &text) {
  m_text = text;
  m_caret = m_selStart = m_selEnd = m_offset = 0;
  invalidate();
}

void TTextField::setText(const std::string &text) { setText(toWideString(text)); }

void TTextField::select(int start, int end) {
  m_selStart = start;
  m_selEnd = end;
  invalidate();
}

void TTextField::selectAll() { select(0, int(m_text.size())); }

void TTextField::addAction(Action *action) { m_actions.push_back(action); }

void TTextField::onDrop(const std::wstring &text) {
  m_text = text;
  m_caret = 0;
  m_selStart = 0;
  m_selEnd = int(m_text.size());
  invalidate();
}

// Gaining the focus selects the whole text, so that a character typed next replaces it; losing it
// clears the selection and turns the input method off.
void TTextField::onFocusChange(bool on) {
  m_selStart = 0;
  if (on) {
    m_selEnd = int(m_text.size());
    enableIme(this, true);
    placeInputMethod();
  } else {
    m_selEnd = 0;
    closeImeWindow();
    enableIme(this, false);
  }
  m_offset = 0;
  invalidate();
}

void TTextField::draw() {
  int lx = getLx(), ly = getLy();
  (void)lx;
  int length = int(m_text.size());
  int visibleLength = m_offset < length ? length - m_offset : 0;
  int th = getTextSize(std::string("a")).ly;
  int y = (ly - th) / 2 + m_textShift;
  int top = std::min(ly - 2, y + th - 1);
  // Selection ends are counted from the offset and cut to what is visible: selection 2 to 6 with
  // offset 4 gives s0 0 and s1 2.
  int s0 = std::max(0, m_selStart - m_offset), s1 = std::min(visibleLength, m_selEnd - m_offset);
  if (s0 < s1) {
    int x0 = 2 + textWidth(m_offset, s0);
    setColor(QkConsts::Cyan);
    fillRect(x0, 1, x0 + textWidth(m_offset + s0, s1 - s0), top);
  }
  if (visibleLength > 0) {
    setColor(TWidget::Black);
    // Only what fits is handed to the font.
    int count = 0, width = 0;
    while (count < visibleLength && width < lx) width += charWidth(m_text[m_offset + count++]);
    drawText(TPoint(2, y), m_text.substr(m_offset, count));
  }
  int c = m_caret - m_offset;
  // c equals visibleLength when the caret stands after the last character; it is negative when the
  // caret is scrolled off at the left, and then none is drawn.
  if (getFocusOwner() == this && c >= 0 && c <= visibleLength) {
    int cx = 2 + textWidth(m_offset, c);
    setColor(QkConsts::Blue);
    drawLine(TPoint(cx, 1), TPoint(cx, top));
  }
}

void TTextField::leftButtonDown(const TMouseEvent &event) {
  closeImeWindow();
  m_selStart = m_selEnd = 0;
  m_caret = xToIndex(event.m_pos.x);
  setFocusOwner(this);
  invalidate();
}

void TTextField::leftButtonDrag(const TMouseEvent &event) {
  int i = xToIndex(event.m_pos.x);
  // The first step of a drag spans from the caret set by the press; later steps widen the range
  // with min and max, so moving back does not narrow it.
  if (!hasSelection()) {
    m_selStart = std::min(m_caret, i);
    m_selEnd = std::max(m_caret, i);
  } else {
    m_selStart = std::min(m_selStart, i);
    m_selEnd = std::max(m_selEnd, i);
  }
  m_caret = i;
  offerPrimary();
  invalidate();
}

void TTextField::leftButtonDoubleClick(const TMouseEvent &) {
  closeImeWindow();
  selectAll();
  offerPrimary();
  setFocusOwner(this);
  invalidate();
}

void TTextField::middleButtonDown(const TMouseEvent &event) {
  std::string utf8;
  if (!ws::readSelectionText(ws::Selection::Primary, utf8, 1000)) return;
  // The read above comes first, so a failed one changes nothing. The selection is dropped so that
  // pasteText inserts at the click instead of replacing it.
  m_selStart = m_selEnd = 0;
  m_caret = xToIndex(event.m_pos.x);
  pasteText(toWideString(utf8));
}

void TTextField::keyDown(int key, unsigned long shift, const TPoint &) {
  bool shifted = (shift & 1) != 0;
  int length = int(m_text.size());
  switch (key) {
  case 8:
  case -22:
    if (hasSelection())
      deleteSelection();
    else if (key == 8 && m_caret > 0)
      m_text.erase(--m_caret, 1);
    else if (key == -22 && m_caret < length)
      m_text.erase(m_caret, 1);
    sendCommand();
    break;
  case 18:
    // Left moves the caret first, then selects the character it passed: from caret 5, shift gives
    // caret 4 and selection 4 to 5. Right selects before it moves, so caret 4 gives selection 4 to
    // 5 and then caret 5.
    if (m_caret > 0) --m_caret;
    if (shifted) {
      if (!hasSelection())
        m_selStart = m_caret, m_selEnd = std::min(m_caret + 1, length);
      else
        m_selStart = std::min(m_selStart, m_caret), m_selEnd = std::max(m_selEnd, m_caret);
      offerPrimary();
    } else {
      m_selStart = m_selEnd = 0;
    }
    break;
  case 19:
    if (shifted) {
      if (!hasSelection())
        m_selStart = m_caret, m_selEnd = std::min(m_caret + 1, length);
      else
        m_selStart = std::min(m_selStart, m_caret),
        m_selEnd = std::min(std::max(m_selEnd, m_caret + 1), length);
      offerPrimary();
    } else {
      m_selStart = m_selEnd = 0;
    }
    if (m_caret < length) ++m_caret;
    break;
  case 22:
  case 23: {
    // Home and End; with shift the selection grows to the text's end.
    int to = key == 22 ? 0 : length;
    if (shifted && to != m_caret) {
      // With caret 3 in a text of 8, Shift+End selects 3 to 8; a selection 3 to 5 with caret 5
      // becomes 0 to 5 on Shift+Home.
      int start = hasSelection() ? std::min(m_selStart, m_caret) : m_caret;
      int end = hasSelection() ? std::max(m_selEnd, m_caret) : m_caret;
      m_selStart = std::min(start, to);
      m_selEnd = std::max(end, to);
      offerPrimary();
    } else if (!shifted) {
      m_selStart = m_selEnd = 0;
    }
    m_caret = to;
    break;
  }
  case 1:
    // Ctrl+A
    selectAll();
    offerPrimary();
    break;
  case 13:
    giveKeysBack();
    break;
  default:
    if ((key >= 32 && key <= 127) || key >= 256) {
      // Must precede the insertion, as it moves the caret to where the selection began.
      deleteSelection();
      m_text.insert(m_text.begin() + m_caret, wchar_t(key));
      ++m_caret;
      sendCommand();
    }
    break;
  }
  invalidate();
  // The input method's position is measured from the offset, so scrolling is settled first.
  updateOffset();
  placeInputMethod();
}

void TTextField::giveKeysBack() {
  TWidgetImp *imp = getImp();
  if (getFocusOwner() != this || !imp || !imp->m_window) return;
  TWidget *window = TWidgetImp::widgetOf(ws::getTopLevel(imp->m_window));
  if (window && window != this) setFocusOwner(window);
}

bool TTextField::getCaret(TPoint &position, int &fontHeight) {
  // Pasting an empty text removes the selection and updates the offset before the caret is
  // measured; it also notifies the actions, even when the text stays the same.
  pasteText(std::wstring());
  int length = int(m_text.size());
  int w = 0, h = 0;
  int n = m_offset < length ? std::min(std::max(0, m_caret - m_offset), length - m_offset) : 0;
  if (n > 0) {
    TDimension size = getTextSize(m_text.substr(m_offset, n));
    w = size.lx;
    h = size.ly;
  } else {
    h = getTextSize(std::wstring(L"A")).ly;
  }
  position = TPoint(w + 2, 0);
  fontHeight = h + 6;
  return true;
}

void TTextField::pasteText(const std::wstring &text) {
  deleteSelection();
  // Inserting past the end would throw, so the caret is clamped first.
  m_caret = std::clamp(m_caret, 0, int(m_text.size()));
  m_text.insert(size_t(m_caret), text);
  m_caret += int(text.size());
  sendCommand();
  invalidate();
  updateOffset();
}

std::wstring TTextField::copyText() {
  if (!hasSelection()) return m_text;
  int start = std::clamp(m_selStart, 0, int(m_text.size()));
  int end = std::clamp(m_selEnd, start, int(m_text.size()));
  return m_text.substr(start, end - start);
}

std::wstring TTextField::cutText() {
  if (!hasSelection()) return std::wstring();
  // Taken before deleteSelection, which clears the range that copyText reads.
  std::wstring cut = copyText();
  deleteSelection();
  updateOffset();
  invalidate();
  return cut;
}
