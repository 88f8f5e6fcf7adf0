#pragma once
// TTextField: a one-line editor of wide text with a caret, a selection and
// horizontal scrolling; it notifies its actions after every edit.
// TTextListener: how the input method asks a text-entry widget for its
// caret. Positions y up.
//
// A text field takes part in the focus cycle and, while focused, receives
// the keys instead of the shortcuts, but for the other Ctrl keys: Ctrl+C/X/V
// move text through the X CLIPBOARD, Ctrl+A selects all, a selection made
// with the mouse, Shift+arrows or Shift+Home/End is offered as PRIMARY, and
// a middle click pastes PRIMARY at the click. Enter gives the keys back.
#include <string>
#include <unordered_map>
#include <vector>

#include "twidget.h"

class TTextListener {
public:
  virtual ~TTextListener() = default;
  // The caret's position in the widget (native pixels) and the font height.
  virtual bool getCaret(TPoint &position, int &fontHeight) = 0;
};

class TTextField : public TWidget, public TTextListener {
public:
  class Action {
  public:
    virtual ~Action() = default;
    virtual void notify(const std::wstring &text) = 0;
  };

  // White background; the parent sets the geometry.
  TTextField(TWidget *parent, const std::string &name);
  ~TTextField() override;

  void onFocusChange(bool on) override;
  void draw() override;
  void leftButtonDown(const TMouseEvent &event) override;
  void leftButtonDrag(const TMouseEvent &event) override;
  void leftButtonDoubleClick(const TMouseEvent &event) override;
  // Pastes PRIMARY at the click.
  void middleButtonDown(const TMouseEvent &event) override;
  void keyDown(int key, unsigned long shift, const TPoint &pos) override;
  // 2: a stop of the focus cycle.
  int getFocusHandling() override { return 2; }
  // Removes any selection (the composition replaces it), then answers the
  // caret's place.
  bool getCaret(TPoint &position, int &fontHeight) override;

  // While the field has the keys, gives them to its window's widget: the
  // main shell (the room) or the popup it lies in. Enter does this.
  void giveKeysBack();

  // Removes the selection, inserts the text at the caret, notifies.
  virtual void pasteText(const std::wstring &text);
  // The selected text, or the whole text without a selection.
  virtual std::wstring copyText();
  // With a selection: removes and answers it (no notification); without
  // one: answers an empty text.
  virtual std::wstring cutText();

  const std::wstring &getText() const { return m_text; }
  // Replaces the text; caret, selection and offset go to 0. No notification.
  void setText(const std::wstring &text);
  // The UTF-8 text decoded (invalid bytes become U+FFFD).
  void setText(const std::string &text);
  // 0 <= start <= end <= text length.
  void select(int start, int end);
  void selectAll();
  // Owned; notified in the order added.
  void addAction(Action *action);
  // Replaces the text and selects all of it. No notification.
  void onDrop(const std::wstring &text);

  int getCaretIndex() const { return m_caret; }
  int getSelectionStart() const { return m_selStart; }
  int getSelectionEnd() const { return m_selEnd; }
  bool hasSelection() const { return m_selStart < m_selEnd; }
  int getOffset() const { return m_offset; }

  // The character index nearest to x (widget pixels), from the offset.
  int xToIndex(int x);
  // Scrolls so that the caret is visible.
  void updateOffset();
  // Width in pixels of count characters from index first (per-character
  // widths of the widget's font).
  int textWidth(int first, int count);

protected:
  // Notifies every action with the text.
  virtual void sendCommand();
  void deleteSelection();
  // Offers the selection to other programs as PRIMARY.
  void offerPrimary();
  // Tells the input method where the caret is, when it composes for us.
  void placeInputMethod();

  std::wstring m_text;
  int m_caret = 0, m_selStart = 0, m_selEnd = 0, m_offset = 0;
  int m_textShift = 1;

private:
  int charWidth(wchar_t c);
  std::vector<Action *> m_actions;
  std::unordered_map<wchar_t, int> m_widths;
  std::string m_widthsFont;
  int m_widthsSize = -1;
};

// Copy (3), cut (24) and paste (22) of a focused text field through the X
// CLIPBOARD, as the keyboard routine calls it. Paste waits at most
// timeoutMs for the owner; no owner or no answer pastes nothing.
void textFieldClipboard(TTextField *field, int character, int timeoutMs = 1000);
