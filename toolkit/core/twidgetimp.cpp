#include "twidgetimp.h"

#include "wspaint.h"
#include "wswindow.h"

#include <cstdio>

namespace {

intptr_t startUpProcedure(const ws::Message &m) {
  if (m.kind == ws::MsgClose) {
    ws::postQuitMessage(0);
    return 1;
  }
  if (m.kind == ws::MsgPaint) {
    ws::Rect update;
    ws::PaintContext *pc = ws::beginPaint(m.window, update);
    if (pc) pc->fillRect(update, 0x808080);
    ws::endPaint(m.window);
    return 1;
  }
  return ws::defWindowProcedure(m);
}

}  // namespace

int TWidgetImp::QeskWinMain(void *, void *previousInstance, char *, int) {
  if (previousInstance) return 0;
  if (!ws::registerWindowProcedure(startUpProcedure)) {
    std::fprintf(stderr, "kovstudio: cannot open the X display\n");
    return 1;
  }
  ws::CreateParams params;
  params.style = ws::StyleCaption | ws::StyleResizable | ws::StyleVisible;
  params.width = 1024, params.height = 768;
  params.title = "kovstudio";
  if (!ws::createWindow(params)) return 0;
  ws::Message m;
  while (ws::getMessage(m)) {
    ws::translateMessage(m);
    ws::dispatchMessage(m);
  }
  return int(m.wParam);
}
