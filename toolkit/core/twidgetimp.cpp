/*
 * Starts the program, runs its message loop and connects native windows with their widgets.
 * QeskWinMain creates the main shell's window, sends it MsgUser so that the shell initialises,
 * creates the sons and shows the window before it loops over handleLoopMessage. Dispatched
 * messages come back through windowProcedure, which ties a TWidgetImp to its window on MsgCreate
 * and later hands messages to procedure() with the widget found that way. Mouse, key, focus and
 * drop messages go on to the qesk routines, and the single qesk::State holds what has to be
 * remembered between messages.
 */
#include "twidgetimp.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tcursor.h"
#include "tdroptargetimp.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tmainshell.h"
#include "tmessage.h"
#include "tpopup.h"
#include "tprogramicon.h"
#include "tqeskstate.h"
#include "tsplashwindow.h"
#include "ttablet.h"
#include "tthread.h"
#include "ttoolkithooks.h"
#include "twidget.h"
#include "wscursor.h"
#include "wsdrop.h"
#include "wsmessagebox.h"
#include "wsselection.h"
#include "wspaint.h"
#include "wswindow.h"

namespace qesk {

State &state() {
  // Built on first use, so code that runs during static initialisation can already call this.
  static State s;
  return s;
}

// Takes ownership of the message: it is deleted once onDeliver returns, so whoever posted it must
// not touch it again. Null is ignored.
void runPosted(void *object) {
  if (auto *msg = static_cast<TThread::Msg *>(object)) {
    msg->onDeliver();
    delete msg;
  }
}

void handleLoopMessage(const ws::Message &m) {
  // Messages without a window were posted to the thread. Of these just the TThread kind is run;
  // others are dropped, since no window procedure could take them.
  if (m.window == 0) {
    if (m.kind == TThread::Msg::MsgId) runPosted(m.object);
    return;
  }
  ws::translateMessage(m);
  ws::dispatchMessage(m);
  TToolkitHooks &hooks = TToolkitHooks::instance();
  if (hooks.checkTooltipPointer) hooks.checkTooltipPointer();
}

}  // namespace qesk

TToolkitHooks &TToolkitHooks::instance() {
  static TToolkitHooks hooks;
  return hooks;
}

void TWidgetImp::runMessage(const ws::Message &message) { qesk::handleLoopMessage(message); }

TWidget *TWidgetImp::widgetOf(unsigned long window) {
  auto *imp = static_cast<TWidgetImp *>(ws::getUserData(window));
  return imp ? imp->m_widget : nullptr;
}

unsigned long TWidgetImp::getMainWindow() { return qesk::state().mainWindow; }
bool TWidgetImp::isStarted() { return qesk::state().started; }
void *TWidgetImp::getInstance() { return qesk::state().instance; }
TDimension TWidgetImp::getInitialScreenSize() { return qesk::state().screenSize; }

namespace {

const unsigned kRunPostedMessage = ws::MsgUser + 10;

std::string mainWindowVariable(TMainshell *shell) { return shell->getEnvPrefix() + "MainWindow"; }
std::string mainWindowStatusVariable(TMainshell *shell) {
  return shell->getEnvPrefix() + "MainWindowStatus";
}

// Runs one repaint between beginPaint and endPaint. The context is lent to the widget for that
// time alone.
void paint(TWidget *w, TWidgetImp *imp, const ws::Message &m) {
  ws::Rect update;
  ws::PaintContext *pc = ws::beginPaint(m.window, update);
  if (!pc) return;
  // Undoes the paint state on every way out, including the early return for an empty update and an
  // exception from repaint. The old font goes back before endPaint, while the context is still in
  // use. The imp is used here, so it has to outlive the repaint.
  struct End {
    TWidgetImp *imp;
    ws::PaintContext *pc;
    ws::Font *oldFont;
    ~End() {
      pc->selectFont(oldFont);
      ws::endPaint(imp->m_window);
      imp->m_paintContext = nullptr;
      imp->m_painting = false;
      imp->m_paintRect = TRect();
    }
  } end{imp, pc, imp->m_font ? pc->selectFont(imp->m_font) : pc->getFont()};
  // Both fields must be set before any drawing, because the primitives look for a context and for
  // m_painting and draw nothing without them.
  imp->m_paintContext = pc;
  imp->m_painting = true;
  imp->m_paintRect = TRect(update.left, update.top, update.right, update.bottom);
  if (update.isEmpty()) return;
  // A popup without a system frame paints its own band first; its client
  // area is painted over it.
  auto *popup = dynamic_cast<TPopup *>(w);
  if (popup && popup->paintsOwnFrame()) {
    // The frame is drawn as active when the focus lies in any window whose top level is this
    // popup, not just in the popup itself.
    ws::WinId focus = ws::getFocus();
    bool active = focus && ws::getTopLevel(focus) == m.window;
    popup->onNcPaint(active, popup->getSize(), popup->getClientRect());
  }
  w->repaint();
}

intptr_t procedure(TWidget *w, TWidgetImp *imp, const ws::Message &m) {
  TToolkitHooks &hooks = TToolkitHooks::instance();
  qesk::State &state = qesk::state();
  TMainshell *shell = TMainshell::theShell;
  bool isShell = w == shell;
  switch (m.kind) {
  case ws::MsgDestroy:
    // State holds plain pointers to widgets, so they are cleared while w is being destroyed; a
    // later mouse message would otherwise follow one to a dead widget.
    qesk::forgetWidget(w);
    if (imp->m_dropTargetRegistered) qesk::updateDropTarget(w, true);
    if (isShell) {
      if (hooks.closeTablet) hooks.closeTablet();
      // The main shell's end is the program's end: the quit message makes the loop in QeskWinMain
      // finish.
      ws::postQuitMessage(0);
    }
    return 1;
  case ws::MsgSize: {
    int width = m.x, height = m.y;
    // Sizes of 1 or less in either direction leave the placement as it was. Otherwise the origin
    // stays and the far corner is included: a width of 200 from x 10 ends at 209.
    if (width > 1 && height > 1) {
      const TRect &g = w->getGeometry();
      w->setPlacement(TRect(g.x0, g.y0, g.x0 + width - 1, g.y0 + height - 1));
      w->configureNotify(TDimension(width, height));
    }
    // Minimising does not touch the stored status, so the next start brings back the maximised or
    // normal state from before it.
    if (isShell && m.wParam != ws::SizeMinimized) {
      TEnv::StringVar status(mainWindowStatusVariable(shell), "normal");
      status = m.wParam == ws::SizeMaximized ? "maximized" : "normal";
    }
    return 1;
  }
  case ws::MsgActivate:
    if (hooks.activateTablet) hooks.activateTablet(m.wParam != 0);
    return ws::defWindowProcedure(m);
  case ws::MsgSetFocus:
    qesk::onSetFocus(w);
    if (hooks.isTextField && hooks.isTextField(w)) TTablet::textFieldFocused(w);
    return 1;
  case ws::MsgKillFocus:
    qesk::onKillFocus(w);
    return 1;
  case ws::MsgPaint:
    paint(w, imp, m);
    return 1;
  case ws::MsgClose:
  case ws::MsgEndSession:
    if (TWidget::getFocusOwner() == w) TWidget::m_focusOwner = nullptr;
    // A close request and the end of the session differ for the main shell alone: close() for the
    // first, closeWithoutQuestion() for the second. Other widgets that are not popups ignore both.
    if (hooks.isPopup && hooks.isPopup(w))
      w->close();
    else if (isShell && m.kind == ws::MsgClose)
      shell->close();
    else if (isShell)
      shell->closeWithoutQuestion();
    return 1;
  case ws::MsgActivateApp:
    if (hooks.closePopupMenu) hooks.closePopupMenu();
    // When the program is left with the left button down, its release may go to another program.
    // The pressed widget gets a made-up release so that its drag ends; the state is cleared first,
    // so the handler already sees the button as up.
    if (m.wParam == 0 && state.mouse.leftHeld && state.mouse.pressed) {
      TWidget *held = state.mouse.pressed;
      state.mouse.pressed = nullptr;
      state.mouse.leftHeld = false;
      held->leftButtonUp(TMouseEvent());
    }
    if (m.wParam == 0) TTablet::deactivated();
    return ws::defWindowProcedure(m);
  case ws::MsgSetCursor:
    if (TMainshell::isContextHelpMode()) return ws::defWindowProcedure(m);
    if (!isShell) {
      TMouse::theMouse.setCursor(w->getCurrentCursor());
      return 1;
    }
    TMouse::theMouse.setCursor(5);
    return ws::defWindowProcedure(m);
  case ws::MsgKeyDown:
  case ws::MsgKeyUp:
  case ws::MsgChar:
  case ws::MsgSysKeyDown:
  case ws::MsgSysKeyUp:
  case ws::MsgSysChar:
    return qesk::keyRoutine(w, m);
  case ws::MsgImeComposition:
    // Composed text skips keyRoutine: each character goes straight to the widget as a key, so no
    // shortcut can take it.
    for (int i = 0; i < m.charCount; ++i) w->keyDown(int(m.chars[i]), 0, TPoint(0, 0));
    return 0;
  case ws::MsgTimer:
    if (imp->m_timerInterval > 0) {
      w->onTimer(int(ws::nowMilliseconds() - imp->m_timerStart));
      // onTimer may stop the timer or destroy the window. The imp is compared with the widget's
      // current one before its fields are read again, and the timer is set anew for each tick.
      if (w->getImp() == imp && imp->m_timerInterval > 0)
        ws::setTimer(imp->m_window, 1, unsigned(imp->m_timerInterval));
    } else {
      ws::killTimer(m.window, 1);
    }
    return 1;
  case ws::MsgMouseMove:
  case ws::MsgLButtonDown:
  case ws::MsgLButtonUp:
  case ws::MsgRButtonDown:
  case ws::MsgRButtonUp:
  case ws::MsgMButtonDown:
  case ws::MsgMButtonUp:
  case ws::MsgMouseHover:
  case ws::MsgMouseLeave:
    return qesk::mouseRoutine(w, m);
  case ws::MsgMouseWheel:
    return qesk::wheelRoutine(m);
  case ws::MsgExitSizeMove:
    // Moved on the screen: a tooltip of its widgets stays behind.
    qesk::checkTooltip();
    if (isShell) {
      ws::Rect r = ws::getScreenRect(m.window);
      TEnv::RectVar rect(mainWindowVariable(shell), TRect(0, 0, 1023, 767));
      // The native right and bottom are excluded but the stored corners are included: a window
      // from 0 to 1024 is saved as 0 to 1023.
      rect = TRect(r.left, r.top, r.right - 1, r.bottom - 1);
    }
    return 1;
  case ws::MsgUser:
    if (isShell) {
      // QeskWinMain sends this once the window exists. Shortcuts and input checks rely on
      // mainWindow, which is set here after init(). A failing tablet is reported and start-up goes
      // on.
      shell->init();
      state.mainWindow = m.window;
      state.screenSize = TWidget::getScreenSize();
      if (hooks.openTablet) {
        try {
          hooks.openTablet();
        } catch (...) {
          TMessage::error("E_InitTablet");
        }
      }
    }
    return 1;
  case kRunPostedMessage:
    qesk::runPosted(m.object);
    return 1;
  case ws::MsgDragEnter:
  case ws::MsgDragOver:
  case ws::MsgDragLeave:
  case ws::MsgDragDrop:
    return qesk::dropRoutine(w, m);
  default:
    if (m.kind >= 0x7FF0 && m.kind <= 0x7FFF) return TTablet::message(w, m);
    return ws::defWindowProcedure(m);
  }
}

}  // namespace

intptr_t TWidgetImp::windowProcedure(const ws::Message &m) {
  // Arrives while createWindow is still running, with the imp passed as createParam. Storing it as
  // user data is what lets later messages find their widget.
  if (m.kind == ws::MsgCreate) {
    auto *imp = static_cast<TWidgetImp *>(m.object);
    if (!imp) return 1;
    imp->m_window = m.window;
    ws::setUserData(m.window, imp);
    TWidget *w = imp->m_widget;
    imp->m_font = qesk::fontFor(w->getFontName(), w->getFontSize(), w->getFontEscapement());
    qesk::State &state = qesk::state();
    state.windowCreated = true;
    // An input method asked for before this widget had a window was just noted in imeWidgets; it
    // is applied now.
    if (state.imeWidgets.count(w)) ws::setInputMethod(m.window, true);
    if (w->getDragDropListener()) qesk::updateDropTarget(w);
    return 1;
  }
  auto *imp = static_cast<TWidgetImp *>(ws::getUserData(m.window));
  if (!imp || !imp->m_widget) {
    // The wheel is served even for a window without a widget, because wheelRoutine looks up the
    // widget under the pointer itself.
    if (m.kind == ws::MsgMouseWheel) return qesk::wheelRoutine(m);
    return ws::defWindowProcedure(m);
  }
  return procedure(imp->m_widget, imp, m);
}

int TWidgetImp::QeskWinMain(void *instance, void *previousInstance, char *, int showCommand) {
  if (previousInstance) return 0;
  qesk::State &state = qesk::state();
  state.instance = instance;

  TFilePath root;
  try {
    root = TEnv::getRootDir();
  } catch (const TException &e) {
    ws::messageBox(L"Error", e.getMessage());
    return 1;
  }

  TFilePath splash = root + "layouts" + "splash_startup.bmp";
  if (TFileStatus(splash).doesExist()) {
    // Static, so the splash window outlives this block and can stay up while start-up goes on.
    static std::unique_ptr<TSplashWindow> splashWindow;
    splashWindow.reset(TSplashWindow::create(splash, 2000));
  }

  if (!ws::registerWindowProcedure(windowProcedure)) {
    // No display to open windows on: say so rather than end silently, on
    // the error output, as a box would wait for a click on a display that
    // may have come back a moment later (a server resetting).
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
      std::fprintf(stderr,
                   "Error: No X display is set (DISPLAY is %s); start kovstudio inside an X session or set "
                   "DISPLAY.\n",
                   name ? "empty" : "not set");
    else
      std::fprintf(stderr, "Error: Cannot open the X display \"%s\".\n", name);
    return 1;
  }
  ws::setClassCursor(ws::stockCursor(ws::CursorArrow));
  ws::catchSessionEnd();

  TMainshell *shell = TMainshell::theShell;
  if (!shell) return 0;
  TWidget *shellWidget = shell;
  auto *imp = new TWidgetImp(shell);
  // Attached before the window is created, since MsgCreate already needs the imp and its widget.
  shellWidget->m_imp = imp;

  TDimension preferred = shell->getPreferredSize();
  bool resizable = shell->isResizable();
  std::string prefix = shell->getEnvPrefix();
  const int iconId = shell->getMainIconId();

  TRect rect = TEnv::RectVar(prefix + "MainWindow", TRect(0, 0, 1023, 767)).getValue();
  // A shell of fixed size takes just its position from the saved rectangle: a preferred width of
  // 800 from x 100 gives x1 899.
  if (!resizable) {
    rect.x1 = rect.x0 + preferred.lx - 1;
    rect.y1 = rect.y0 + preferred.ly - 1;
  }
  bool maximized =
      TEnv::StringVar(prefix + "MainWindowStatus", "normal").getValue() == "maximized";
  if (maximized) showCommand = ws::ShowMaximized;

  ws::CreateParams params;
  params.style = ws::StyleCaption | (resizable ? unsigned(ws::StyleResizable) : 0u);
  params.x = rect.x0, params.y = rect.y0;
  // The corners are included, so 0 to 1023 is 1024 wide. A saved rectangle with its corners
  // reversed gives 0 instead of a negative size.
  params.width = std::max(0, rect.x1 - rect.x0 + 1);
  params.height = std::max(0, rect.y1 - rect.y0 + 1);
  params.title = shell->getName();
  params.createParam = imp;
  ws::WinId window = ws::createWindow(params);
  // m_window is filled in by the MsgCreate handler, so a mismatch means the window was not tied to
  // this imp. The shell's pointer is cleared before the imp is deleted.
  if (!window || imp->m_window != window) {
    shellWidget->m_imp = nullptr;
    delete imp;
    return 0;
  }

  if (iconId != 0) ws::setWindowIcon(window, qesk::programIcon());
  // Sent and not posted, as the message loop is not running yet: the shell's init() has to be done
  // before its sons are created below.
  ws::sendMessage(window, ws::MsgUser);

  for (int i = 0; i < shell->getSonCount(); ++i) shell->getSon(i)->create();

  try {
    if (!shell->beforeShow()) return 0;
  } catch (const TException &e) {
    TMessage::error(toUtf8String(e.getMessage()));
    return 0;
  }

  state.started = true;
  ws::raiseWindow(window);
  ws::showWindow(window, maximized ? ws::ShowMaximized : ws::ShowNormal);
  ws::showWindow(window, ws::ShowCommand(showCommand));
  shellWidget->m_mapped = true;
  ws::updateWindow(window);

  TThread::MainThreadInfo info;
  info.thread = std::this_thread::get_id();
  info.window = window;
  TThread::setMainThreadId(info);
  // Messages for the main thread are posted without a window; handleLoopMessage recognises them by
  // that, runs them and deletes them.
  TThread::setPostFunction(
      [](TThread::Msg *msg) { ws::postThreadMessage(TThread::Msg::MsgId, 0, 0, msg); });
  TMouse::theMouse.setCursor(1);

  try {
    ws::Message m;
    while (ws::getMessage(m)) qesk::handleLoopMessage(m);
  } catch (const TException &e) {
    TMessage::error("E_UntrappedException_%1", TMessage::ArgList(e.getMessage()));
    return 1;
  }
  // Text copied for other programs outlives us with a clipboard manager.
  ws::handOverClipboard();
  return 0;
}
