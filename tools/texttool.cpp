/*
 * Keeps typed text as a list of glyphs until it is merged into the drawing as strokes. A press
 * opens a text box at m_origin, and keys insert into or delete from m_chars at m_caret; each such
 * change runs layout(), which sets the positions and then the caret point and the box. commit()
 * merges placed copies of the glyphs and hands an UndoTextTool the new strokes with the fills
 * before and after. When there is no drawing to write into, the text stays pending. Positions are
 * worked out as if the text were not turned; frameToView() and viewToFrame() convert for turned
 * text.
 */
#include "texttool.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "tapplication.h"
#include "tenv.h"
#include "texception.h"
#include "tfont.h"
#include "tgl.h"
#include "tguicommand.h"
#include "tkeyboard.h"
#include "tmainshell.h"
#include "tmessage.h"
#include "tobserverregistry.h"
#include "toolutils.h"
#include "tregion.h"
#include "tscenemodel.h"
#include "tstroke.h"
#include "tundo.h"
#include "tvectorpalette.h"
#include "tvectorrenderdata.h"

namespace {

// Toolkit key codes.
enum : int {
  KeyBackspace = 8, KeyEnter = 13, KeyLeft = 18, KeyRight = 19, KeyUp = 20, KeyDown = 21, KeyHome = 22,
  KeyEnd = 23, KeyPageUp = 24, KeyPageDown = 25, KeyEscape = 27, KeyDelete = -22, KeyInsert = -23
};

const TRectD NoBox(0, 0, 0, 0);

bool contains(const TRectD &box, const TPointD &p) {
  return box.x0 <= p.x && p.x <= box.x1 && box.y0 <= p.y && p.y <= box.y1;
}

TEnv::StringVar &currentFontSetting() {
  static TEnv::StringVar setting("CurrentFont", "MS UI Gothic");
  return setting;
}

// Fills the regions with the style from the top level down, leaving every
// other level of nesting open (the holes of letters).
void paintRegions(TRegion *region, int style, bool paint) {
  region->setStyle(paint ? style : 0);
  for (int i = 0; i < region->getSubregionCount(); ++i) paintRegions(region->getSubregion(i), style, !paint);
}

// The undo or redo command whose key typed the control character, else
// empty.
std::string undoCommandOf(int code, unsigned shift) {
  // Control characters 1 to 26 stand for the letters A to Z: code 26 without a modifier gives
  // "Ctrl+Z", with one "Ctrl+Shift+Z".
  if (code < 1 || code > 26) return std::string();
  const std::string key = std::string(shift ? "Ctrl+Shift+" : "Ctrl+") + char('A' + code - 1);
  for (const char *command : {"MI_Undo", "MI_Redo"})
    if (TMainshell::getAccelerator(command) == key) return command;
  return std::string();
}

TextTool g_textTool;

}  // namespace

// --- UndoTextTool

UndoTextTool::UndoTextTool(std::vector<std::unique_ptr<TStroke>> strokes, ToolUtils::RegionStyles before,
                           ToolUtils::RegionStyles after, std::vector<ToolUtils::CreatedFrame> created)
    : m_strokes(std::move(strokes)), m_before(std::move(before)), m_after(std::move(after)),
      m_created(std::move(created)) {
  // Taken from the application at this moment, so the record must be made while the edited drawing
  // is current.
  TApplication::instance()->getEditPosition(m_position);
}

UndoTextTool::~UndoTextTool() = default;

int UndoTextTool::getSize() const {
  return 564 + 16 * int(m_before.capacity() + m_after.capacity()) + 12 * int(m_strokes.capacity()) +
         ToolUtils::heldBytes(m_created);
}

void UndoTextTool::undo() const {
  TVectorImageP image = ToolUtils::imageAt(m_position);
  if (!image) return;
  for (const auto &saved : m_strokes) {
    TStroke *stroke = image->getStrokeById(saved->getId());
    // Gone since: stop here, restore nothing further.
    if (!stroke) return;
    image->deleteStroke(stroke);
  }
  // The fills follow the deletion, since the regions they belong to depend on the strokes left.
  // Frames made for the text go last, when the drawing needs no more work.
  ToolUtils::restoreAllRegionStyles(image, m_before);
  TApplication::instance()->commitPegbarSpline();
  if (!m_created.empty()) ToolUtils::removeCreatedFrames(m_created);
}

void UndoTextTool::redo() const {
  // Position, then frames, then image: each step relies on the one before to reach the right
  // drawing. Below, copies are added, so the record keeps its own strokes for the next redo, and a
  // stroke already present is not added twice.
  TApplication::instance()->setEditPosition(m_position);
  if (!m_created.empty()) ToolUtils::restoreCreatedFrames(m_created);
  TVectorImageP image(TTool::getOrCreateCurrentImage());
  if (!image) return;
  for (const auto &saved : m_strokes)
    if (!image->getStrokeById(saved->getId())) image->addStroke(new TStroke(*saved), false);
  // A drawing made again by the redo has no regions yet: the fills after
  // the commit need them.
  if (!m_after.empty() || image->isComputedRegionAlmostOnce()) ToolUtils::restoreRegionStyles(image, m_after);
  TApplication::instance()->commitPegbarSpline();
}

// --- TextTool

TextTool::TextTool()
    : TTool("T_Text"), m_fontName("W_ToolOptions_FontName"), m_typeface("W_ToolOptions_TypeFace"),
      m_verticalOption("W_ToolOptions_Vertical", false), m_sizeOption("W_ToolOptions_Size"), m_textBox(NoBox) {
  m_options.bind(m_fontName);
  m_options.bind(m_typeface);
  m_options.bind(m_sizeOption);
  m_options.bind(m_verticalOption);
  bind(-1);
}

TextTool::~TextTool() = default;

TFont *TextTool::font() const { return TFontManager::instance()->getCurrentFont(); }

bool TextTool::hasVerticalGlyphs() const {
  if (m_verticalGlyphsForTests) return true;
  TFont *f = font();
  return f && f->hasVertical();
}

// Turns about the origin of the text: a point 10 units to its right lands 10 units below it. In
// the other modes both maps are the identity.
TAffine TextTool::frameToView() const { return isRotatedMode() ? TRotation(m_origin, -90) : TAffine(); }

TAffine TextTool::viewToFrame() const { return isRotatedMode() ? TRotation(m_origin, 90) : TAffine(); }

void TextTool::repaint() { notifyStageChange(); }

// --- fonts and options

void TextTool::initialise() {
  // Set first, so a failed start is not tried again on each activation; the tool then stays
  // without fonts.
  m_initialised = true;
  TFontManager *manager = TFontManager::instance();
  try {
    manager->loadFontNames();
  } catch (const TFontLibraryLoadingError &e) {
    TMessage::error(toUtf8String(e.getMessage()));
    m_fontsAvailable = false;
    m_cursorId = 4;
    return;
  }
  m_fontsAvailable = true;
  m_cursorId = 29;
  std::vector<std::wstring> families;
  manager->getAllFamilies(families);
  m_fontName.deleteAllValues();
  for (const std::wstring &family : families) m_fontName.addValue(family);
  std::wstring stored = toWideString(currentFontSetting().getValue());
  // The stored family counts only if it is in the list just loaded; otherwise the option keeps the
  // value it has after the refill.
  if (m_fontName.isValue(stored)) m_fontName.setValue(stored);
  setFontName(m_fontName.getValue());
  if (!font()) {
    // No family could be opened: nothing to type with.
    m_fontsAvailable = false;
    m_cursorId = 4;
    return;
  }
  m_sizeOption.deleteAllValues();
  for (const wchar_t *item : {L"36", L"58", L"70", L"86", L"100", L"200"}) m_sizeOption.addValue(item);
  m_sizeOption.setValue(L"70");
  m_size = 70.0;
  updateMetrics();
}

void TextTool::setFontName(const std::wstring &name) {
  if (name == m_family) return;
  TFontManager *manager = TFontManager::instance();
  try {
    manager->setFamily(name);
    m_family = name;
    // The typeface chosen before is kept if the new family has one of that name. Otherwise
    // "Regular" is taken if present, else the value the refilled option shows.
    std::wstring remembered = m_typeface.getValue();
    std::vector<std::wstring> typefaces;
    manager->getAllTypefaces(typefaces);
    m_typeface.deleteAllValues();
    for (const std::wstring &typeface : typefaces) m_typeface.addValue(typeface);
    if (m_typeface.isValue(remembered)) m_typeface.setValue(remembered);
    if (m_typeface.getValue() != remembered) {
      if (m_typeface.isValue(L"Regular")) m_typeface.setValue(L"Regular");
      m_currentTypeface = m_typeface.getValue();
      manager->setTypeface(m_currentTypeface);
    } else {
      m_currentTypeface = remembered;
    }
  } catch (const TFontCreationError &e) {
    TMessage::error(toUtf8String(e.getMessage()));
    // When setFamily() throws, m_family still names the old family, and the option goes back to
    // it.
    if (m_fontName.isValue(m_family)) m_fontName.setValue(m_family);
    return;
  }
  relayout();
  repaint();
  currentFontSetting() = toUtf8String(m_family);
}

void TextTool::setTypeface(const std::wstring &typeface) {
  if (typeface == m_currentTypeface) return;
  try {
    TFontManager::instance()->setTypeface(typeface);
  } catch (const TFontCreationError &e) {
    TMessage::error(toUtf8String(e.getMessage()));
    if (m_typeface.isValue(m_currentTypeface)) m_typeface.setValue(m_currentTypeface);
    return;
  }
  m_currentTypeface = typeface;
  relayout();
  repaint();
}

void TextTool::setTextSize(double size) {
  if (size <= 0 || size == m_size) return;
  double ratio = size / m_size;
  for (TypedChar &c : m_chars) {
    if (c.isBreak()) continue;
    // Scaling the glyphs avoids drawing them again from the font: going from 70 to 100, an advance
    // of 35 becomes 50. Positions are not scaled, as layout(0) works them out anew.
    if (c.m_glyph) c.m_glyph->transform(TScale(ratio), true);
    c.m_advance *= ratio;
  }
  m_size = size;
  updateMetrics();
  layout(0);
  repaint();
}

void TextTool::setVertical(bool vertical) {
  if (vertical == m_vertical) return;
  m_vertical = vertical;
  // Asked before and after the switch. If the answer is the same, the glyphs are kept and only
  // their places change; if not, they are built again.
  bool hadVertical = hasVerticalGlyphs();
  TFontManager::instance()->setVertical(vertical);
  if (hasVerticalGlyphs() == hadVertical) layout(0);
  else relayout();
  repaint();
}

bool TextTool::onPropertyChanged(std::string name) {
  if (!m_fontsAvailable) return false;
  if (name == m_fontName.getName()) setFontName(m_fontName.getValue());
  else if (name == m_typeface.getName()) setTypeface(m_typeface.getValue());
  else if (name == m_sizeOption.getName()) setTextSize(std::wcstol(m_sizeOption.getValue().c_str(), nullptr, 10));
  else if (name == m_verticalOption.getName()) setVertical(m_verticalOption.getValue());
  else return false;
  return true;
}

// The scale and descender of the current font at the current size; a face
// without heights (refused by the font manager) leaves both as they are.
void TextTool::updateMetrics() {
  TFont *f = font();
  if (!f) return;
  double ascender = std::abs(f->getLineAscender()), descender = f->getLineDescender();
  // The offset from the baseline to the bottom of the line, negative for a negative descender:
  // ascender 90, descender -30 and size 60 give -15, so a line reaches from 15 below the baseline
  // to 45 above it.
  if (ascender + std::abs(descender) > 0) m_descenderOffset = m_size * descender / (std::abs(descender) + ascender);
  if (f->getMaxHeight() > 0) m_glyphScale = TScale(m_size / f->getMaxHeight());
}

void TextTool::relayout() {
  updateMetrics();
  for (int i = 0; i < int(m_chars.size()); ++i)
    if (!m_chars[i].isBreak()) buildGlyph(m_chars[i], nextCode(i + 1));
  layout(0);
}

// --- glyphs

void TextTool::buildGlyph(TypedChar &c, int next) const {
  TVectorImageP glyph(new TVectorImage());
  // Set before the font is asked for, so without a font the character is an empty image of no
  // width.
  c.m_glyph = glyph;
  c.m_advance = 0;
  TFont *f = font();
  if (!f) return;
  TPoint advance = f->drawChar(glyph, c.m_code, next);
  glyph->transform(m_glyphScale, true);
  glyph->setPalette(TApplication::instance()->getScene().getPalette());
  for (int i = 0; i < glyph->getStrokeCount(); ++i) glyph->getStroke(i)->setStyle(c.m_style);
  glyph->enableRegionComputing(true);
  glyph->findRegions();
  for (int i = 0; i < glyph->getRegionCount(); ++i) paintRegions(glyph->getRegion(i), c.m_style, true);
  c.m_advance = (m_glyphScale * TPointD(advance.x, advance.y)).x;
}

// The code kerned against at an index: 0 past the end, at a line break or
// when the font does not kern.
int TextTool::nextCode(int index) const {
  TFont *f = font();
  if (!f || !f->hasKerning() || index >= int(m_chars.size()) || m_chars[index].isBreak()) return 0;
  return m_chars[index].m_code;
}

// The character before index gets its advance kerned to the one at index.
void TextTool::rekernBefore(int index) {
  TFont *f = font();
  if (!f || !f->hasKerning() || index <= 0 || m_chars[index - 1].isBreak()) return;
  TPoint d = f->getDistance(m_chars[index - 1].m_code, nextCode(index));
  m_chars[index - 1].m_advance = (m_glyphScale * TPointD(d.x, d.y)).x;
}

void TextTool::typeChar(int code) {
  TypedChar c;
  c.m_code = code;
  c.m_style = TApplication::instance()->getCurrentStyleIndex();
  // Before the insertion, the character at the caret is the one that will follow the new one.
  buildGlyph(c, nextCode(m_caret));
  if (c.m_style >= 10 && c.m_style <= 19) showSketches();
  m_chars.insert(m_chars.begin() + m_caret, c);
  // The character to the left has a new neighbour. Its advance must be right before layout(),
  // which starts from it.
  rekernBefore(m_caret);
  int from = m_caret++;
  layout(from);
  repaint();
}

void TextTool::insertBreak() {
  // The break is an entry of its own with a position but no glyph, so the caret can stand on
  // either side of it.
  TypedChar c;
  c.m_position = TPointD(0, 0);
  m_chars.insert(m_chars.begin() + m_caret, c);
  int from = m_caret++;
  layout(from);
  repaint();
}

void TextTool::deleteAtCaret() {
  if (m_caret >= int(m_chars.size())) return;
  m_chars.erase(m_chars.begin() + m_caret);
  // The neighbours of the gap now meet, so the left one is kerned again; the caret stays before
  // what followed the deleted character.
  rekernBefore(m_caret);
  layout(m_caret);
  repaint();
}

void TextTool::moveCaret(int caret) {
  // Clamped here, so callers may pass one step beyond either end.
  m_caret = std::max(0, std::min(caret, int(m_chars.size())));
  updateCaretPoint();
  repaint();
}

// --- layout

void TextTool::layout(int from) {
  bool column = isColumnMode();
  // Positions are baselines. In a column the first one lies so that the top of its cell touches
  // the origin: with size 60 and offset -15 it is 45 below the origin, and the cell ends at 60
  // below.
  double dx = 0, dy = column ? -m_size - m_descenderOffset : 0;
  // Characters before `from` keep their places; the walk picks up from the last of them. The steps
  // taken here must match those in the loop below, or text typed at the end would land elsewhere
  // than after a full layout.
  if (from > 0 && from <= int(m_chars.size())) {
    const TypedChar &p = m_chars[from - 1];
    double px = p.m_position.x - m_origin.x, py = p.m_position.y - m_origin.y;
    if (column) {
      if (p.isBreak()) dx = px - m_size, dy = -m_size - m_descenderOffset;
      else dx = px, dy = py - m_size;
    } else {
      if (p.isBreak()) dx = 0, dy = py - m_size;
      else dx = px + p.m_advance, dy = py;
    }
  }
  for (int i = std::max(from, 0); i < int(m_chars.size()); ++i) {
    TypedChar &c = m_chars[i];
    c.m_position = m_origin + TPointD(dx, dy);
    if (column) {
      if (c.isBreak()) dx -= m_size, dy = -m_size - m_descenderOffset;
      else dy -= m_size;
    } else {
      if (c.isBreak()) dy -= m_size, dx = 0;
      else dx += c.m_advance;
    }
  }
  updateCaretPoint();
  updateTextBox();
}

void TextTool::updateCaretPoint() {
  bool column = isColumnMode();
  // The caret point is the top of the caret in rows and its left end in columns, as draw() uses
  // it.
  if (m_chars.empty()) {
    m_caretPoint = column ? m_origin : TPointD(m_origin.x, m_origin.y + m_descenderOffset + m_size);
  } else if (m_caret < int(m_chars.size())) {
    const TPointD &p = m_chars[m_caret].m_position;
    m_caretPoint = TPointD(p.x, p.y + m_descenderOffset + m_size);
  } else {
    // Past the last character: after a break the caret stands at the start of the next line or
    // column, which has no entry to take the position from.
    const TypedChar &q = m_chars.back();
    if (column)
      m_caretPoint = q.isBreak() ? TPointD(q.m_position.x - m_size, m_origin.y)
                                 : TPointD(q.m_position.x, q.m_position.y + m_descenderOffset);
    else
      m_caretPoint = q.isBreak() ? TPointD(m_origin.x, q.m_position.y + m_descenderOffset)
                                 : TPointD(q.m_position.x + q.m_advance, q.m_position.y + m_descenderOffset + m_size);
  }
}

void TextTool::updateTextBox() {
  bool column = isColumnMode();
  double line = 0, longest = 0;
  int breaks = 0;
  for (const TypedChar &c : m_chars) {
    // A break ends the line but counts toward the box even when nothing follows it: two breaks at
    // size 70 make rows 210 high.
    if (c.isBreak()) {
      ++breaks;
      line = 0;
    } else {
      line += column ? m_size : c.m_advance;
      longest = std::max(longest, line);
    }
  }
  if (column)
    m_textBox = TRectD(m_origin.x - breaks * m_size, m_origin.y - longest, m_origin.x + m_size, m_origin.y);
  else
    m_textBox = TRectD(m_origin.x, m_origin.y - breaks * m_size + m_descenderOffset, m_origin.x + longest,
                       m_origin.y + m_descenderOffset + m_size);
  const TRectD &b = m_textBox;
  // Empty text still has the size of one line in one direction, so it is not degenerate and gets
  // its margin.
  bool degenerate = (b.x0 == b.x1 && b.y0 == b.y1) || b.x0 > b.x1 || b.y0 > b.y1;
  if (!degenerate) {
    // 15 pixels at the zoom of the last draw(), which corrects the margin when the zoom changes.
    double margin = 15 * m_pixelSize;
    m_textBox = TRectD(b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin);
  }
}

void TextTool::placeCaret(const TPointD &p) {
  int n = int(m_chars.size());
  // The number of the line at p, counted from 0 and rounded below. In rows with the origin at y 0
  // and size 70, p.y = -35 gives (0 + 70 + 35) / 70 - 0.5 = 1, the second line.
  double e = m_vertical ? (m_origin.x - p.x) / m_size + 0.5 : (m_origin.y + m_size - p.y) / m_size - 0.5;
  int line = int(e < 0 ? e - 0.5 : e + 0.5);
  int i = 0;
  for (int breaks = 0; breaks < line && i < n; ++i)
    if (m_chars[i].isBreak()) ++breaks;
  m_caret = n;
  if (line >= 1 && i >= n) {
    updateCaretPoint();
    return;
  }
  double s = m_vertical ? m_origin.y : m_origin.x;
  for (; i < n; ++i) {
    const TypedChar &c = m_chars[i];
    if (c.isBreak()) {
      m_caret = i;
      break;
    }
    if (!m_vertical) {
      double next = s + c.m_advance;
      if (next > p.x) {
        // The nearer edge wins: for a character from 100 to 120, p.x = 108 puts the caret before
        // it and 113 after it.
        m_caret = std::abs(next - p.x) > std::abs(next - c.m_advance - p.x) ? i : i + 1;
        break;
      }
      s = next;
    } else {
      double step = isColumnMode() ? m_size : c.m_advance;
      double next = s - step;
      if (next < p.y) {
        m_caret = std::abs(next - p.y) > std::abs(next + step - p.y) ? i : i + 1;
        break;
      }
      s = next;
    }
  }
  updateCaretPoint();
}

// --- mouse and focus

void TextTool::updateCursor(const TPointD &pos) {
  int id = 4;
  if (m_fontsAvailable) {
    TPointD p = viewToFrame() * pos;
    bool inBox = !(m_textBox == NoBox) && !m_chars.empty() && contains(m_textBox, p);
    id = inBox ? 28 : 29;
  }
  if (id == m_cursorId) return;
  m_cursorId = id;
  TObserverRegistry::instance()->notify(TToolChange());
}

void TextTool::startText(const TPointD &p) {
  // Expects an empty m_chars: characters already placed would not follow the new origin without
  // layout().
  m_origin = p;
  m_caret = 0;
  updateCaretPoint();
  updateTextBox();
  updateCursor(p);
  repaint();
}

void TextTool::leftButtonDown(const TPointD &pos, const TMouseEvent &) {
  if (!m_fontsAvailable) return;
  m_hasFocus = true;
  closeImeWindow();
  if (m_viewer) m_viewer->enableIme(true);
  m_editing = true;
  // Off again on every press: a focus change may have turned them on.
  enableShortcuts(false);
  // A press in the box moves the caret; one outside writes the text first and then opens an empty
  // box there.
  if (!m_chars.empty()) {
    if (contains(m_textBox, viewToFrame() * pos)) {
      placeCaret(viewToFrame() * pos);
      repaint();
      return;
    }
    if (!commit()) {
      // Nothing to write into: the text stays pending at the new place.
      m_origin = pos;
      layout(0);
      updateCursor(pos);
      repaint();
      return;
    }
  }
  startText(pos);
}

void TextTool::rightButtonDown(const TPointD &pos, const TMouseEvent &) {
  if (!m_fontsAvailable) return;
  m_hasFocus = true;
  if (!m_chars.empty() && !commit()) {
    updateCursor(pos);
    repaint();
    return;
  }
  endEditing();
  m_caret = 0;
  updateCursor(pos);
  repaint();
}

void TextTool::mouseMove(const TPointD &pos, const TMouseEvent &) { updateCursor(pos); }

void TextTool::onFocusChange(bool gained) {
  m_hasFocus = gained;
  if (gained) {
    // The toolkit allows shortcuts again on focus loss: keep them off
    // while a box is open.
    enableShortcuts(!m_editing);
    if (m_editing && m_viewer) m_viewer->enableIme(true);
  } else {
    // Losing focus neither commits nor drops the text; an open box stays and is drawn in grey.
    closeImeWindow();
    if (m_viewer) m_viewer->enableIme(false);
    enableShortcuts(true);
  }
  repaint();
}

// --- keys

bool TextTool::keyDown(int code, unsigned modifiers, const TPoint &) {
  if (!m_fontsAvailable || !m_hasFocus || !m_editing) return true;
  // An empty box takes no undo keys: it closes and the step is undone or
  // redone.
  if (m_chars.empty()) {
    const std::string command = undoCommandOf(code, modifiers);
    if (!command.empty()) {
      // The box closes first, which also turns the shortcuts on again, and only then does the
      // command run.
      endEditing();
      TGuiCommand::execute(command);
      return true;
    }
  }
  bool column = isColumnMode();
  int end = int(m_chars.size());
  switch (code) {
  case KeyLeft:
  case KeyRight: {
    bool left = code == KeyLeft;
    if (!m_vertical) {
      moveCaret(m_caret + (left ? -1 : 1));
    } else if (column) {
      placeCaret(m_caretPoint + TPointD(left ? -0.5 * m_size : 1.5 * m_size, 0));
      repaint();
    } else {
      // In turned text the caret point lies at the right edge of its line as seen on the drawing,
      // so the next line's middle is one and a half sizes to the left and the previous one's half
      // a size to the right.
      TPointD p = frameToView() * m_caretPoint + TPointD(left ? -1.5 * m_size : 0.5 * m_size, 0);
      placeCaret(p);
      repaint();
    }
    break;
  }
  case KeyUp:
  case KeyDown:
    if (m_vertical) {
      moveCaret(m_caret + (code == KeyUp ? -1 : 1));
    } else {
      // From the top of the caret, half a size up is the middle of the line above, one and a half
      // down the middle of the line below.
      placeCaret(m_caretPoint + TPointD(0, code == KeyUp ? 0.5 * m_size : -1.5 * m_size));
      repaint();
    }
    break;
  case KeyHome:
  case KeyPageUp: moveCaret(0); break;
  case KeyEnd:
  case KeyPageDown: moveCaret(end); break;
  case KeyBackspace:
    if (m_caret > 0) {
      --m_caret;
      deleteAtCaret();
      updateCaretPoint();
    }
    break;
  case KeyDelete: deleteAtCaret(); break;
  case KeyEnter: insertBreak(); break;
  case KeyEscape:
    // commit() leaves the box open, so it is closed here; when the text cannot be written, the box
    // stays.
    if (m_chars.empty() || commit()) endEditing();
    break;
  case KeyInsert: break;
  default:
    // Only characters type: other function keys, control characters and
    // codes beyond the last character are ignored.
    if ((code >= 32 && code != 127 && code <= 0x10FFFF) && !(code >= 0xD800 && code <= 0xDFFF)) typeChar(code);
    break;
  }
  return true;
}

// --- lifecycle

void TextTool::onActivate() {
  if (!m_initialised) initialise();
  TApplication::instance()->leavePegbarModes();
  clearText();
}

void TextTool::onDeactivate() {
  if (!m_chars.empty() && !commit()) {
    // Nothing to write into: keep the text pending for the next activation
    // rather than drop it.
    m_editing = false;
    closeImeWindow();
    if (m_viewer) m_viewer->enableIme(false);
    enableShortcuts(true);
    repaint();
    return;
  }
  endEditing();
}

void TextTool::clearText() {
  // Text kept after a failed write survives until a new activation moves
  // it; only an empty tool starts clean.
  if (!m_chars.empty()) return;
  m_caret = 0;
  m_textBox = NoBox;
}

void TextTool::endEditing() {
  if (!m_editing) return;
  m_editing = false;
  // Drops whatever is still typed, so callers commit first or come with an empty list.
  m_chars.clear();
  m_caret = 0;
  m_textBox = NoBox;
  closeImeWindow();
  if (m_viewer) m_viewer->enableIme(false);
  enableShortcuts(true);
  repaint();
}

// --- commit

bool TextTool::commit() {
  if (!m_fontsAvailable || m_chars.empty()) return false;
  // Must exist before the image is fetched, to record the frames made for it.
  ToolUtils::CreationRecorder recorder;
  TVectorImageP image(TTool::getOrCreateCurrentImage());
  if (!image) return false;
  TAffine turn = frameToView();
  std::vector<TVectorImageP> placed;
  for (const TypedChar &c : m_chars) {
    if (c.isBreak() || !c.m_glyph) continue;
    TVectorImageP glyph(c.m_glyph->clone());
    glyph->transform(turn * TTranslation(c.m_position), false);
    placed.push_back(glyph);
  }
  updateTextBox();
  int before = image->getStrokeCount();
  ToolUtils::RegionStyles fillsBefore, fillsAfter;
  ToolUtils::saveAllRegionStyles(image, &fillsBefore);
  std::vector<const TVectorImage *> images;
  for (const TVectorImageP &glyph : placed) images.push_back(glyph.getPointer());
  image->mergeImage(images);
  ToolUtils::saveAllRegionStyles(image, &fillsAfter);
  std::vector<std::unique_ptr<TStroke>> strokes;
  // Merged strokes follow the old ones: with 3 before and 5 new ones they are 3 to 7. Copied after
  // the merge, they carry the ids by which undo() finds them.
  for (int i = before; i < image->getStrokeCount(); ++i) strokes.push_back(std::make_unique<TStroke>(*image->getStroke(i)));
  TUndoManager::manager()->add(
      new UndoTextTool(std::move(strokes), std::move(fillsBefore), std::move(fillsAfter), recorder.created()));
  ToolUtils::commitEdit();
  // Cleared only after the write, while m_editing stays as it was; callers decide whether the box
  // closes or opens elsewhere.
  m_chars.clear();
  m_caret = 0;
  m_textBox = NoBox;
  repaint();
  return true;
}

// --- drawing

void TextTool::draw() {
  if (m_textBox == NoBox && m_chars.empty()) {
    if (!m_editing) return;
  }
  double pixelSize = std::sqrt(tglGetPixelSize2());
  glPushMatrix();
  if (isRotatedMode()) {
    // The same turn about the origin as frameToView(), so glyphs are drawn at their unturned
    // positions.
    glTranslated(m_origin.x, m_origin.y, 0);
    glRotated(-90, 0, 0, 1);
    glTranslated(-m_origin.x, -m_origin.y, 0);
  }
  for (const TypedChar &c : m_chars) {
    if (c.isBreak() || !c.m_glyph) continue;
    TVectorRenderData rd(nullptr, c.m_glyph->getPalette(), TTranslation(c.m_position), TRect());
    tglDraw(rd, c.m_glyph.getPointer());
  }
  if (pixelSize > 0 && std::abs(pixelSize - m_pixelSize) >= 1e-8) {
    // Widens the margin without a new layout: from pixel size 1 to 2 it grows from 15 to 30, so
    // each side moves out by 15.
    double grow = 15 * (pixelSize - m_pixelSize);
    if (!(m_textBox == NoBox))
      m_textBox = TRectD(m_textBox.x0 - grow, m_textBox.y0 - grow, m_textBox.x1 + grow, m_textBox.y1 + grow);
    m_pixelSize = pixelSize;
  }
  if (m_editing) {
    TPixelRGBM32 color = m_hasFocus ? TPixelRGBM32(0, 0, 0, 255) : TPixelRGBM32(180, 180, 180, 255);
    ToolUtils::drawStippledRect(m_textBox, color, 0x5555);
    if (m_hasFocus) {
      glColor4ub(0, 0, 0, 255);
      TPointD end = isColumnMode() ? m_caretPoint + TPointD(m_size, 0) : m_caretPoint - TPointD(0, m_size);
      tglDrawSegment(m_caretPoint, end);
    }
  }
  glPopMatrix();
  if (m_editing && m_viewer) {
    // Converted through frameToView(), because the matrix above does not apply to this point. Done
    // on each draw with an open box, so the input position follows the caret.
    TPoint w = m_viewer->worldToWin(frameToView() * m_caretPoint);
    setImePosition(w.x, w.y, int(m_size));
  }
}
