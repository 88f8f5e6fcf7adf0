/*
 * Builds and lays out a small form with a name field, two buttons, a menu and a bar. A command
 * object created at start-up opens it: its first run makes the popup under the main shell and
 * later runs reuse it. open() therefore resets the name and the bar each time, while the menu is
 * left as it was.
 */
#include "outputpopup.h"

#include "qkconsts.h"
#include "tbutton.h"
#include "tcommandsource.h"
#include "tguicommand.h"
#include "tmainshell.h"
#include "toptionmenu.h"
#include "ttextfield.h"

void ProgressBar::setProgress(int done, int total) {
  m_done = done;
  m_total = total;
  invalidate();
}

int ProgressBar::getFilledWidth() const {
  // Multiplied in 64 bits, since width times done can exceed an int. 200 columns at 3 of 4 give
  // 150; done above total gives more than the width, which repaint() cuts back.
  return m_total == 0 ? 0 : int((long long)getLx() * m_done / m_total);
}

void ProgressBar::repaint() {
  clear();
  int filled = std::min(getFilledWidth(), getLx());
  if (filled > 0) {
    setColor(QkConsts::Cyan);
    fillRect(0, 0, filled - 1, getLy() - 1);
  }
}

OutputPopup::OutputPopup(TWidget *parent) : TPopup(parent, "Make movie", true) {
  m_isMenu = false;
  setGeometry(TRect(0, 0, 599, 399));
  m_field = new TTextField(this, "filename");
  m_ok = new TButton(this, "Ok");
  m_ok->addAction(new TCommandAction<OutputPopup>(this, &OutputPopup::doNothing));
  m_cancel = new TButton(this, "Cancel");
  m_cancel->addAction(new TCommandAction<OutputPopup>(this, &OutputPopup::close));
  m_bar = new ProgressBar(this, "unnamed");
  m_menu = new TOptionMenu(this, "optionMenu");
  for (const char *option : {"mov", "avi", "bmp"}) m_menu->addOption(option);
}

void OutputPopup::open() {
  popup(TPoint(100, 100));
  m_field->setText(std::wstring(L"prova.swf"));
  setFocusOwner(m_field);
  m_bar->setProgress(0, 0);
}

void OutputPopup::configureNotify(const TDimension &size) {
  // t is the gap before, between and after two buttons 80 wide: w = 500 gives 113, so Ok spans 113
  // to 192 and Cancel 307 to 386.
  int w = size.lx, h = size.ly, t = (w - 160) / 3;
  m_ok->setGeometry(TRect(t, 10, t + 79, 34));
  m_cancel->setGeometry(TRect(w - t - 80, 10, w - t - 1, 34));
  m_field->setGeometry(TRect(10, h - 35, w - 70, h - 11));
  m_menu->setGeometry(TRect(w - 60, h - 35, w - 10, h - 11));
  m_bar->setGeometry(TRect(10, h - 55, w - 10, h - 40));
}

namespace {

class MakeMovieCommand final : public TGuiCommandExecutor {
public:
  MakeMovieCommand() : TGuiCommandExecutor("MI_MakeMovie") {}
  void execute() override {
    static OutputPopup *popup = new OutputPopup(TMainshell::theShell);
    popup->open();
  }
};

MakeMovieCommand makeMovieCommand;

}  // namespace
