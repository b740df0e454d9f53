/*
 * Turns the data and form arguments into something the readers can open by path, and keeps the
 * lines as written for their messages. PrepareInput sorts the arguments: a regular file goes on
 * under its own path or as an open handle, while a stream or an export passes through ReadInput,
 * and an export also through ConvertCsv, into a TemporaryFile whose path takes the argument's
 * place. ReadDataAndForm prepares the inputs before it reads the data, and takes the form only
 * after that read succeeded. The copy belongs to its PreparedInput, so that object must outlive
 * every reader of its path.
 */
#include "batch/data_source.h"

#include "batch/batch_commands.h"
#include "common/cp437.h"
#include "common/line_files.h"
#include "common/text.h"
#include "data/csv_input.h"
#include "data/reader.h"
#include "platform/os/atomic_file.h"
#include "platform/sys/editor_files.h"
#include "results/form_result_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::batch {

using namespace zor::literals;

namespace {

// The bytes of a file or a stream, at most MaxStreamBytes of them; false with the problem.
bool ReadInput(const std::string& argument, std::string& bytes, std::string& problem) {
    const bool standardInput = argument == "-";
    // O_NOCTTY keeps a terminal named as the argument from becoming the controlling terminal of
    // the process.
    const int fd =
        standardInput ? STDIN_FILENO : ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    bool tooLarge = false;
    // A file's size is known: read in one piece, without the doubling of a growing string.
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                          ? sys::ReadRegularFile(fd, bytes, MaxStreamBytes, &tooLarge)
                          : sys::ReadAll(fd, bytes, MaxStreamBytes, &tooLarge);
    // The text is made before the close below, which may change errno. Past the limit errno does
    // not tell the cause, so the flag picks the message.
    if (!read) problem = tooLarge ? "more than 64 MiB: no data file" : std::strerror(errno);
    if (!standardInput) ::close(fd);
    return read;
}

} // namespace

// The name is removed only while create has kept it. Once the path goes through /proc, closing the
// descriptor is what frees the file.
TemporaryFile::~TemporaryFile() {
    if (named_) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

bool TemporaryFile::create(std::string_view bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zorfit-" +
                       std::to_string(::getpid()) + "-XXXXXX";
    // mkostemp writes the final name over the six X in place, so path_ may take name only after
    // this call.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    path_ = name;
    named_ = true;
    const bool written = sys::WriteAll(fd_, bytes.data(), bytes.size()) == bytes.size();
    // The readers open the copy by a name; once it is open here, the one in /proc does (the
    // thread's, as a batch's threads keep tables of their own), and the file's own name can
    // go, so that nothing of it stays however zorfit ends.
    const std::string byDescriptor = "/proc/thread-self/fd/" + std::to_string(fd_);
    struct stat mine {
    }, seen{};
    // The name goes only after the /proc path has proved to lead to the same inode on the same
    // device. Where /proc cannot be used, stat fails, the name stays and the destructor removes
    // it.
    if (::fstat(fd_, &mine) == 0 && ::stat(byDescriptor.c_str(), &seen) == 0 &&
        mine.st_ino == seen.st_ino && mine.st_dev == seen.st_dev && ::unlink(name.c_str()) == 0) {
        // Opening this path again gives a reader its own offset at byte 0, although fd_ itself
        // stands at the end after the writing.
        path_ = byDescriptor;
        named_ = false;
    }
    return written;
}

// Starts from an empty file and appends pieces of at most 65536 bytes, so a stream of 200000 bytes
// takes at least four reads. An interrupted read is repeated; only a read of 0 bytes counts as the
// end.
bool TemporaryFile::copyFrom(int fd) {
    if (!create({})) return false;
    std::vector<char> piece(std::size_t(1) << 16);
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (sys::WriteAll(fd_, piece.data(), std::size_t(n)) != std::size_t(n)) return false;
    }
}

bool PrepareInput(const std::string& argument, bool csv, PreparedInput& input, std::string& problem,
                  bool skipEmpty, bool regularOnly, bool keepOpen) {
    input.name = DisplayName(argument);
    input.path = argument;
    struct stat st;
    const bool dash = argument == "-";
    // A regular file is opened once, here, with its status.
    if (keepOpen && !dash && !csv &&
        OpenForReading(argument, input.opened) == FileAccess::Readable) {
        input.original = OriginalLines::AsReadLater(argument, MaxStreamBytes);
        return true;
    }
    // What the readers refuse with their own message stays theirs.
    if (!dash && (::stat(argument.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) return true;
    // For "-" no stat was made and st holds nothing, so dash has to be tested first.
    const bool stream = dash || !S_ISREG(st.st_mode);
    // This must come before ReadInput, whose open of a FIFO waits until some process opens it for
    // writing. The result is true here, so a caller using regularOnly has to look at
    // refusedStream.
    if (stream && !dash && regularOnly) {
        input.refusedStream = true;
        return true;
    }
    std::string bytes;
    if (!stream && !csv) {
        // The lines as written, for naming them, read once a line is named (which a file the
        // reader cannot open never is); a file too large for that is named without.
        input.original = OriginalLines::AsReadLater(argument, MaxStreamBytes);
        return true;
    }
    if (!dash && ::access(argument.c_str(), R_OK) != 0) return true;
    if (!ReadInput(argument, bytes, problem)) {
        problem = input.name + ": " + problem;
        return false;
    }
    std::string table;
    if (csv) {
        CsvTable converted = ConvertCsv(std::move(bytes), skipEmpty);
        input.emptySkipped = converted.emptySkipped;
        input.original = std::move(converted.original);
        input.columnNames = std::move(converted.names);
        input.headerLine = converted.headerLine;
        input.wholeGroupedLine = converted.wholeGroupedLine;
        input.wholeGroupedCell = std::move(converted.wholeGroupedCell);
        table = std::move(converted.table);
    }
    if (!input.copy.create(csv ? table : bytes)) {
        problem = input.name + ": cannot write a temporary copy: " + std::strerror(errno);
        return false;
    }
    // The bytes are moved away only after the copy has been written from them.
    if (!csv) input.original = OriginalLines::AsRead(std::move(bytes));
    input.path = input.copy.path();
    return true;
}

void HintCsv(const ProgramState& state, StderrUi& ui, const PreparedInput& data) {
    if (!state.data.dataTable.dataValid && FileLooksLikeCsv(data.path))
        ui.problem(data.name + " looks like a spreadsheet export: --csv reads it");
}

int ReadDataAndForm(ProgramState& state, StderrUi& ui, const std::string& data,
                    const std::string& form, bool csv, bool skipEmpty, const FormState* loaded,
                    bool regularOnly) {
    PreparedInput dataInput, formInput;
    std::string problem;
    // The form is prepared only when the data was, and not at all when a loaded form is given;
    // formInput then stays empty.
    if (!PrepareInput(data, csv, dataInput, problem, skipEmpty, regularOnly, true) ||
        (!loaded && !PrepareInput(form, false, formInput, problem))) {
        ui.problem(problem);
        return ExitUsage;
    }
    if (dataInput.refusedStream) {
        ui.writeLine(dataInput.name + ": not a regular file (a batch reads regular files only)\n");
        return ExitUsage;
    }
    if (dataInput.headerLine > 0) {
        std::string names;
        for (std::size_t i = 0; i < dataInput.columnNames.size(); ++i)
            names += (i ? ", X" : "X") + std::to_string(i + 1) + " = " +
                     EscapeControls(dataInput.columnNames[i], QuotedEncoding::Utf8);
        ui.writeLine(dataInput.name + ":" + std::to_string(dataInput.headerLine) +
                     ": header skipped: " + names + "\n");
    }
    if (dataInput.emptySkipped > 0) {
        ui.setSubject(dataInput.name);
        ui.message(MessageKind::Warning,
                   std::to_string(dataInput.emptySkipped) +
                       (dataInput.emptySkipped == 1 ? " Zeile mit leeren Zellen übergangen"_cp
                                                    : " Zeilen mit leeren Zellen übergangen"_cp));
    }
    // The cell is shown as written and without its points: "2.469" is reported as read as 2469, so
    // that a thousandfold misreading is noticed.
    if (dataInput.wholeGroupedLine > 0) {
        std::string whole = dataInput.wholeGroupedCell;
        std::erase(whole, '.');
        std::fprintf(stderr, "%s:%d: %s read as %s: points group thousands beside decimal commas\n",
                     dataInput.name.c_str(), dataInput.wholeGroupedLine,
                     dataInput.wholeGroupedCell.c_str(), whole.c_str());
    }
    ui.setSubject(dataInput.name);
    ui.setDataFile(dataInput.name, std::move(dataInput.original));
    const bool read = ReadNamedDataFile(state.data, state.formatEntered, ui, dataInput.path,
                                        dataInput.opened.fd() >= 0 ? &dataInput.opened : nullptr);
    if (!csv) HintCsv(state, ui, dataInput);
    // An export of its header alone reads as no data, which says nothing of why.
    if (csv && read && dataInput.headerLine > 0 && state.data.dataTable.recordCount == 0)
        ui.problem(dataInput.name + ":" + std::to_string(dataInput.headerLine) +
                   ": a header and no data line");
    if (state.data.dataTable.dataValid)
        for (const std::string& name : dataInput.columnNames)
            state.data.dataTable.columnNames.push_back(Utf8ToCp437(name));
    ui.setSubject(formInput.name);
    // The form is taken over only after a successful read, so a failed read ends with ExitUsage
    // and no message about the form.
    if (read && loaded) state.form = *loaded;
    const bool formRead = read && (loaded || LoadFormFile(state.form, ui, formInput.path));
    ui.setSubject("");
    return formRead ? ExitOk : ExitUsage;
}

} // namespace zor::batch
