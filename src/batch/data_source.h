#pragma once
// The files named on zorfit's command line, made ready for the readers, which open a regular
// file by its name and may read it twice: "-" (standard input), a pipe or any other stream is
// read once into a temporary copy, and a spreadsheet export is translated into the table
// format first. The lines as the user wrote them go with it, for the messages.
#include "batch/stderr_ui.h"
#include "common/line_files.h"
#include "state/program_state.h"

#include <string>
#include <string_view>
#include <vector>

namespace zor::batch {

// A file of its own in the temporary directory, gone with this object: open, but without a
// name in the directory, where /proc lets it be opened by its descriptor; else named
// "zorfit-PID-XXXXXX" and removed at the end.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Writes the bytes into a new file; false when that fails.
    bool create(std::string_view bytes);
    // Copies what fd gives up to its end into a new file, a piece at a time: a stream of any
    // size in no more memory than a piece. False (errno set) when reading or writing fails.
    bool copyFrom(int fd);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool named_ = false;
};

// A stream is read up to this size; a data file of 250 records is far smaller.
inline constexpr std::size_t MaxStreamBytes = 64u << 20;

struct PreparedInput {
    std::string path; // what the readers open
    std::string name; // what the messages call it
    OriginalLines original;
    std::vector<std::string> columnNames; // of a spreadsheet's header line, UTF-8
    int headerLine = 0;                   // its line number, 0 without one
    int wholeGroupedLine = 0;             // see CsvTable
    std::string wholeGroupedCell;
    int emptySkipped = 0;       // lines with an empty cell dropped (skipEmpty)
    bool refusedStream = false; // regularOnly, and a FIFO or a device was named
    OpenedFile opened;          // keepOpen: the regular file, open
    TemporaryFile copy;
};

// Prepares DATA or FORM. A path that names no file, a directory or an unreadable file is
// passed on as it is, so that the readers give their own message. With csv the file is read
// as a spreadsheet export (see csv_input.h). False with the problem when a stream cannot be
// read or the copy cannot be written.
// With regularOnly a named FIFO or device is not read (it could keep the caller waiting for
// ever) but marked refusedStream. With keepOpen a readable regular file is left open in
// input.opened, for the reader.
bool PrepareInput(const std::string& argument, bool csv, PreparedInput& input, std::string& problem,
                  bool skipEmpty = false, bool regularOnly = false, bool keepOpen = false);

// After a read without --csv that gave no data: one line that --csv reads DATA, where it looks
// like a spreadsheet export.
void HintCsv(const ProgramState& state, StderrUi& ui, const PreparedInput& data);

// Reads DATA as the read-data command does and loads FORM, every message naming the file it
// is about and each line the reader names given with its number in DATA; with csv, DATA is a
// spreadsheet export, whose column names are reported first. The data format is the state's.
// ExitOk, or the status to end with.
// With skipEmpty a spreadsheet's lines with an empty cell are dropped and counted in one line.
// With loaded, the form is that one, loaded before without a message. With regularOnly (a
// batch) DATA named as a FIFO or a device is refused in one line.
int ReadDataAndForm(ProgramState& state, StderrUi& ui, const std::string& data,
                    const std::string& form, bool csv, bool skipEmpty = false,
                    const FormState* loaded = nullptr, bool regularOnly = false);

} // namespace zor::batch
