#include "frontend/run.h"

#include "archive_io.h"
#include "frontend/buffers.h"
#include "frontend/command_line.h"
#include "frontend/config.h"
#include "frontend/entry_headers.h"
#include "frontend/listing.h"
#include "frontend/output.h"
#include "frontend/password.h"
#include "frontend/selection.h"
#include "frontend/usage.h"
#include "messages.h"
#include "pipeline/pipeline.h"
#include "record.h"

namespace unvok {

namespace {

void start_run() {
  FrontEndState& f = state.front;
  const ConfigValues config = read_config_block();
  f.quiet = config.quiet;
  f.overwrite = config.overwrite;
  f.self_extract = config.self_extract;
  f.archive_offset = config.archive_offset;

  reserve_buffers();
  parse_command_line();
  show_banner();
  if (f.archive_name[0] == 0) {
    if (!f.self_extract) show_usage_and_exit();
    take_own_path();
    f.archive_name = f.own_path;
  } else {
    add_default_extension();
  }
  prepare_target_path();

  f.archive_on_input = archive_is_standard_input();
  const bool opened = f.archive_on_input ? state.sys->open_standard_input(f.archive)
                                         : state.sys->open_archive(f.archive_name, f.archive);
  if (!opened) fail_loudly("\r\nUnable to open compressed file\r\n");
  if ((f.to_standard_output || f.json) && !state.sys->open_standard_output(f.data_out)) {
    fail_loudly("\r\nUnable to write to data file.\r\n");
  }
  if (f.self_extract && state.sys->seek(f.archive, f.archive_offset)) {
    state.pipe.in_file_end = f.archive_offset;
  }
  f.archive_sized = state.sys->file_size(f.archive, f.archive_size);
  if (f.password_asked) take_asked_password();
}

// Runs the entry's data through the stage chains of the descriptor.
void decode_entry(const StageDescriptor& descriptor, int method) {
  PipelineState& p = state.pipe;
  p.current = descriptor;
  p.max_code_bits = method == 9 ? 13 : 0;
  p.compressed_left = state.front.header.compressed_size;
  call(init_input);
  do {
    call(process_input);
  } while (!advance_input());
  call(finish_input);
}

const char crc_failure_text[] = "\r\n     Error - This file failed CRC check.\r\n";

// Extracts the file: 1 when it is good, 0 when its CRC failed (the run
// ends there, but for a recovery), -1 when it could not take the place of
// the file it replaces (the run ends there). Under quiet a recovery shows no
// file's line once a failure has made messages visible, but for a file that
// fails: a recovery names every file that fails.
int extract_entry(const StageDescriptor& descriptor, int method) {
  FrontEndState& f = state.front;
  const char* const extracting_text = "\r\n      Extracting file: ";
  const bool named = f.description_length == 0 && !(f.quiet && f.recovering);
  if (named) {
    show(extracting_text);
    show(output_name());
  }
  f.description_length = 0;
  decode_entry(descriptor, method);
  set_output_date();
  // Data cut short by the end of the archive does not replace a file.
  if (state.pipe.compressed_left > 0) {
    abandon_output();
  } else if (!close_output()) {
    mark_damaged_data();
    return -1;
  }
  if (state.pipe.crc == f.header.crc) return 1;
  f.exit_code = 1;
  // A recovery goes on, and its run ends with the closing hint.
  if (f.recovering) {
    f.suggest_full_program = 1;
    if (!named) {
      show(extracting_text);
      show(output_name());
    }
  }
  show(crc_failure_text);
  return 0;
}

// The output stage of a test: the check stage has taken the bytes into the
// CRC; they are counted and dropped.
void discard_output() {
  state.front.tested_size += state.pipe.out.count;
  state.pipe.out.count = 0;
}

// Decodes the file and checks its CRC and size, writing nothing: one line
// with "ok" or the failure; under quiet only a failure is shown. True when
// it is good.
bool test_entry(const StageDescriptor& descriptor, int method) {
  FrontEndState& f = state.front;
  StageDescriptor dropping = descriptor;
  dropping.slot[process_output] = discard_output;
  dropping.slot[finish_output] = discard_output;
  const char* const testing_text = "\r\n      Testing file: ";
  if (!f.quiet) {
    show(testing_text);
    show(entry_name());
  }
  f.description_length = 0;
  f.tested_size = 0;
  decode_entry(dropping, method);
  const bool crc_good = state.pipe.crc == f.header.crc;
  if (crc_good && f.tested_size == f.header.uncompressed_size) {
    if (!f.quiet) show("  ok");
    return true;
  }
  const bool shown = !f.quiet;
  f.exit_code = 1;
  if (!shown) {
    show(testing_text);
    show(entry_name());
  }
  if (!crc_good) {
    show("  failed its CRC check");
  } else {
    list_size_failure(f.tested_size, f.header.uncompressed_size);
  }
  return false;
}

// Walks the entries until the end marker, a failure, or a file that is not
// to be replaced. A listing passes over every entry's data; a test goes on
// after a file that fails its CRC.
void entry_loop() {
  FrontEndState& f = state.front;
  if (f.listing) list_heading();
  for (;;) {
    int method = read_entry_header();
    if (method > 0) method = prepare_output(method);
    if (method < 0) {
      mark_damaged_data();
      return;
    }
    if (method == entry_passed_by) {
      f.description_length = 0;
      f.json_notes_length = 0;
      skip_entry_data();
      continue;
    }
    if (method == 0) {
      report_unmatched_patterns();
      if (f.listing) list_total();
      if (f.testing && !f.listing && !f.quiet) show("\r\n");
      return;
    }
    if (f.listing) {
      if (method != 31 && (method != 30 || f.levels[f.level].choice == LevelChoice::chosen)) {
        list_entry(method);
      }
      if (method < method_table_size) skip_entry_data();
      continue;
    }
    if (method >= method_table_size) continue;

    const StageDescriptor* descriptor = method_descriptor(method);
    if (descriptor == nullptr) {
      show("\r\nThe compressed file contains unsupported data types.\r\n");
      mark_damaged_data();
      return;
    }
    const int result =
        f.testing ? (test_entry(*descriptor, method) ? 1 : 0) : extract_entry(*descriptor, method);
    // A good CRC proves the entry's size: a damage after it is searched from
    // there on.
    if (result > 0) f.resume_from = archive_offset_of(state.pipe.in_pos);
    f.failed_before = result == 0;
    if (result < 0 || (result == 0 && !f.testing && !f.recovering)) return;
  }
}

}  // namespace

void unvok_main(Services& sys) {
  state.sys = &sys;
  start_run();
  entry_loop();
  date_open_levels();
  exit_step();
}

}  // namespace unvok
