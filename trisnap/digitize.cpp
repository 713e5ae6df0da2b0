#include "digitize.h"

#include <cstddef>

#include "platform/ports.h"

using platform::disable;
using platform::enable;
using platform::inportb;
using platform::outportb;

std::uint16_t DATAPORT = 0;
std::uint16_t STATUSPORT = 0;
std::uint16_t CONTROLPORT = 0;
IMAGEREQ* REQUESTPTR = nullptr;
std::uint16_t READYFLAG = 0;
std::uint16_t FIELDSYNCED = 0;
std::uint16_t SECONDFIELD = 0;
std::uint8_t* COLUMNSTART = nullptr;

namespace {

// The nine control values the digitizer understands (bit 4, the port's
// interrupt enable, is never set).
constexpr std::uint8_t CTLREST = 0x0B;        // at rest; line skipping
constexpr std::uint8_t CTLWATCH = 0x01;       // watching the raw sync; first half of an acknowledge
constexpr std::uint8_t CTLLOWSTROBE = 0x0A;   // latches the count's low byte
constexpr std::uint8_t CTLHIGHSETUP = 0x03;   // around the high byte's strobe
constexpr std::uint8_t CTLHIGHSTROBE = 0x02;  // latches the count's high byte
constexpr std::uint8_t CTLCOMMIT = 0x09;      // makes the latched bytes the pixel count
constexpr std::uint8_t CTLSAMPLE = 0x0F;      // sampling; status bits 4-7 carry sample bits 0-3
constexpr std::uint8_t CTLREQUEST = 0x0D;     // sample request pulse
constexpr std::uint8_t CTLUPPER = 0x07;       // status bits 4-5 carry sample bits 4-5

constexpr std::uint8_t SIGNALBIT = 0x08;      // status bit 3: sync and ready, 0 = low

// PIT channel 2 and its gate and output.
constexpr std::uint16_t PITCOUNTER2 = 0x42;
constexpr std::uint16_t PITCONTROL = 0x43;
constexpr std::uint16_t GATEPORT = 0x61;      // bit 0: channel 2's gate
constexpr std::uint16_t OUTPUTPORT = 0x62;    // bit 5: channel 2's output
constexpr std::uint8_t ONESHOTMODE = 0xB2;    // channel 2, low then high byte, mode 1, binary
constexpr std::uint16_t ONESHOTTICKS = 18;    // about 15 us

constexpr std::uint16_t SKIPPEDLINES = 16;    // line events before a first field's line 0
constexpr std::uint16_t PIXELCOUNTORIGIN = 47;

// Reads the status until bit 3 shows LEVEL (0 or SIGNALBIT), within BOUND.
bool AWAITLEVEL(std::uint8_t LEVEL, platform::WaitBound& BOUND) {
  while ((inportb(STATUSPORT) & SIGNALBIT) != LEVEL)
    if (BOUND.expired()) return false;
  return true;
}

// A level that is still there after SHORTDELAY, all within one bound.
std::uint16_t AWAITSTABLE(std::uint8_t LEVEL) {
  platform::WaitBound BOUND;
  for (;;) {
    if (!AWAITLEVEL(LEVEL, BOUND) || SHORTDELAY() != 255) return 0;
    if ((inportb(STATUSPORT) & SIGNALBIT) == LEVEL) return 255;
    if (BOUND.expired()) return 0;
  }
}

void WRITECONTROL(std::uint8_t VALUE) {
  outportb(CONTROLPORT, VALUE);
  IOPAUSE();
}

// Leaves the port at rest after a wait gave up.
std::uint16_t GIVEUP() {
  WRITECONTROL(CTLREST);
  enable();
  return NORESPONSE;
}

// One field of the current column: from the end of the field sync to the
// field's last sample. Stores the samples at FIRST, FIRST + STEP, ... (STEP 2
// for a field of an INTERLACED column) and returns how many it stored, or 0
// when a wait gave up.
std::size_t READFIELD(std::uint8_t* FIRST, std::size_t STEP, std::uint16_t ENDLINE) {
  const IMAGEREQ* Q = REQUESTPTR;
  if (STABLEHIGH() != 255) return 0;
  WRITECONTROL(CTLREST);
  const std::uint16_t N = static_cast<std::uint16_t>(SKIPPEDLINES + (SECONDFIELD == 255 ? 1 : 0) +
                                                     Q->FIRSTLINE);
  for (std::uint16_t I = 0; I < N; ++I)
    if (LINEEVENT() != 255) return 0;
  WRITECONTROL(CTLSAMPLE);
  std::uint16_t L = Q->FIRSTLINE;
  std::size_t ROWS = 0;
  do {
    if (READSAMPLE(FIRST + ROWS * STEP) != 255) return 0;
    ++ROWS;
    ++L;
  } while (L < ENDLINE);
  return ROWS;
}

}  // namespace

void SETTLE() { platform::settle_pause(); }
void IOPAUSE() { platform::io_recovery_pause(); }

void INITTIMER() {
  outportb(PITCONTROL, ONESHOTMODE);
  IOPAUSE();
  outportb(PITCOUNTER2, ONESHOTTICKS & 0xFF);
  IOPAUSE();
  outportb(PITCOUNTER2, ONESHOTTICKS >> 8);
  IOPAUSE();
}

std::uint16_t SHORTDELAY() {
  const std::uint8_t V = inportb(GATEPORT);
  outportb(GATEPORT, static_cast<std::uint8_t>(V & ~0x01));
  outportb(GATEPORT, static_cast<std::uint8_t>(V | 0x01));
  platform::WaitBound BOUND;
  while ((inportb(OUTPUTPORT) & 0x20) == 0)
    if (BOUND.expired()) return 0;
  return 255;
}

std::uint16_t WAITLOW() {
  platform::WaitBound BOUND;
  return AWAITLEVEL(0, BOUND) ? 255 : 0;
}

std::uint16_t WAITHIGH() {
  platform::WaitBound BOUND;
  return AWAITLEVEL(SIGNALBIT, BOUND) ? 255 : 0;
}

std::uint16_t STABLEHIGH() { return AWAITSTABLE(SIGNALBIT); }
std::uint16_t STABLELOW() { return AWAITSTABLE(0); }

std::uint16_t WAITSYNCLOW() {
  WRITECONTROL(CTLWATCH);
  return STABLELOW();
}

std::uint16_t LINEEVENT() {
  if (WAITLOW() != 255) return 0;
  IOPAUSE();
  outportb(CONTROLPORT, CTLWATCH);
  SETTLE();
  WRITECONTROL(CTLREST);
  return 255;
}

std::uint16_t COUNTFIELDSYNCS() {
  std::uint16_t COUNT = 7;
  WRITECONTROL(CTLWATCH);
  if (STABLEHIGH() != 255 || WAITSYNCLOW() != 255 || STABLEHIGH() != 255) return 0;
  // Every line sync is acknowledged; a level still low SHORTDELAY after the
  // acknowledge is the next field sync.
  platform::WaitBound BOUND;
  for (;;) {
    if (!AWAITLEVEL(0, BOUND)) return 0;
    IOPAUSE();
    outportb(CONTROLPORT, CTLWATCH);
    SETTLE();
    outportb(CONTROLPORT, CTLREST);
    if (SHORTDELAY() != 255) return 0;
    if ((inportb(STATUSPORT) & SIGNALBIT) == 0) break;
    ++COUNT;
    if (BOUND.expired()) return 0;
  }
  WRITECONTROL(CTLWATCH);
  return COUNT;
}

std::uint16_t READSAMPLE(std::uint8_t* SAMPLE) {
  platform::WaitBound BOUND;
  if (!AWAITLEVEL(0, BOUND)) return 0;
  IOPAUSE();
  outportb(CONTROLPORT, CTLREQUEST);
  SETTLE();
  outportb(CONTROLPORT, CTLSAMPLE);
  std::uint8_t S1;
  while (((S1 = inportb(STATUSPORT)) & SIGNALBIT) != 0)
    if (BOUND.expired()) return 0;
  WRITECONTROL(CTLUPPER);
  const std::uint8_t S2 = inportb(STATUSPORT);
  *SAMPLE = static_cast<std::uint8_t>((S1 >> 4) | (S2 & 0x30));
  WRITECONTROL(CTLSAMPLE);
  return 255;
}

void SENDPIXELCOUNT(std::uint16_t COUNT) {
  outportb(DATAPORT, static_cast<std::uint8_t>(COUNT & 0xFF));
  SETTLE();
  outportb(CONTROLPORT, CTLLOWSTROBE);
  SETTLE();
  WRITECONTROL(CTLREST);
  outportb(DATAPORT, static_cast<std::uint8_t>(COUNT >> 8));
  SETTLE();
  outportb(CONTROLPORT, CTLHIGHSETUP);
  SETTLE();
  outportb(CONTROLPORT, CTLHIGHSTROBE);
  SETTLE();
  outportb(CONTROLPORT, CTLHIGHSETUP);
  SETTLE();
  outportb(CONTROLPORT, CTLCOMMIT);
  SETTLE();
  WRITECONTROL(CTLREST);
}

std::uint16_t INITIALIZEDIGITIZER(IMAGEREQ* REQUEST) {
  REQUESTPTR = REQUEST;
  DATAPORT = REQUEST->PRTBASE;
  STATUSPORT = static_cast<std::uint16_t>(REQUEST->PRTBASE + 1);
  CONTROLPORT = static_cast<std::uint16_t>(REQUEST->PRTBASE + 2);
  // Reset the interface: the timer may not be programmed yet, in which case
  // SHORTDELAY returns at once.
  WRITECONTROL(CTLREST);
  SHORTDELAY();
  outportb(CONTROLPORT, CTLWATCH);
  SETTLE();
  WRITECONTROL(CTLREST);
  SENDPIXELCOUNT(0);
  INITTIMER();
  READYFLAG = 255;
  return 0;
}

std::uint16_t GETPICTURE() {
  if (READYFLAG != 255) return 0;
  const IMAGEREQ* Q = REQUESTPTR;
  COLUMNSTART = Q->PICTBUF;
  SECONDFIELD = 0;
  FIELDSYNCED = 0;
  std::uint16_t P = Q->FIRSTPIXEL;
  if (Q->HMODE == LORES) P = static_cast<std::uint16_t>(P * 2);
  P = static_cast<std::uint16_t>(P + PIXELCOUNTORIGIN);

  bool MORE;
  do {
    SECONDFIELD = 0;
    SENDPIXELCOUNT(P);
    disable();
    if (FIELDSYNCED != 255) {
      if (COUNTFIELDSYNCS() == 0) return GIVEUP();
      FIELDSYNCED = 255;
    } else if (WAITSYNCLOW() != 255) {
      return GIVEUP();
    }
    if (Q->VMODE != INTERLACED) {
      const std::size_t ROWS = READFIELD(COLUMNSTART, 1, Q->LASTLINE);
      if (ROWS == 0) return GIVEUP();
      COLUMNSTART += ROWS;
    } else {
      // Rows 0, 2, 4 ... from this field, 1, 3, 5 ... from the next.
      const std::size_t ROWS = READFIELD(COLUMNSTART, 2, Q->LASTLINE / 2);
      if (ROWS == 0) return GIVEUP();
      SECONDFIELD = 255;
      if (WAITSYNCLOW() != 255 || READFIELD(COLUMNSTART + 1, 2, Q->LASTLINE / 2) == 0)
        return GIVEUP();
      COLUMNSTART += 2 * ROWS;
    }
    WRITECONTROL(CTLREST);
    enable();
    if (Q->HMODE == LORES) {
      P = static_cast<std::uint16_t>(P + 2);
      MORE = P < static_cast<std::uint16_t>(2 * Q->LASTPIXEL + PIXELCOUNTORIGIN);
    } else {
      P = static_cast<std::uint16_t>(P + 1);
      MORE = P < static_cast<std::uint16_t>(Q->LASTPIXEL + PIXELCOUNTORIGIN);
    }
  } while (MORE);
  return 255;
}

std::uint16_t SYNCSPERFIELD() {
  disable();
  const std::uint16_t COUNT = COUNTFIELDSYNCS();
  enable();
  return COUNT;
}

void SETPIXELCOUNT(std::uint16_t COUNT) { SENDPIXELCOUNT(COUNT); }
