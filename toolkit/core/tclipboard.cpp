#include "tclipboard.h"

#include "texception.h"
#include "wsselection.h"

TClipboard *TClipboard::instance() {
  static TClipboard clipboard;  // its payload goes at the end of the process
  return &clipboard;
}

void TClipboard::setData(const TDataP &data) {
  TDataP held = data;  // raised before the old payload is released
  m_data = held;
  if (auto *text = dynamic_cast<TTextData *>(held.getPointer())) {
    m_offersText = ws::setSelectionText(ws::Selection::Clipboard, toUtf8String(text->getText()));
  } else if (m_offersText) {
    // Other programs would paste a text that is no longer on our clipboard.
    ws::clearSelection(ws::Selection::Clipboard);
    m_offersText = false;
  }
}
