/*
 * Builds the modal option popups for Flash, screen-saver, image-sequence and avi/mov exports and
 * hands their settings to the caller. The openers at the end hold the popups in statics. To show
 * one, an opener clears m_accepted, runs the popup centred and then reads the flag, which Export
 * sets before closing and Cancel leaves alone. Settings travel in three ways: the Flash popups
 * copy their controls into a record at Export, the image-sequence popup is read after it closes,
 * and the avi/mov menus write straight to the writer info.
 */
#include "exportpopups.h"

#include <boost/any.hpp>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "formatoptions.h"
#include "qkconsts.h"
#include "tbutton.h"
#include "tcheckbox.h"
#include "tcommandsource.h"
#include "texception.h"
#include "tlabel.h"
#include "tmainshell.h"
#include "tmodalpopup.h"
#include "tnotanimatableparam.h"
#include "toptionmenu.h"
#include "tstringtable.h"
#include "ttextfield.h"
#include "tvaluefield.h"
#include "twriterinfo.h"

namespace exportpopups {

FlashMovieOptions flashOptionsFromControls(const std::string &type, bool compression, bool looping,
                                           bool autoPlay, bool preloader, const std::wstring &url,
                                           int curveQuality, double jpegQuality) {
  FlashMovieOptions options;
  int flags = 0;
  if (type == "swf") {
    if (compression) flags |= FlashMovieOptions::FileCompression;
    if (looping) flags |= FlashMovieOptions::Looping;
    if (autoPlay) flags |= FlashMovieOptions::AutoPlay;
    if (preloader) flags |= FlashMovieOptions::InsertPreloader;
    options.url = toUtf8String(url);
  } else {
    flags = FlashMovieOptions::FileCompression | FlashMovieOptions::Looping;
  }
  // The curve quality shares the flags byte with the switches. It is held to 0..2 before it is
  // added, so a value of 5 counts as 2 and cannot spill further into the flags.
  flags += std::clamp(curveQuality, 0, 2);
  options.flags = static_cast<unsigned char>(flags);
  // The fraction is dropped, not rounded: 89.9 gives 89.
  options.jpegQuality = int(std::trunc(jpegQuality));
  return options;
}

}  // namespace exportpopups

namespace {

using exportpopups::flashOptionsFromControls;

// Popups made once; sons of the main shell, so they go with it.
TWidget *popupParent() { return TMainshell::theShell; }

// Centred on the screen, run until closed.
template <class Popup>
void runCentred(Popup *popup) {
  // Half the space left over goes on each side: a 260 x 254 popup on a 1920 x 1080 screen opens at
  // (830, 413). Messages still queued when the popup returns are handled before the caller goes
  // on.
  TDimension screen = TWidget::getScreenSize(), size = popup->getPreferredSize();
  popup->popup(TPoint((screen.lx - size.lx) / 2, (screen.ly - size.ly) / 2));
  TWidget::processAllPendingMessages();
}

// The two lines every export popup draws across its client area.
void drawSeparators(TPopup *w) {
  TRect c = w->getClientRect();
  w->setColor(QkConsts::Gray150);
  // y grows upwards, so this line lies 47 above the bottom edge, between the button row (12 to 32)
  // and the options. The second line runs along the top of the client area.
  w->drawLine(TPoint(c.x0, c.y0 + 47), TPoint(c.x1, c.y0 + 47));
  w->drawLine(TPoint(c.x0, c.y1 - 1), TPoint(c.x1, c.y1 - 1));
}

// The frame the option popups paint themselves: the toolkit background
// outlined in black, the popup's translated name as caption.
void paintPopupFrame(TPopup *w, const TDimension &size) {
  w->setColor(QkConsts::VembaBgColor);
  w->fillRect(0, 0, size.lx - 1, size.ly - 1);
  w->setColor(TWidget::Black);
  w->drawRect(TRect(0, 0, size.lx - 1, size.ly - 1));
  w->setColor(TWidget::Black);
  // The caption is placed from the top edge, 4 above the lower end of the title band, because y
  // counts from the bottom.
  w->drawText(TPoint(4, size.ly - TPopup::TitleBand + 4), TStringTable::translate(w->getName()));
}

// Repaints the client area only, so the frame stays as onNcPaint drew it.
void repaintClient(TPopup *w) {
  TRect clip;
  w->getClipRect(clip);
  // Only the part of the client area inside the clip is cleared. The separators are wiped with it,
  // so draw() must follow.
  w->clear(w->getClientRect() * clip);
  w->draw();
}

// A rectangle of a popup's layout (y up from the client area's corner).
TRect inClient(const TRect &client, int x0, int y0, int x1, int y1) {
  // The corner of the client area is added to both points: with the corner at (1, 1), the
  // rectangle 20, 12, 80, 32 becomes 21, 13, 81, 33.
  return TRect(client.x0 + x0, client.y0 + y0, client.x0 + x1, client.y0 + y1);
}

// The curve quality as an option menu over an enumeration parameter.
class ParamChooser final : public TOptionMenu {
public:
  ParamChooser(TWidget *parent, const TIntEnumParamP &param) : TOptionMenu(parent, "curveQuality"), m_param(param) {
    for (int i = 0; i < param->getItemCount(); ++i) {
      int value;
      std::string name;
      param->getItem(i, value, name);
      // The option keeps the untranslated name as its key and shows the translation, so onChange
      // can compare names whatever the language.
      addOption(name, TStringTable::translate(name));
    }
    setAction(new TOptionMenuAction<ParamChooser>(this, &ParamChooser::onChange));
  }
  // Turns the chosen name back into the item's value. A text that matches no item leaves the
  // parameter as it was.
  void onChange(std::string text) {
    for (int i = 0; i < m_param->getItemCount(); ++i) {
      int value;
      std::string name;
      m_param->getItem(i, value, name);
      if (name == text) m_param->setValue(value);
    }
  }

private:
  // The same parameter the popup holds: onChange sets it here and readControls reads it there.
  TIntEnumParamP m_param;
};

// Serves both "swf" and "scr". The check boxes and the URL field are made for "swf" only and stay
// null otherwise, so code that touches them must test the type first.
class FlashMovieOptionsPopup final : public TModalPopup {
public:
  FlashMovieOptionsPopup(TWidget *parent, const std::string &title, const std::string &type)
      : TModalPopup(parent, title), m_type(type), m_curveQuality(new TIntEnumParam(0)) {
    setBackgroundColor(QkConsts::Gray210);
    m_export = new TButton(this, "W_Export");
    m_export->addAction(new TCommandAction<FlashMovieOptionsPopup>(this, &FlashMovieOptionsPopup::onExport));
    m_cancel = new TButton(this, "W_Cancel");
    m_cancel->addAction(new TCommandAction<FlashMovieOptionsPopup>(this, &FlashMovieOptionsPopup::close));
    m_curveQuality->addItem(0, "PU_Flash_Low");
    m_curveQuality->addItem(1, "PU_Flash_Medium");
    m_curveQuality->addItem(2, "PU_Flash_High");
    // The chooser copies the items in its constructor, so they must have been added to the
    // parameter by now. The text set next agrees with the parameter's starting value, 0.
    m_chooser = new ParamChooser(this, m_curveQuality);
    m_chooser->setText("PU_Flash_Low");
    m_curveLabel = new TLabel(this, "PU_Flash_CurveQuality");
    if (type == "swf") {
      m_compression = new TCheckBox(this, "PU_Flash_FileCompression");
      m_looping = new TCheckBox(this, "PU_Flash_Looping");
      m_autoPlay = new TCheckBox(this, "PU_Flash_AutoPlay");
      m_preloader = new TCheckBox(this, "PU_Flash_InsertPreloader");
      m_url = new TTextField(this, "url");
      m_urlLabel = new TLabel(this, "URL");
      m_urlLabel->setText(std::wstring(L"URL"));
      m_looping->select(true);
      m_autoPlay->select(true);
    }
    m_jpegQuality = new TValueField(this, "PU_Flash_JpgQuality");
    m_jpegQuality->setValueRange(0, 100);
    m_jpegQuality->setValue(90);
    // The record is what the controls show, for exports that do not ask.
    m_options = readControls();
  }

  // The address is the same at each call, so a later Export overwrites the record a caller still
  // points to.
  FlashMovieOptions *getOptions() { return &m_options; }
  bool m_accepted = false;

  FlashMovieOptions readControls() const {
    bool swf = m_type == "swf";
    // The test of swf comes first in each argument and keeps the null controls of the "scr" popup
    // from being used.
    return flashOptionsFromControls(m_type, swf && m_compression->isSelected(), swf && m_looping->isSelected(),
                                    swf && m_autoPlay->isSelected(), swf && m_preloader->isSelected(),
                                    swf ? m_url->getText() : std::wstring(), m_curveQuality->getValue(),
                                    m_jpegQuality->getValue());
  }

  void onExport() {
    // After construction the record changes only here. Edits followed by Cancel stay in the
    // controls but do not reach the record until a later Export.
    m_options = readControls();
    m_accepted = true;
    close();
  }

  TDimension getPreferredSize() override { return m_type == "swf" ? TDimension(260, 254) : TDimension(260, 200); }

  void configureNotify(const TDimension &) override {
    TRect c = getClientRect();
    int w = c.getLx(), h = c.getLy();
    m_curveLabel->setGeometry(inClient(c, -2, h - 23, 78, h - 3));
    m_chooser->setGeometry(inClient(c, 80, h - 21, w - 21, h - 8));
    // b is the lower edge of the row above the quality field: the curve menu for "scr", the URL
    // field for "swf". In a client area 230 high the "swf" value is 78 and the field spans 53 to
    // 67, just above the separator at 47.
    int b = h - 21;
    if (m_type == "swf") {
      m_compression->setGeometry(inClient(c, 80, h - 49, w - 5, h - 29));
      m_looping->setGeometry(inClient(c, 80, h - 75, w - 5, h - 55));
      m_autoPlay->setGeometry(inClient(c, 80, h - 101, w - 5, h - 81));
      m_preloader->setGeometry(inClient(c, 80, h - 127, w - 5, h - 107));
      m_url->setGeometry(inClient(c, 80, h - 152, w - 5, h - 139));
      m_urlLabel->setGeometry(inClient(c, 39, h - 154, 78, h - 140));
      b = h - 152;
    }
    m_jpegQuality->setGeometry(inClient(c, 5, b - 25, w - 15, b - 11));
    m_cancel->setGeometry(inClient(c, w - 80, 12, w - 20, 32));
    m_export->setGeometry(inClient(c, 20, 12, 80, 32));
  }

  bool onNcPaint(bool, const TDimension &size, const TRect &) override {
    paintPopupFrame(this, size);
    return true;
  }
  void repaint() override { repaintClient(this); }

  void draw() override { drawSeparators(this); }

private:
  std::string m_type;
  FlashMovieOptions m_options;
  TIntEnumParamP m_curveQuality;
  TButton *m_export, *m_cancel;
  ParamChooser *m_chooser;
  TLabel *m_curveLabel, *m_urlLabel = nullptr;
  TCheckBox *m_compression = nullptr, *m_looping = nullptr, *m_autoPlay = nullptr, *m_preloader = nullptr;
  TTextField *m_url = nullptr;
  TValueField *m_jpegQuality;
};

FlashMovieOptions *askFlashPopup(FlashMovieOptionsPopup *popup, bool show) {
  if (!show) return popup->getOptions();
  // The popup outlives the call, so without this reset an earlier Export would make a later Cancel
  // count as accepted.
  popup->m_accepted = false;
  runCentred(popup);
  return popup->m_accepted ? popup->getOptions() : nullptr;
}

// The image-sequence popup: the options area switches the format's panel.
class FramesMovieOptionsPopup final : public FormatOptionsPopup {
public:
  explicit FramesMovieOptionsPopup(TWidget *parent) : FormatOptionsPopup(parent, "PU_Frames") {
    setBackgroundColor(QkConsts::Gray210);
    TOptionMenu *menu = getFormatMenu();
    menu->deleteAllOptions();
    menu->setLabel(L"Format");
    menu->setLabelWidth(63);
    // The first string is the option's name, as used by setText below and stored by fill as the
    // format; the second is the label on the menu.
    const std::pair<const char *, const wchar_t *> formats[] = {
        {"bmp", L"BMP  (*.bmp)"}, {"jpg", L"JPEG (*.jpg)"},  {"png", L"PNG  (*.png)"},
        {"tga", L"Targa(*.tga)"}, {"tif", L"TIFF (*.tif)"}, {"nol", L"NOL  (*.nol)"}};
    m_export = new TButton(this, "W_Export");
    m_export->addAction(new TCommandAction<FramesMovieOptionsPopup>(this, &FramesMovieOptionsPopup::onExport));
    m_cancel = new TButton(this, "W_Cancel");
    m_cancel->addAction(new TCommandAction<FramesMovieOptionsPopup>(this, &FramesMovieOptionsPopup::close));
    for (const auto &f : formats) menu->addOption(f.first, f.second);
    // The first format's options show at once.
    menu->setText("tif");
  }

  TDimension getPreferredSize() override { return TDimension(314, 200); }

  void configureNotify(const TDimension &size) override {
    FormatOptionsPopup::configureNotify(size);
    TRect c = getClientRect();
    m_cancel->setGeometry(TRect(c.x1 - 80, c.y0 + 12, c.x1 - 20, c.y0 + 32));
    m_export->setGeometry(TRect(c.x0 + 20, c.y0 + 12, c.x0 + 80, c.y0 + 32));
  }

  void onExport() {
    m_accepted = true;
    close();
  }

  // Reads the menu and panel as they stand now, not as they were at Export. The properties are
  // null when no panel is shown.
  void fill(FramesMovieOptions &options) {
    options.format = getFormatMenu()->getText();
    options.properties = getShownPanel() ? getShownPanel()->getProperties() : nullptr;
  }

  bool m_accepted = false;

private:
  TButton *m_export, *m_cancel;
};

// One menu per writer setting; a choice is written to the writer info at once.
class PropertyChooser final : public TOptionMenu {
public:
  PropertyChooser(TWidget *parent, TWriterInfo *info, const std::string &name,
                  const TWriterInfo::Choices &choices)
      : TOptionMenu(parent, name), m_info(info), m_name(name) {
    int current = info->getPropertyValue(name);
    std::string shown;
    for (const auto &choice : choices) {
      addOption(choice.first);
      m_values[choice.first] = choice.second;
      // When several choices have the current value, the first is shown: with A=1, B=2, C=2 and a
      // current value of 2, the menu shows B.
      if (choice.second == current && shown.empty()) shown = choice.first;
    }
    // The menu shows the value in force.
    if (!shown.empty()) setText(shown);
    // Set last, so filling the menu and showing the current value cannot reach onChange and write
    // to the writer info.
    setAction(new TOptionMenuAction<PropertyChooser>(this, &PropertyChooser::onChange));
  }
  void onChange(std::string text) {
    auto it = m_values.find(text);
    // A text that is not among the choices writes 0. Either way the any holds an int.
    m_info->setPropertyValue(m_name, boost::any(it == m_values.end() ? 0 : it->second));
  }

private:
  TWriterInfo *m_info;
  std::string m_name;
  std::map<std::string, int> m_values;
};

// Makes one labelled menu for each writer property that offers a list of choices. Since the menus
// write at once, Cancel does not take a choice back; it only makes the opener return null.
class RasterMovieOptionsPopup final : public TModalPopup {
public:
  RasterMovieOptionsPopup(TWidget *parent, const std::string &title, const std::string &type)
      : TModalPopup(parent, title), m_info(TWriterInfo::getWriterInfo(type)) {
    setBackgroundColor(QkConsts::Gray210);
    m_export = new TButton(this, "W_Export");
    m_export->addAction(new TCommandAction<RasterMovieOptionsPopup>(this, &RasterMovieOptionsPopup::onExport));
    m_cancel = new TButton(this, "W_Cancel");
    m_cancel->addAction(new TCommandAction<RasterMovieOptionsPopup>(this, &RasterMovieOptionsPopup::close));
    // Without a writer info the popup has just its two buttons, the property count stays 0 and
    // getInfo returns null.
    if (!m_info) return;
    m_propertyCount = m_info->getPropertyCount();
    for (int i = 0; i < m_propertyCount; ++i) {
      std::string name = m_info->getPropertyName(i);
      boost::any value = m_info->getProperty(name);
      // The pointer form of any_cast gives null for a property of another type instead of
      // throwing, and that property gets no row. The pointer leads into value, which lasts for one
      // pass, so the chooser copies what it needs.
      const auto *choices = boost::any_cast<TWriterInfo::Choices>(&value);
      if (!choices) continue;
      auto *chooser = new PropertyChooser(this, m_info, name, *choices);
      for (const auto &choice : *choices)
        m_choiceWidth = std::max(m_choiceWidth, chooser->getTextSize(choice.first).lx);
      auto *label = new TLabel(this, name);
      label->setText(name);
      label->setBackgroundColor(QkConsts::Gray210);
      m_labelWidth = std::max(m_labelWidth, label->getTextSize(name).lx);
      m_labelHeight = std::max(m_labelHeight, label->getTextSize(name).ly);
      m_rows.push_back({chooser, label});
    }
  }

  TWriterInfo *getInfo() const { return m_info; }
  bool m_accepted = false;

  void onExport() {
    m_accepted = true;
    close();
  }

  // Never narrower than the Flash popups, so Export and Cancel stand apart
  // as they do there.
  TDimension getPreferredSize() override {
    if (m_propertyCount == 0) return TDimension(350, 152);
    // With a label width of 60, a choice width of 150 and three properties this gives 274 x 180.
    // Widths of 60 and 100 would give 224, so the minimum of 260 applies.
    return TDimension(std::max(kMinimumWidth, m_choiceWidth + m_labelWidth + 64), 30 * m_propertyCount + 90);
  }

  void configureNotify(const TDimension &) override {
    TRect c = getClientRect();
    int w = c.getLx(), h = c.getLy(), chooserWidth = m_choiceWidth + 30;
    for (size_t k = 0; k < m_rows.size(); ++k) {
      // Rows go down from the top in steps of 30: at a height of 150 the first two lie at 120 and
      // 90. With the label width 60 and choice width 150, the menu spans 76 to 255.
      int y = h - 30 - 30 * int(k);
      m_rows[k].second->setGeometry(inClient(c, -2, y - 2, m_labelWidth + 10, m_labelHeight + y + 5));
      m_rows[k].first->setGeometry(inClient(c, m_labelWidth + 16, y, m_labelWidth + chooserWidth + 15, y + 14));
    }
    m_cancel->setGeometry(inClient(c, w - 80, 12, w - 20, 32));
    m_export->setGeometry(inClient(c, 20, 12, 80, 32));
  }

  bool onNcPaint(bool, const TDimension &size, const TRect &) override {
    paintPopupFrame(this, size);
    return true;
  }
  void repaint() override { repaintClient(this); }

  void draw() override { drawSeparators(this); }

private:
  static constexpr int kMinimumWidth = 260;
  TWriterInfo *m_info;
  TButton *m_export, *m_cancel;
  std::vector<std::pair<PropertyChooser *, TLabel *>> m_rows;
  int m_propertyCount = 0, m_choiceWidth = 0, m_labelWidth = 0, m_labelHeight = 0;
};

}  // namespace

FlashMovieOptions *getFlashMovieOptions(bool show) {
  // Made on the first call even when show is false. The main shell is read as the parent at that
  // moment, so it must exist by then.
  static auto *popup = new FlashMovieOptionsPopup(popupParent(), "PU_Flash", "swf");
  return askFlashPopup(popup, show);
}

FlashMovieOptions *getScreenSaverOptions(bool show) {
  static auto *popup = new FlashMovieOptionsPopup(popupParent(), "PU_Scr", "scr");
  return askFlashPopup(popup, show);
}

bool getFramesMovieOptions(FramesMovieOptions &options, bool show) {
  static auto *popup = new FramesMovieOptionsPopup(popupParent());
  if (show) {
    popup->m_accepted = false;
    runCentred(popup);
  }
  // The record is filled after Cancel too, so the caller must go by the return value and not by
  // the contents.
  popup->fill(options);
  return !show || popup->m_accepted;
}

TWriterInfo *getRasterMovieWriterInfo(const std::string &type, bool show) {
  static std::map<std::string, RasterMovieOptionsPopup *> popups;
  if (type != "avi" && type != "mov") return nullptr;
  // The reference is to the map's own entry, null when new, so the popup assigned below is found
  // again next time. Other types have returned already and add no entry.
  RasterMovieOptionsPopup *&popup = popups[type];
  if (!popup) popup = new RasterMovieOptionsPopup(popupParent(), type == "mov" ? "PU_QuickTime" : "PU_Avi", type);
  if (!show) {
    TWidget::processAllPendingMessages();
    return popup->getInfo();
  }
  popup->m_accepted = false;
  runCentred(popup);
  return popup->m_accepted ? popup->getInfo() : nullptr;
}
