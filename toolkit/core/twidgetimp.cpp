#include "twidgetimp.h"

#include "wsplaceholder.h"

int TWidgetImp::QeskWinMain(void *, void *previousInstance, char *, int) {
  if (previousInstance) return 0;
  return ws::runPlaceholderWindow("kovstudio", 1024, 768);
}
