#include "digitize.h"

#include <cstddef>
#include <string>

#include "platform/console.h"
#include "platform/ports.h"
#include "realport/capture_timing.h"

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
realport::FieldClock FIELDCLOCK;
std::uint32_t RETAKENSAMPLES = 0;
std::uint32_t RETAKENFIELDS = 0;
std::uint32_t MISSINGSAMPLES = 0;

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

constexpr std::uint8_t SIGNALBIT = 0x08;  // status bit 3: sync and ready, 0 = low

// PIT channel 2 and its gate and output.
constexpr std::uint16_t PITCOUNTER2 = 0x42;
constexpr std::uint16_t PITCONTROL = 0x43;
constexpr std::uint16_t GATEPORT = 0x61;    // bit 0: channel 2's gate
constexpr std::uint16_t OUTPUTPORT = 0x62;  // bit 5: channel 2's output
constexpr std::uint8_t ONESHOTMODE = 0xB2;  // channel 2, low then high byte, mode 1, binary
constexpr std::uint16_t ONESHOTTICKS = 18;  // about 15 us

constexpr std::uint16_t PIXELCOUNTORIGIN = 47;

// The fields a column's retakes may span.
constexpr std::uint32_t MAXEXTRAFIELDS = 2 * MAXRETAKES + 2;

std::uint64_t NOW() { return platform::now_ns(); }

using realport::FieldStart;
using realport::LevelChange;
using realport::SampleTimes;

// Reads the status until bit 3 shows LEVEL (0 or SIGNALBIT), within BOUND,
// and tells when the level came: after the last read that showed the other
// level began, and before the read that showed it was done.
bool AWAITLEVEL(std::uint8_t LEVEL, platform::WaitBound& BOUND, LevelChange* SEEN = nullptr) {
  const platform::BitsWait WAIT = platform::await_bits(STATUSPORT, SIGNALBIT, LEVEL, BOUND);
  if (!WAIT.came) return false;
  if (SEEN != nullptr) {
    SEEN->bounded = WAIT.missed;
    SEEN->after = WAIT.missed ? WAIT.miss_begun_ns : 0;
    SEEN->before = WAIT.done_ns;
  }
  return true;
}

// A level that is still there after SHORTDELAY, all within one bound. Tells
// when the level came and when it was found still there. A check that came
// too long after the level was seen (the computer paused the program) proves
// nothing, and the wait starts over.
std::uint16_t AWAITSTABLE(std::uint8_t LEVEL, LevelChange* CHANGE = nullptr,
                          std::uint64_t* CHECKED = nullptr) {
  platform::WaitBound BOUND;
  for (;;) {
    LevelChange SEEN;
    if (!AWAITLEVEL(LEVEL, BOUND, &SEEN) || SHORTDELAY() != 255) return 0;
    const bool STILL = (inportb(STATUSPORT) & SIGNALBIT) == LEVEL;
    const std::uint64_t CHECK = NOW();
    if (STILL && realport::stable_check_in_time(SEEN, CHECK)) {
      if (CHECKED != nullptr) *CHECKED = CHECK;
      if (CHANGE != nullptr) *CHANGE = SEEN;
      return 255;
    }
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

// The last field placed: the next one is of the other kind.
FieldStart LASTFIELD = {0, false, false};

// Waits stable high after a field sync (the end of its broad pulses) and
// has the field clock place the field; tells in RISE when the end came.
std::uint16_t PLACE(FieldStart* FIELD, LevelChange* RISE = nullptr) {
  LevelChange SEEN;
  std::uint64_t CHECKED = 0;
  if (AWAITSTABLE(SIGNALBIT, &SEEN, &CHECKED) != 255) return 0;
  *FIELD = FIELDCLOCK.place(SEEN, CHECKED);
  if (RISE != nullptr) *RISE = SEEN;
  return 255;
}

std::uint16_t PLACEFIELD(FieldStart* FIELD) {
  if (PLACE(FIELD) != 255) return 0;
  LASTFIELD = *FIELD;
  return 255;
}

// A line event that tells when its sync was seen.
std::uint16_t TIMEDLINEEVENT(LevelChange* SYNC) {
  platform::WaitBound BOUND;
  if (!AWAITLEVEL(0, BOUND, SYNC)) return 0;
  IOPAUSE();
  outportb(CONTROLPORT, CTLWATCH);
  SETTLE();
  WRITECONTROL(CTLREST);
  return 255;
}

// The shortest time from seeing a line's sync to a sample's last read since
// a probe began.
std::uint64_t SAMPLEQUICKEST_NS = UINT64_MAX;

// A sample read that tells when its conversation happened.
std::uint16_t TIMEDSAMPLE(std::uint8_t* SAMPLE, SampleTimes* TIMES) {
  platform::WaitBound BOUND;
  SampleTimes T{};
  if (!AWAITLEVEL(0, BOUND, &T.sync)) return 0;
  IOPAUSE();
  T.requested = NOW();
  outportb(CONTROLPORT, CTLREQUEST);
  SETTLE();
  outportb(CONTROLPORT, CTLSAMPLE);
  std::uint8_t S1;
  while (((S1 = inportb(STATUSPORT)) & SIGNALBIT) != 0)
    if (BOUND.expired()) return 0;
  WRITECONTROL(CTLUPPER);
  const std::uint8_t S2 = inportb(STATUSPORT);
  T.done = NOW();
  if (T.done - T.sync.before < SAMPLEQUICKEST_NS) SAMPLEQUICKEST_NS = T.done - T.sync.before;
  *SAMPLE = static_cast<std::uint8_t>((S1 >> 4) | (S2 & 0x30));
  WRITECONTROL(CTLSAMPLE);
  if (TIMES != nullptr) *TIMES = T;
  return 255;
}

// The rows one field gives a column: row i is the field's line FIRSTLINE + i
// and goes to FIRST[i * STEP], read at the pixel count COUNT. Rows whose line
// the field does not have are black and never wanted.
struct FIELDROWS {
  std::uint8_t* FIRST;
  std::size_t STEP;
  std::uint16_t FIRSTLINE;
  std::uint16_t
      WANTED;  // rows 0..WANTED-1 are on lines of the field (at most realport::field_lines)
  std::uint16_t MISSING;  // wanted rows not yet taken in time
  std::uint8_t* HAVE;     // per wanted row: NOTREAD, TAKEN or LATE
  std::uint16_t COUNT;    // the column's pixel count
  bool SECOND;            // the second field of an INTERLACED column
  std::uint32_t TRIES;    // fields that read some of its rows again
};

// What a column's row has had so far.
constexpr std::uint8_t NOTREAD = 0;  // no sample yet
constexpr std::uint8_t TAKEN = 1;    // a sample surely in time
constexpr std::uint8_t LATE = 2;     // only samples that may have been late

// Per wanted row of each of a column's two fields: taken in time yet.
std::uint8_t HAVEROWS[2][realport::field_lines];

FIELDROWS COLUMNROWS(std::uint8_t* FIRST, std::size_t STEP, std::uint16_t FIRSTLINE,
                     std::uint16_t ROWS, std::uint8_t* HAVE, std::uint16_t COUNT, bool SECOND) {
  const std::uint16_t INFIELD = FIRSTLINE < realport::field_lines
                                    ? static_cast<std::uint16_t>(realport::field_lines - FIRSTLINE)
                                    : 0;
  const std::uint16_t WANTED = ROWS < INFIELD ? ROWS : INFIELD;
  for (std::uint16_t I = WANTED; I < ROWS; ++I) FIRST[I * STEP] = 0;
  for (std::uint16_t I = 0; I < WANTED; ++I) HAVE[I] = NOTREAD;
  return {FIRST, STEP, FIRSTLINE, WANTED, WANTED, HAVE, COUNT, SECOND, 0};
}

// Whether R still wants the sample of the field's line LINE.
bool WANTS(const FIELDROWS& R, int LINE) {
  const int ROW = LINE - R.FIRSTLINE;
  return ROW >= 0 && ROW < R.WANTED && R.HAVE[ROW] != TAKEN;
}

// Columns whose rows of one kind of field (0 even, 1 odd) were not all taken
// in time, oldest first. Every later field of that kind reads their missing
// rows at their pixel counts, line by line, and gives the lines none of
// them wants to the column whose turn the field is; so a late sample is
// taken again in the next field of its kind that passes its line, and the
// capture goes on meanwhile.
constexpr int MAXPENDING = 4;
FIELDROWS PENDING[2][MAXPENDING];
std::uint8_t PENDINGHAVE[2][MAXPENDING][realport::field_lines];
int PENDINGS[2] = {0, 0};

// The pixel count the digitizer has now, and the shortest time sending one
// took in this capture (a pause of the computer makes one sending slow, a
// slow port every one). A count is sent between two lines of a field only
// when sending one takes at most SWITCH_NS, so that the next line's sample
// is still in time; over a slower port every field reads one column only.
std::uint16_t COUNTNOW = 0;
std::uint64_t COUNTSENT_NS = 0;
constexpr std::uint64_t SWITCH_NS = 25'000;

// The rows a field of kind KIND reads: those of the columns waiting for it,
// oldest first, then FRESH's (may be null); the waiting columns only over a
// slow port. Gives their number and the first and last lines wanted (LAST
// -1: none).
struct FIELDPLAN {
  FIELDROWS* ROWS[MAXPENDING + 1];
  int N = 0;
  int FIRSTLINE = realport::field_lines;
  int LASTLINE = -1;

  FIELDPLAN(int KIND, FIELDROWS* FRESH) {
    for (int I = 0; I < PENDINGS[KIND]; ++I)
      if (PENDING[KIND][I].MISSING != 0) ROWS[N++] = &PENDING[KIND][I];
    if (FRESH != nullptr && FRESH->MISSING != 0) ROWS[N++] = FRESH;
    if (COUNTSENT_NS > SWITCH_NS && N > 1) N = 1;
    for (int I = 0; I < N; ++I) {
      const FIELDROWS& R = *ROWS[I];
      int FIRST = 0;
      while (R.HAVE[FIRST] == TAKEN) ++FIRST;
      int LAST = R.WANTED - 1;
      while (R.HAVE[LAST] == TAKEN) --LAST;
      if (R.FIRSTLINE + FIRST < FIRSTLINE) FIRSTLINE = R.FIRSTLINE + FIRST;
      if (R.FIRSTLINE + LAST > LASTLINE) LASTLINE = R.FIRSTLINE + LAST;
    }
  }

  // The oldest column that wants a line from LINE on, and that line.
  FIELDROWS* OWNER(int LINE, int* WANTED) const {
    for (; LINE <= LASTLINE; ++LINE)
      for (int I = 0; I < N; ++I)
        if (WANTS(*ROWS[I], LINE)) {
          *WANTED = LINE;
          return ROWS[I];
        }
    return nullptr;
  }
};

// Sends, before the field sync of a field of kind KIND, the pixel count its
// first wanted line is read at, so that no line of the field waits for it.
void COUNTFOR(int KIND, FIELDROWS* FRESH) {
  const FIELDPLAN PLAN(KIND, FRESH);
  int LINE = 0;
  const FIELDROWS* FIRST = PLAN.OWNER(PLAN.FIRSTLINE, &LINE);
  if (FIRST != nullptr && FIRST->COUNT != COUNTNOW) SENDPIXELCOUNT(FIRST->COUNT);
}

// Reads, from the field F, the missing rows of the columns waiting for F's
// kind and then of FRESH (the column whose turn it is; may be null): each
// line goes to the oldest of them that still wants it, the pixel count sent
// anew whenever the line's column changes. A sample is kept where its row is
// still missing, and the row counts as taken only when the sample was surely
// in time. Reads from the first line anyone wants to the last. Every waiting
// column that had a line of this field counts a try. 0 when a wait gave up.
std::uint16_t READFIELD(const FieldStart& F, FIELDROWS* FRESH) {
  const FIELDPLAN PLAN(F.odd ? 1 : 0, FRESH);
  const int N = PLAN.N;
  FIELDROWS* const* ROWS = PLAN.ROWS;
  const int FIRSTLINE = PLAN.FIRSTLINE;
  const int LASTLINE = PLAN.LASTLINE;
  if (LASTLINE < 0) return 255;
  bool READ[MAXPENDING + 1] = {};

  int EXPECTED = FIRSTLINE;  // the line the pixel count was sent for
  FIELDROWS* AT = PLAN.OWNER(FIRSTLINE, &EXPECTED);
  realport::FieldPlace PLACE(F.start);
  WRITECONTROL(CTLREST);
  if (AT->COUNT != COUNTNOW) SENDPIXELCOUNT(AT->COUNT);
  const std::uint32_t TARGET =
      realport::line_zero_half + 2u * static_cast<std::uint32_t>(FIRSTLINE);
  while (PLACE.next_sync(NOW()) < TARGET) {
    LevelChange SYNC;
    if (TIMEDLINEEVENT(&SYNC) != 255) return 0;
    PLACE.resync(SYNC);
  }
  WRITECONTROL(CTLSAMPLE);
  for (;;) {
    std::uint8_t SAMPLE;
    SampleTimes T{};
    if (TIMEDSAMPLE(&SAMPLE, &T) != 255) return 0;
    bool SURE = false;
    const int LINE = PLACE.sample_line(T, &SURE);
    // The lines from the one the count was sent for up to this sample's
    // went by for this column: what it wanted of them was late.
    const int PASSED = LINE < LASTLINE ? LINE : LASTLINE;
    for (int L = EXPECTED; L <= PASSED; ++L)
      if (WANTS(*AT, L) && (L != LINE || !SURE)) AT->HAVE[L - AT->FIRSTLINE] = LATE;
    if (PASSED >= EXPECTED)
      for (int I = 0; I < N; ++I) READ[I] = READ[I] || ROWS[I] == AT;
    if (WANTS(*AT, LINE)) {
      const int ROW = LINE - AT->FIRSTLINE;
      AT->FIRST[static_cast<std::size_t>(ROW) * AT->STEP] = SAMPLE;
      if (SURE) {
        if (AT->HAVE[ROW] == LATE) ++RETAKENSAMPLES;
        AT->HAVE[ROW] = TAKEN;
        --AT->MISSING;
      }
    }
    if (LINE >= LASTLINE) break;
    if (LINE >= EXPECTED) EXPECTED = LINE + 1;
    FIELDROWS* NEXT = PLAN.OWNER(EXPECTED, &EXPECTED);
    if (NEXT == nullptr) break;
    if (NEXT != AT) {
      AT = NEXT;
      SENDPIXELCOUNT(AT->COUNT);
      WRITECONTROL(CTLSAMPLE);
    }
  }
  for (int I = 0; I < N; ++I)
    if (READ[I] && ROWS[I] != FRESH) ++ROWS[I]->TRIES;
  return 255;
}

// COUNTFIELDSYNCS, telling in SYNCS (when given) the moment of every line
// sync seen closely between the two field syncs.
std::uint16_t COUNTSYNCS(realport::Moments<realport::field_halflines>* SYNCS) {
  std::uint16_t COUNT = 7;
  WRITECONTROL(CTLWATCH);
  if (STABLEHIGH() != 255 || WAITSYNCLOW() != 255 || STABLEHIGH() != 255) return 0;
  // Every line sync is acknowledged; a level still low SHORTDELAY after the
  // acknowledge is the next field sync.
  platform::WaitBound BOUND;
  for (;;) {
    LevelChange SYNC;
    if (!AWAITLEVEL(0, BOUND, &SYNC)) return 0;
    IOPAUSE();
    outportb(CONTROLPORT, CTLWATCH);
    SETTLE();
    outportb(CONTROLPORT, CTLREST);
    if (SHORTDELAY() != 255) return 0;
    if ((inportb(STATUSPORT) & SIGNALBIT) == 0) break;
    ++COUNT;
    if (SYNCS != nullptr && SYNC.placed()) SYNCS->add(SYNC.moment());
    if (BOUND.expired()) return 0;
  }
  WRITECONTROL(CTLWATCH);
  return COUNT;
}

// Puts a column whose rows of one kind of field are not all taken among
// those waiting for that kind (there is room: WAITFORROOM saw to it).
void KEEPWAITING(int KIND, const FIELDROWS& R) {
  const int I = PENDINGS[KIND]++;
  PENDING[KIND][I] = R;
  PENDING[KIND][I].HAVE = PENDINGHAVE[KIND][I];
  for (int ROW = 0; ROW < R.WANTED; ++ROW) PENDINGHAVE[KIND][I][ROW] = R.HAVE[ROW];
}

// Lets go of the waiting columns of one kind that have all their rows, and
// tells whether one has been tried MAXRETAKES times and still misses rows
// (their number then in MISSINGSAMPLES).
bool SETTLEWAITING(int KIND) {
  int KEPT = 0;
  for (int I = 0; I < PENDINGS[KIND]; ++I) {
    const FIELDROWS& R = PENDING[KIND][I];
    if (R.MISSING != 0 && R.TRIES >= MAXRETAKES) {
      MISSINGSAMPLES = R.MISSING;
      return true;
    }
    if (R.MISSING == 0) continue;
    if (KEPT != I) {
      PENDING[KIND][KEPT] = R;
      PENDING[KIND][KEPT].HAVE = PENDINGHAVE[KIND][KEPT];
      for (int ROW = 0; ROW < R.WANTED; ++ROW) PENDINGHAVE[KIND][KEPT][ROW] = R.HAVE[ROW];
    }
    ++KEPT;
  }
  PENDINGS[KIND] = KEPT;
  return false;
}

// Reads fields for the waiting columns only, until none is left (ROOMKINDS
// 0) or, for each kind whose bit is set in ROOMKINDS (1 even, 2 odd), fewer
// than MAXPENDING wait. When the next field is even and only odd rows are
// wanted, the camera is genlocked: an odd field begins at once. 255 when
// done, INCOMPLETE when a column's rows could not be had in time, 0 when a
// wait gave up.
std::uint16_t READWAITING(unsigned ROOMKINDS) {
  // Fields spent since a waiting column last got all its rows.
  for (std::uint32_t SPENT = 0;; ++SPENT) {
    const bool DONE = ROOMKINDS == 0 ? PENDINGS[0] + PENDINGS[1] == 0
                                     : ((ROOMKINDS & 1) == 0 || PENDINGS[0] < MAXPENDING) &&
                                           ((ROOMKINDS & 2) == 0 || PENDINGS[1] < MAXPENDING);
    if (DONE) return 255;
    if (SPENT == MAXEXTRAFIELDS) {
      MISSINGSAMPLES = PENDINGS[0] != 0 ? PENDING[0][0].MISSING : PENDING[1][0].MISSING;
      return INCOMPLETE;
    }
    const bool NEXTEVEN = LASTFIELD.sure && LASTFIELD.odd;
    const bool GENLOCK = PENDINGS[1] != 0 && (!LASTFIELD.sure || (NEXTEVEN && PENDINGS[0] == 0));
    if (GENLOCK) SENDPIXELCOUNT(0);
    if (GENLOCK)
      COUNTFOR(1, nullptr);
    else if (LASTFIELD.sure)
      COUNTFOR(NEXTEVEN ? 0 : 1, nullptr);
    FieldStart F;
    if (WAITSYNCLOW() != 255 || PLACEFIELD(&F) != 255) return 0;
    const int KIND = F.odd ? 1 : 0;
    if (!F.sure || PENDINGS[KIND] == 0) continue;
    SECONDFIELD = PENDING[KIND][0].SECOND ? 255 : 0;
    if (READFIELD(F, nullptr) != 255) return 0;
    const int BEFORE = PENDINGS[KIND];
    if (SETTLEWAITING(KIND)) return INCOMPLETE;
    if (PENDINGS[KIND] < BEFORE) SPENT = 0;
  }
}

// When this capture began, when the field it synchronised on began as far
// as that is known (not before the capture began; SYNCED: once the first
// column's field is placed), and how many columns have had their fields
// read.
std::uint64_t CAPTUREBEGUN = 0;
bool SYNCED = false;
std::uint64_t SYNCFIELD = 0;
std::uint32_t COLUMNSREAD = 0;

// The fields this capture reached into, from the one it synchronised on,
// beyond the fewest its columns read so far could take (one a column, two
// an INTERLACED column, and the one to synchronise on): what taking samples
// again cost, with any field a pause of the computer lost on the way. A
// field of the other kind passed while a column waits for its own costs
// nothing more when waiting columns are read from it, and a field a genlock
// begins costs only the time it is read for.
std::uint32_t FIELDSBEYONDFEWEST(bool TWOFIELDS) {
  if (!SYNCED) return 0;
  const std::uint64_t TOOK = NOW() - SYNCFIELD;
  const std::uint64_t FIELDS = (TOOK + realport::field_ns - 1) / realport::field_ns;
  const std::uint64_t FEWEST = (TWOFIELDS ? 2u : 1u) * std::uint64_t{COLUMNSREAD} + 1;
  return FIELDS > FEWEST ? static_cast<std::uint32_t>(FIELDS - FEWEST) : 0;
}

// The words of a retake note, and of the sum of several about one picture.
std::string RETAKEWORDS(std::uint64_t SAMPLES, std::uint64_t FIELDS) {
  const std::string WORDS = std::to_string(SAMPLES) + " samples taken again in ";
  if (FIELDS == 0) return WORDS + "no more fields";
  return WORDS + std::to_string(FIELDS) + " more fields";
}

std::string SUMMEDRETAKES(const std::string& PICTURE, const std::uint64_t* COUNTS,
                          std::uint64_t CAPTURES) {
  const std::string WHICH =
      CAPTURES == 1 ? PICTURE + " picture: "
                    : PICTURE + " picture, " + std::to_string(CAPTURES) + " captures: ";
  return WHICH + RETAKEWORDS(COUNTS[0], COUNTS[1]);
}

// Tells the person running the program what a capture had to take again,
// if anything: a tally of the picture's retakes (samples read too late and
// read again, and the fields beyond the fewest), and what was still missing.
// A field read only because a column's rows waited for their kind of field
// (a capture begun on the other kind) takes nothing again.
void REPORTRETAKES() {
  const IMAGEREQ* Q = REQUESTPTR;
  RETAKENFIELDS = FIELDSBEYONDFEWEST(Q->VMODE == INTERLACED);
  if (RETAKENSAMPLES == 0 && MISSINGSAMPLES == 0) return;
  platform::Note RETAKES;
  RETAKES.text = RETAKEWORDS(RETAKENSAMPLES, RETAKENFIELDS);
  RETAKES.tally = std::to_string(Q->LASTPIXEL - Q->FIRSTPIXEL) + "x" +
                  std::to_string(Q->LASTLINE - Q->FIRSTLINE);
  RETAKES.counts[0] = RETAKENSAMPLES;
  RETAKES.counts[1] = RETAKENFIELDS;
  RETAKES.summed = SUMMEDRETAKES;
  console::note(RETAKES);
  if (MISSINGSAMPLES != 0)
    console::note(platform::plain_note(
        "capture incomplete: " + std::to_string(MISSINGSAMPLES) +
        " samples of a column not taken in time within " + std::to_string(MAXRETAKES) +
        " more fields"));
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

std::uint16_t LINEEVENT() { return TIMEDLINEEVENT(nullptr); }

std::uint16_t COUNTFIELDSYNCS() { return COUNTSYNCS(nullptr); }

std::uint16_t READSAMPLE(std::uint8_t* SAMPLE) { return TIMEDSAMPLE(SAMPLE, nullptr); }

void SENDPIXELCOUNT(std::uint16_t COUNT) {
  const std::uint64_t BEGUN = NOW();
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
  // Committing the count 0 genlocks the camera: an odd field begins.
  const std::uint64_t BEFORE = NOW();
  outportb(CONTROLPORT, CTLCOMMIT);
  COUNTNOW = COUNT;
  if (COUNT == 0) FIELDCLOCK.genlock(BEFORE + (NOW() - BEFORE) / 2);
  SETTLE();
  WRITECONTROL(CTLREST);
  const std::uint64_t TOOK = NOW() - BEGUN;
  if (TOOK < COUNTSENT_NS) COUNTSENT_NS = TOOK;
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

// Each column is read from the field after its field sync (two fields for an
// INTERLACED column); a NONINTERLACED column reads the other kind of field
// than the column before it, an INTERLACED one the kind the capture began
// with and then the other. Rows not surely taken in time wait among the
// columns PENDING for their kind of field, and every later field of that
// kind takes them again on its way (READFIELD); the rows their lines cost
// the column whose turn the field is wait in turn. What still waits after
// the last column is read in fields of its own (READWAITING). A capture
// begun at once after the genlock of INITIALIZEDIGITIZER syncs on the
// genlock's odd field and so begins with an even one; so does one that only
// a pause of the computer held back for a few milliseconds (it then waits
// for the next even field).
std::uint16_t GETPICTURE() {
  if (READYFLAG != 255) return 0;
  const IMAGEREQ* Q = REQUESTPTR;
  COLUMNSTART = Q->PICTBUF;
  SECONDFIELD = 0;
  FIELDSYNCED = 0;
  RETAKENSAMPLES = 0;
  RETAKENFIELDS = 0;
  MISSINGSAMPLES = 0;
  CAPTUREBEGUN = NOW();
  SYNCED = false;
  COLUMNSREAD = 0;
  PENDINGS[0] = 0;
  PENDINGS[1] = 0;
  COUNTSENT_NS = UINT64_MAX;
  std::uint16_t P = Q->FIRSTPIXEL;
  if (Q->HMODE == LORES) P = static_cast<std::uint16_t>(P * 2);
  P = static_cast<std::uint16_t>(P + PIXELCOUNTORIGIN);

  const auto ENDINCOMPLETE = [] {
    WRITECONTROL(CTLREST);
    enable();
    REPORTRETAKES();
    return INCOMPLETE;
  };
  const bool SOON = FIELDCLOCK.soon_after_genlock(NOW());
  bool FIRSTODD = false;  // the kind of field the capture begins with
  std::uint32_t COLUMN = 0;
  bool CARRIED = false;  // CARRY, already placed, is the next column's field
  FieldStart CARRY = {0, false, false};
  bool MORE;
  do {
    SECONDFIELD = 0;
    SENDPIXELCOUNT(P);
    disable();
    const bool TWOFIELDS = Q->VMODE == INTERLACED;
    const std::uint16_t ENDLINE =
        TWOFIELDS ? static_cast<std::uint16_t>(Q->LASTLINE / 2) : Q->LASTLINE;
    const std::uint16_t ROWS =
        ENDLINE > Q->FIRSTLINE ? static_cast<std::uint16_t>(ENDLINE - Q->FIRSTLINE) : 1;
    FIELDROWS HALVES[2] = {
        COLUMNROWS(COLUMNSTART, TWOFIELDS ? 2 : 1, Q->FIRSTLINE, ROWS, HAVEROWS[0], P, false),
        COLUMNROWS(COLUMNSTART + 1, 2, static_cast<std::uint16_t>(Q->FIRSTLINE + 1),
                   TWOFIELDS ? ROWS : 0, HAVEROWS[1], P, true)};
    const bool OTHER = !TWOFIELDS && (COLUMN & 1) != 0;
    bool WANTODD[2] = {FIRSTODD != OTHER, !FIRSTODD};
    const bool LAST = Q->HMODE == LORES ? P + 2 >= 2 * Q->LASTPIXEL + PIXELCOUNTORIGIN
                                        : P + 1 >= Q->LASTPIXEL + PIXELCOUNTORIGIN;
    FieldStart F;
    if (CARRIED) {
      // The field the column before gave up is this one's kind.
      F = CARRY;
      CARRIED = false;
    } else {
      if (COLUMN != 0) {
        // Room among the waiting columns for this one's rows of either kind.
        const unsigned ROOM = (WANTODD[0] ? 2u : 1u) | (TWOFIELDS ? (WANTODD[1] ? 2u : 1u) : 0u);
        const std::uint16_t RESULT = READWAITING(ROOM);
        if (RESULT == 0) return GIVEUP();
        if (RESULT == INCOMPLETE) return ENDINCOMPLETE();
        COUNTFOR(WANTODD[0] ? 1 : 0, &HALVES[0]);
      }
      if (FIELDSYNCED != 255) {
        if (COUNTFIELDSYNCS() == 0) return GIVEUP();
        FIELDSYNCED = 255;
      } else if (WAITSYNCLOW() != 255) {
        return GIVEUP();
      }
      if (PLACEFIELD(&F) != 255) return GIVEUP();
    }
    if (COLUMN == 0) {
      // The field before the first column's; a pause may have blurred when
      // that began.
      SYNCED = true;
      SYNCFIELD = F.start > CAPTUREBEGUN + realport::field_ns ? F.start - realport::field_ns
                                                             : CAPTUREBEGUN;
    }
    if (COLUMN == 0 && !SOON) FIRSTODD = F.odd;
    WANTODD[0] = FIRSTODD != OTHER;
    WANTODD[1] = !FIRSTODD;
    // After a field lost to a pause (or a capture held back) the next field
    // may be of the other kind. A NONINTERLACED column then leaves it to the
    // column after it and waits for a field of its kind among the columns
    // PENDING; an INTERLACED one reads its second field's rows first.
    const int FIRSTHALF = TWOFIELDS && F.sure && F.odd == WANTODD[1] ? 1 : 0;
    const int FKIND = F.odd ? 1 : 0;
    if (!TWOFIELDS && F.sure && F.odd != WANTODD[0] && !LAST && PENDINGS[FKIND] < MAXPENDING) {
      CARRY = F;
      CARRIED = true;
    } else {
      if (!TWOFIELDS && F.sure && F.odd != WANTODD[0]) {
        if (PENDINGS[FKIND] != 0) {
          if (READFIELD(F, nullptr) != 255) return GIVEUP();
          if (SETTLEWAITING(FKIND)) return ENDINCOMPLETE();
          COUNTFOR(WANTODD[0] ? 1 : 0, &HALVES[0]);
        }
        if (WAITSYNCLOW() != 255 || PLACEFIELD(&F) != 255) return GIVEUP();
      }
      SECONDFIELD = FIRSTHALF == 1 ? 255 : 0;
      if (F.sure && F.odd == WANTODD[FIRSTHALF] && READFIELD(F, &HALVES[FIRSTHALF]) != 255)
        return GIVEUP();
      if (TWOFIELDS) {
        // Rows 0, 2, 4 ... from one field, 1, 3, 5 ... from the other.
        const int H = 1 - FIRSTHALF;
        SECONDFIELD = H == 1 ? 255 : 0;
        COUNTFOR(WANTODD[H] ? 1 : 0, &HALVES[H]);
        if (WAITSYNCLOW() != 255 || PLACEFIELD(&F) != 255) return GIVEUP();
        if (F.sure && F.odd == WANTODD[H] && READFIELD(F, &HALVES[H]) != 255) return GIVEUP();
      }
    }
    COLUMNSREAD = COLUMN + 1;
    if (SETTLEWAITING(0) || SETTLEWAITING(1)) return ENDINCOMPLETE();
    for (int H = 0; H < 2; ++H)
      if (HALVES[H].MISSING != 0) KEEPWAITING(WANTODD[H] ? 1 : 0, HALVES[H]);
    COLUMNSTART += TWOFIELDS ? 2 * ROWS : ROWS;
    WRITECONTROL(CTLREST);
    enable();
    ++COLUMN;
    if (Q->HMODE == LORES) {
      P = static_cast<std::uint16_t>(P + 2);
      MORE = P < static_cast<std::uint16_t>(2 * Q->LASTPIXEL + PIXELCOUNTORIGIN);
    } else {
      P = static_cast<std::uint16_t>(P + 1);
      MORE = P < static_cast<std::uint16_t>(Q->LASTPIXEL + PIXELCOUNTORIGIN);
    }
  } while (MORE);
  if (PENDINGS[0] + PENDINGS[1] != 0) {
    disable();
    const std::uint16_t RESULT = READWAITING(0);
    if (RESULT == 0) return GIVEUP();
    if (RESULT == INCOMPLETE) return ENDINCOMPLETE();
    WRITECONTROL(CTLREST);
    enable();
  }
  REPORTRETAKES();
  return 255;
}

std::uint16_t SYNCSPERFIELD() {
  disable();
  const std::uint16_t COUNT = COUNTFIELDSYNCS();
  enable();
  return COUNT;
}

void SETPIXELCOUNT(std::uint16_t COUNT) { SENDPIXELCOUNT(COUNT); }

namespace {

// The pixel count a probe reads its samples at: the middle of the line.
constexpr std::uint16_t PROBECOUNT = PIXELCOUNTORIGIN + 320;
// Where a probe's samples go.
std::uint8_t PROBEROWS[realport::field_lines];

}  // namespace

// Watches the status lines with the raw sync on the signal line until it
// moves; then, with interrupts masked as for a column, times the syncs of
// one field (COUNTFIELDSYNCS) and, field after field, places each field on
// the field clock and reads the sample of every line of each one placed
// surely, as a capture reads a column, counting those not surely in time.
// Interrupts are unmasked between fields (and after the count).
std::uint16_t PROBEDIGITIZER(std::uint16_t FIELDS, realport::ProbeMeasures* MEASURES) {
  realport::ProbeMeasures& M = *MEASURES;
  M = {};
  M.fields_wanted = FIELDS < realport::most_probe_fields
                        ? FIELDS
                        : static_cast<std::uint16_t>(realport::most_probe_fields);
  if (READYFLAG != 255) return 0;
  PENDINGS[0] = 0;
  PENDINGS[1] = 0;
  COUNTSENT_NS = UINT64_MAX;
  SAMPLEQUICKEST_NS = UINT64_MAX;
  const auto END = [&M](std::uint16_t RESULT) {
    if (SAMPLEQUICKEST_NS != UINT64_MAX) M.quickest_sample_ns = SAMPLEQUICKEST_NS;
    if (RESULT != 255) return GIVEUP();
    return RESULT;
  };

  WRITECONTROL(CTLWATCH);
  const std::uint64_t BEGUN = NOW();
  M.first_status = inportb(STATUSPORT);
  platform::WaitBound BOUND;
  while (!M.signal_moved && !BOUND.expired())
    M.signal_moved = ((inportb(STATUSPORT) ^ M.first_status) & SIGNALBIT) != 0;
  M.watched_ns = NOW() - BEGUN;
  if (!M.signal_moved) return END(NORESPONSE);

  SENDPIXELCOUNT(PROBECOUNT);
  disable();
  if (COUNTSYNCS(&M.syncs) == 0) return END(NORESPONSE);
  enable();
  // A pause of the computer can end the count before the field does, so
  // every field is found by its own field sync.
  for (std::uint16_t I = 0; I < M.fields_wanted; ++I) {
    disable();
    FieldStart F;
    LevelChange RISE;
    if (WAITSYNCLOW() != 255 || PLACE(&F, &RISE) != 255) return END(NORESPONSE);
    ++M.fields_seen;
    if (RISE.placed()) M.rises.add(RISE.moment());
    if (F.sure) {
      ++M.fields_placed;
      FIELDROWS ROWS =
          COLUMNROWS(PROBEROWS, 1, 0, realport::field_lines, HAVEROWS[0], PROBECOUNT, false);
      if (READFIELD(F, &ROWS) != 255) return END(NORESPONSE);
      M.samples += ROWS.WANTED;
      M.late += ROWS.MISSING;
    }
    WRITECONTROL(CTLREST);
    enable();
  }
  return END(255);
}
