#pragma once
// The pen tablet library: a table of nine functions, each with its ordinal
// and name, over the records of a tablet context, its axes and its packets.
// Numbers of categories, indices, options and messages are those of the
// tablet interface the toolkit was written for.
//
// A context belongs to one window: the library announces queued packets,
// proximity and cursor changes to it with an X ClientMessage of type
// "_KOV_TABLET_MESSAGE" (format 32: l[0] message, l[1] first parameter,
// l[2] second parameter), which the window-system layer turns into window
// messages 0x7FF0 to 0x7FFF.
#include <cstdint>

extern "C" {

typedef struct KovTabletContext *KTContext;

// Categories and indices of KTInfo.
enum {
  KT_DEFSYSCTX = 4,   // index 0: the default system context (KTLogContext)
  KT_DEVICES = 100,   // + device number
  KT_CURSORS = 200,   // + cursor number
  KT_DVC_NPRESSURE = 15,  // device index: the normal-pressure axis (KTAxis)
  KT_CSR_BUTTONMAP = 5,   // cursor index: logical button of each physical button (32 bytes)
  KT_CSR_NPBUTTON = 8,    // cursor index: the physical normal-pressure button (1 byte)
  KT_CSR_NPBTNMARKS = 9,  // cursor index: release and press marks (2 unsigned)
};

// Context options, packet data bits and modes.
enum {
  KT_CXO_SYSTEM = 0x0001,
  KT_CXO_MESSAGES = 0x0004,
  KT_CXO_CSRMESSAGES = 0x0008,
  KT_PK_STATUS = 0x0002,
  KT_PK_SERIAL_NUMBER = 0x0008,
  KT_PK_CURSOR = 0x0020,
  KT_PK_BUTTONS = 0x0040,
  KT_PK_X = 0x0080,
  KT_PK_Y = 0x0100,
  KT_PK_NORMAL_PRESSURE = 0x0400,
  KT_CXS_ONTOP = 0x0004,
};

// Window messages.
enum {
  KT_PACKET = 0x7FF0,     // first: serial number, second: context
  KT_CTXOPEN = 0x7FF1,
  KT_CTXCLOSE = 0x7FF2,   // first: context
  KT_CTXUPDATE = 0x7FF3,
  KT_CTXOVERLAP = 0x7FF4, // first: context, second: status
  KT_PROXIMITY = 0x7FF5,  // first: context, second: low word 1 entering, 0 leaving
  KT_INFOCHANGE = 0x7FF6,
  KT_CSRCHANGE = 0x7FF7,  // first: serial number of the first packet of the cursor, second: context
};

struct KTLogContext {
  char name[40];
  uint32_t options, status, locks, msgBase, device, pktRate;
  uint32_t pktData, pktMode, moveMask;
  uint32_t btnDnMask, btnUpMask;
  int32_t inOrgX, inOrgY, inOrgZ, inExtX, inExtY, inExtZ;
  int32_t outOrgX, outOrgY, outOrgZ, outExtX, outExtY, outExtZ;
  int32_t sensX, sensY, sensZ;
  int32_t sysMode;
  int32_t sysOrgX, sysOrgY, sysExtX, sysExtY;
  int32_t sysSensX, sysSensY;
};

struct KTAxis {
  int32_t min, max;
  uint32_t units;
  int32_t resolution;
};

// A packet: x and y in the context's output space (y up), buttons one bit
// a button (bit 0: the tip), normal pressure in the device's range.
struct KTPacket {
  uint32_t status;
  uint32_t serial;
  uint32_t cursor;
  uint32_t buttons;
  int32_t x, y;
  uint32_t normalPressure;
};

// The nine functions (names and ordinals of the interface).
uint32_t WTInfoA(uint32_t category, uint32_t index, void *out);
KTContext WTOpenA(unsigned long window, KTLogContext *context, int enable);
int WTClose(KTContext context);
int WTPacketsGet(KTContext context, int max, void *packets);
int WTOverlap(KTContext context, int toTop);
int WTSetA(KTContext context, KTLogContext *context2);
int WTDataPeek(KTContext context, uint32_t begin, uint32_t end, int max, void *packets, int *count);
int WTQueueSizeGet(KTContext context);
int WTQueueSizeSet(KTContext context, int size);

// The table by which the functions are bound: ordinal, name, entry point;
// ended by a record with a null name. Reached through a function, so that the
// real and the fake library loaded in one process share no data symbol.
struct KTExport {
  int ordinal;
  const char *name;
  void (*entry)();
};
const KTExport *kovTabletExports();

}  // extern "C"
