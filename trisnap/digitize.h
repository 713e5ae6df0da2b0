// The DIGITIZE module: the only part of trisnap that talks to the video
// digitizer on the printer port.
//
// A caller fills an IMAGEREQ, hands its address to INITIALIZEDIGITIZER once
// and calls GETPICTURE for every picture. The module keeps the pointer, not a
// copy, and reads the record's window, modes and buffer at the start of each
// capture and per column; PRTBASE is read by INITIALIZEDIGITIZER only.
//
// The picture is built column by column, one video field per column (two for
// an INTERLACED column). The buffer is column-major: the sample of column x,
// row y is byte x * H + y, with H = LASTLINE - FIRSTLINE (NONINTERLACED) or
// 2 * (LASTLINE / 2 - FIRSTLINE) (INTERLACED). Every sample is 0..63.
//
// Flags and the success result of this module are 0 and 255. Every wait on
// the digitizer is bounded: when the digitizer stops answering, GETPICTURE
// gives up and returns NORESPONSE (1).
//
// A sample is good only when it was requested and read within its video
// line; a computer that stops the program now and then (a multi-tasking
// system) makes some samples late. The module therefore asks the capture's
// timing model (realport/capture_timing.h) which line every sample came from
// and whether surely in time, and which kind of field a field sync begins,
// from the time since the field sync (moved to every line sync seen), never
// from a count of syncs alone, so a pause loses only the samples it covers.
// Those are taken again in later fields of the same kind,
// at most MAXRETAKES fields a column; what was taken again is said in a
// note (console::note, one tally for each picture), and a sample still
// missing then ends the capture with
// INCOMPLETE (2). On the emulated PC every sample is in time, and the port
// conversation is the plain one: one field per column, two when INTERLACED.
#pragma once

#include <cstdint>

#include "realport/capture_timing.h"
#include "realport/probe_verdict.h"

// Kind of host computer; 5 is the only value used and it has no name.
enum COMPUTER : std::uint16_t {};

enum HORIZMODE : std::uint16_t {
  LORES = 0,  // columns on every second pixel count: up to 320 across
  HIRES = 1,  // (any non-zero value) columns on every pixel count: up to 640
};

enum VERTMODE : std::uint16_t {
  NONINTERLACED = 0,  // (any value but 1) each column from one field
  INTERLACED = 1,     // each column from two consecutive, interleaved fields
};

struct IMAGEREQ {
  COMPUTER COMPUTERTYPE;         // recorded, otherwise unused
  std::uint16_t PRTBASE;         // data register; status +1, control +2
  HORIZMODE HMODE;               // 0 LORES, non-zero HIRES
  VERTMODE VMODE;                // 1 INTERLACED, anything else NONINTERLACED
  std::uint16_t NUMBEROFPASSES;  // not read
  std::uint32_t FLAGS;           // not read
  std::uint8_t* PICTBUF;         // where the samples go, column-major
  std::uint16_t FIRSTLINE;       // first line of the window, within a field
  std::uint16_t FIRSTPIXEL;      // first column of the window
  std::uint16_t LASTLINE;        // row just past the window (of the finished picture)
  std::uint16_t LASTPIXEL;       // column just past the window
};

// Result of GETPICTURE when a wait on the digitizer gave up.
inline constexpr std::uint16_t NORESPONSE = 1;
// Result of GETPICTURE when a column's samples could not all be taken in
// time within the fields allowed for taking them again; the capture stops
// at that column.
inline constexpr std::uint16_t INCOMPLETE = 2;

// Fields read again for one column at most.
inline constexpr std::uint32_t MAXRETAKES = 16;

// Remembers the request, derives the three port addresses from PRTBASE,
// resets the digitizer's interface and pixel count, programs the timer and
// sets READYFLAG. Returns 0, which carries no information.
std::uint16_t INITIALIZEDIGITIZER(IMAGEREQ* REQUEST);

// Fills the request's buffer with the window its fields describe now.
// 0: INITIALIZEDIGITIZER never ran (no port is touched); 255: a complete
// capture; NORESPONSE: the digitizer stopped answering; INCOMPLETE: samples
// could not be taken in time.
std::uint16_t GETPICTURE();

// 7 plus the number of line syncs between one field sync and the next, with
// interrupts masked throughout; 0 when the digitizer does not answer.
std::uint16_t SYNCSPERFIELD();

// Sends a pixel count to the digitizer.
void SETPIXELCOUNT(std::uint16_t COUNT);

// Looks at the digitizer without taking a picture: whether its signal line
// moves, the syncs of one field, and FIELDS fields (at most
// realport::most_probe_fields) placed on the field clock, each placed one's
// lines sampled as a capture samples them; what it saw goes to MEASURES
// (realport/probe_verdict.h). 0: INITIALIZEDIGITIZER never ran; 255: all
// fields read; NORESPONSE: a wait gave up, MEASURES telling how far the
// probe came.
std::uint16_t PROBEDIGITIZER(std::uint16_t FIELDS, realport::ProbeMeasures* MEASURES);

// Module state; all of it 0 when the program starts.
extern std::uint16_t DATAPORT;     // PRTBASE
extern std::uint16_t STATUSPORT;   // PRTBASE + 1
extern std::uint16_t CONTROLPORT;  // PRTBASE + 2
extern IMAGEREQ* REQUESTPTR;       // the record given to INITIALIZEDIGITIZER
extern std::uint16_t READYFLAG;    // 255 after INITIALIZEDIGITIZER
extern std::uint16_t FIELDSYNCED;  // 255 once this capture did its full field sync
extern std::uint16_t SECONDFIELD;  // 255 while the second field of an INTERLACED column is read
extern std::uint8_t* COLUMNSTART;  // where the current column begins in the buffer
extern realport::FieldClock FIELDCLOCK;  // which kind of field a field sync begins
extern std::uint32_t RETAKENSAMPLES;     // samples of this capture taken again
extern std::uint32_t RETAKENFIELDS;      // fields this capture reached into beyond those it
                                         // would have without the retakes (set at its end)
extern std::uint32_t MISSINGSAMPLES;     // samples an INCOMPLETE capture could not take

// The steps of the port conversation. Only the operations above call them;
// they are declared here so that tests can drive each one alone. A step that
// waits returns 255 when the awaited level came and 0 when the wait gave up.
void SETTLE();                    // short pause between two port writes
void IOPAUSE();                   // I/O recovery pause, shorter than SETTLE
void INITTIMER();                 // PIT channel 2: one-shot of 18 ticks
std::uint16_t SHORTDELAY();       // one run of the one-shot, about 15 us
std::uint16_t WAITLOW();          // status bit 3 read until 0
std::uint16_t WAITHIGH();         // status bit 3 read until 1
std::uint16_t STABLEHIGH();       // high, and still high after SHORTDELAY
std::uint16_t STABLELOW();        // low, and still low after SHORTDELAY
std::uint16_t WAITSYNCLOW();      // control 0x01, then a stable low: a field sync
std::uint16_t LINEEVENT();        // one line sync, acknowledged
std::uint16_t COUNTFIELDSYNCS();  // 7 + line syncs between two field syncs; 0 on giving up
std::uint16_t READSAMPLE(std::uint8_t* SAMPLE);  // one sample of the current line
void SENDPIXELCOUNT(std::uint16_t COUNT);
