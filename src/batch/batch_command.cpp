// zorfit --batch FORM [DATA ...]: one fit a data file with the same form and options, the
// results in the order of the files whatever the number of threads.
#include "batch/batch_commands.h"
#include "batch/data_source.h"
#include "batch/fit_command.h"
#include "batch/fit_report.h"
#include "common/cp437.h"
#include "common/text.h"
#include "expr/math_functions.h"
#include "fit/function_form.h"
#include "fit/statistics.h"
#include "results/form_result_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zor::batch {

namespace {

// A CSV cell: quoted when it holds a separator, a quote or a line break.
std::string CsvCell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The messages of a file that failed, as its error: the file is named in its own member or
// cell, so not again at the start of each line.
std::string ErrorOf(const std::string& messages, const std::string& file) {
    std::string text;
    for (std::size_t start = 0; start < messages.size();) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string::npos) end = messages.size();
        std::string line = messages.substr(start, end - start);
        if (line.rfind(file + ": ", 0) == 0) line.erase(0, file.size() + 2);
        if (!line.empty()) text += (text.empty() ? "" : "\n") + line;
        start = end + 1;
    }
    return text.empty() ? "Kein Ergebnis berechnet" : text;
}

// The results of a run of consecutive files, fitted by one thread: each of their texts one
// after another, so that the thread that writes them frees few blocks another thread's
// allocator holds (each such free takes that allocator's lock from under the fitting thread).
struct Chunk {
    std::string output, messages;
    struct End {
        std::size_t output, messages; // where the file's texts end
        bool ok;
    };
    std::vector<End> ends;
};

class Batch {
  public:
    Batch(const Options& options, std::string form, int terms, std::vector<std::string> files,
          const FormState* loaded)
        : options_(options), form_(std::move(form)), terms_(terms), files_(std::move(files)),
          loaded_(loaded) {}

    // The table's first line with --csv-out.
    std::string csvHeader() const {
        const int n = terms_;
        std::string line = "file";
        for (int i = 1; i <= n; ++i)
            line += ",a" + std::to_string(i);
        if (options_.stats)
            for (int i = 1; i <= n; ++i)
                line += ",se" + std::to_string(i);
        return line + ",sum_squared_errors,sum_errors,mean_error,standard_deviation,variance,"
                      "error\n";
    }

    // Runs the fits on threads threads: the caller takes the results in order (ready, take)
    // and, as the only thread, fits them itself (help).
    void start(int threads) {
        threads_ = std::size_t(threads);
        if (threads > 1) {
            // Each thread's allocator grows its heap by a system call (and frees to the system
            // by another, which makes every other thread's processor flush its page tables):
            // in steps of a MiB, kept, and no block below a MiB mapped apart.
            ::mallopt(M_TOP_PAD, 1 << 20);
            ::mallopt(M_TRIM_THRESHOLD, 16 << 20);
            ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
        }
        results_ = std::vector<Chunk>(files_.size());
        done_.assign(files_.size(), 0);
        if (threads == 1) return;
        // The caller only writes: fitting too, it would share its processor with the threads
        // it starts, which the system often places there first.
        callerFits_ = false;
        for (int t = 0; t < threads; ++t)
            workers_.emplace_back([this] {
                // A table of file descriptors of its own: opening and closing a file a fit
                // then takes no lock the other threads take too, and reading it no count.
                ::unshare(CLONE_FILES);
                while (help()) {
                }
            });
    }
    void finish() {
        for (std::thread& worker : workers_)
            worker.join();
    }
    // Whether the caller fits the files (with help) or only waits for them.
    bool callerFits() const { return callerFits_; }
    // Fits the next run of files not taken yet; false when none is left.
    bool help() {
        thread_local double secondsAFile = 0;
        // A run of about a millisecond: the writer frees and wakes for few runs, the threads
        // end together. Never more than a share of what is left.
        const std::size_t left = files_.size() - std::min(files_.size(), next_.load());
        std::size_t files = secondsAFile > 0 ? std::size_t(1e-3 / secondsAFile) : 1;
        files = std::clamp<std::size_t>(std::min(files, left / (threads_ * 4)), 1, 16);
        const std::size_t first = next_.fetch_add(files);
        if (first >= files_.size()) return false;
        const auto begin = std::chrono::steady_clock::now();
        const std::size_t last = std::min(first + files, files_.size());
        run(first, last);
        secondsAFile =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
            double(last - first);
        return true;
    }
    // Whether the run that begins with file i is done; waits up to the time for it.
    bool ready(std::size_t i, std::chrono::milliseconds time = {}) {
        std::unique_lock lock(mutex_);
        if (done_[i] != 0 || time.count() == 0) return done_[i] != 0;
        // Waking for each run would cost the threads a system call a run: the caller sleeps
        // until this one and a few more files are done (or the time is up).
        waiting_ = i;
        wakeAt_ = std::min(i + WakeEvery, files_.size());
        ready_.wait_for(lock, time, [&] { return awaited(); });
        waiting_ = NotWaiting;
        return done_[i] != 0;
    }
    // The run that begins with file i, once it is ready.
    Chunk take(std::size_t i) { return std::move(results_[i]); }
    std::size_t completed() const { return completed_.load(); }

  private:
    void run(std::size_t first, std::size_t last) {
        Chunk chunk;
        chunk.ends.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            bool ok = false;
            try {
                ok = fit(files_[i], chunk.output, chunk.messages);
            } catch (const std::bad_alloc&) {
                const std::string messages =
                    DisplayName(files_[i]) + ": Nicht genug Arbeitsspeicher.\n";
                chunk.output.resize(chunk.ends.empty() ? 0 : chunk.ends.back().output);
                chunk.messages.resize(chunk.ends.empty() ? 0 : chunk.ends.back().messages);
                chunk.messages += messages;
                chunk.output += failure(files_[i], messages);
            }
            chunk.ends.push_back({chunk.output.size(), chunk.messages.size(), ok});
            completed_.fetch_add(1);
        }
        bool awaited = false;
        {
            std::lock_guard lock(mutex_);
            results_[first] = std::move(chunk);
            done_[first] = 1;
            doneFiles_ += last - first;
            awaited = this->awaited();
        }
        if (awaited) ready_.notify_all();
    }

    // Under mutex_: whether the caller waits and may go on.
    bool awaited() const {
        return waiting_ != NotWaiting && done_[waiting_] != 0 && doneFiles_ >= wakeAt_;
    }

    std::string failure(const std::string& file, const std::string& messages) const {
        const std::string name = DisplayName(file);
        const std::string error = ErrorOf(messages, name);
        if (options_.csvOut) {
            const int numbers = terms_ * (options_.stats ? 2 : 1) + 5;
            return CsvCell(name) + std::string(std::size_t(numbers) + 1, ',') + CsvCell(error) +
                   "\n";
        }
        return "{\"file\": " + JsonFileName(name) + ", \"error\": " + JsonFileName(error) + "}\n";
    }

    // Appends the file's result to output and its messages to messages; false when it failed.
    bool fit(const std::string& file, std::string& output, std::string& messages) {
        const std::size_t from = messages.size();
        FitUi ui(options_.answer, options_.block);
        ui.keepLines(&messages);
        // Each fit starts from the same evaluator state, so its bits do not depend on the
        // files a thread fitted before.
        detail::ForgetLastPower();
        ProgramState state;
        const int status = Fit(state, ui, options_, file, form_, false, loaded_);
        if (status != ExitOk) {
            output += failure(file, messages.substr(from));
            return false;
        }
        const FitResult& result = state.fit.fitResult;
        std::optional<FitStatistics> statistics;
        if (options_.stats)
            statistics = ComputeFitStatistics(state.data.dataTable.recordCount, state.form, result);
        std::vector<Text> warnings;
        if (Text warning = ConditionWarning(result); !warning.empty()) {
            ui.message(MessageKind::Warning, warning);
            warnings.push_back(std::move(warning));
        }
        const int n = state.form.termCount;
        if (options_.csvOut) {
            std::string row = CsvCell(DisplayName(file));
            for (int i = 1; i <= n; ++i)
                row += "," + JsonNumber(result.coefficients[std::size_t(i)]);
            if (statistics)
                for (int i = 1; i <= n; ++i)
                    row += "," + JsonNumber(statistics->coefficients[std::size_t(i)].standardError);
            for (Real v : {result.sumSquaredErrors, result.sumErrors, result.meanError,
                           result.standardDeviation, result.variance})
                row += "," + JsonNumber(v);
            output += row + ",\n";
            return true;
        }
        JsonReport report{state.form,
                          result,
                          options_.solver,
                          state.data.dataTable.recordCount,
                          statistics ? &*statistics : nullptr,
                          nullptr,
                          nullptr,
                          {},
                          warnings,
                          &state.data.dataTable.columnNames,
                          DisplayName(file),
                          true};
        output += JsonText(report);
        return true;
    }

    const Options& options_;
    const std::string form_;
    const int terms_; // of the form: the table's columns
    const std::vector<std::string> files_;
    const FormState* loaded_; // the form of every file, or null to load it for each
    std::size_t threads_ = 1;
    bool callerFits_ = true;
    std::vector<Chunk> results_; // each run's at its first file
    std::vector<char> done_;
    std::mutex mutex_;
    std::condition_variable ready_;
    static constexpr std::size_t NotWaiting = ~std::size_t(0), WakeEvery = 64;
    // Under mutex_: the run the caller waits for, the count of files done it waits for, the
    // files of the runs done.
    std::size_t waiting_ = NotWaiting, wakeAt_ = 0, doneFiles_ = 0;
    std::atomic<std::size_t> next_{0}, completed_{0};
    std::vector<std::thread> workers_;
};

// "1234/5000 Dateien, 812/s, noch 0:05" over itself on a terminal's stderr.
void ShowProgress(std::size_t done, std::size_t total, double seconds) {
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    const long left = rate > 0 ? long(double(total - done) / rate + 0.5) : 0;
    std::fprintf(stderr, "\r%zu/%zu Dateien, %.0f/s, noch %ld:%02ld\033[K", done, total, rate,
                 left / 60, left % 60);
    std::fflush(stderr);
}

int RunBatch(std::span<const std::string_view> args) {
    Options options;
    options.batch = true;
    std::string problem;
    if (!ParseOptions(args, options, problem)) return UsageError(BatchCommand, problem);
    const std::string form = options.files[0];
    std::vector<std::string> files(options.files.begin() + 1, options.files.end());
    if (files.empty()) {
        if (form == "-") return UsageError(BatchCommand, "FORM is standard input: name the files");
        // The list on standard input, one name a line; read by the C library, whose lines cost
        // a fraction of std::cin's.
        char* line = nullptr;
        std::size_t room = 0;
        for (ssize_t n; (n = ::getline(&line, &room, stdin)) >= 0;) {
            std::string name(line, std::size_t(n));
            if (!name.empty() && name.back() == '\n') name.pop_back();
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) files.push_back(std::move(name));
        }
        std::free(line);
    }
    const auto stdinUses = std::count(files.begin(), files.end(), "-") + (form == "-" ? 1 : 0) +
                           (options.files.size() == 1 ? 1 : 0);
    if (stdinUses > 1)
        return UsageError(BatchCommand, "standard input can be read once: one - at most");

    // A form from a stream is read once, for every file.
    PreparedInput formInput;
    if (!PrepareInput(form, false, formInput, problem)) {
        std::fprintf(stderr, "zorfit: %s\n", problem.c_str());
        return ExitUsage;
    }

    const int threads =
        std::max(1, std::min<int>(options.threads > 0 ? options.threads
                                                      : int(std::thread::hardware_concurrency()),
                                  int(std::max<std::size_t>(files.size(), 1))));
    // A form whose load says nothing is loaded once for all files; one that warns is loaded
    // for each, so that each file's messages carry its warnings. Its terms make the table's
    // columns.
    FormState shared;
    std::string said;
    FitUi quiet(options.answer, options.block);
    quiet.keepLines(&said, true);
    const bool share = LoadFormFile(shared, quiet, formInput.path) && said.empty();
    FormState warned;
    if (!share) {
        // Loaded again to say what it said, or why it is refused.
        StderrUi formUi;
        formUi.setSubject(formInput.name);
        if (!LoadFormFile(warned, formUi, formInput.path)) return ExitUsage;
    }
    if (share) {
        // Normalised and checked once for all files where that says nothing: what is left of
        // it for a file depends on the number of its records alone.
        FormState prepared = shared;
        if (options.weights) prepared.weightText = *options.weights;
        prepared.workingForm = prepared.enteredForm;
        std::string told;
        FitUi check(options.answer, options.block);
        check.keepLines(&told, true);
        if (PrepareForm(prepared, std::numeric_limits<int>::max(), check) && told.empty()) {
            prepared.prepared = true;
            shared = std::move(prepared);
        }
    }
    int terms = 0;
    for (int i = 1; i <= MaxTerms; ++i)
        terms += IsBlank((share ? shared : warned).enteredForm[std::size_t(i)]) ? 0 : 1;
    Batch batch(options, formInput.path, terms, files, share ? &shared : nullptr);
    if (options.csvOut && std::fputs(batch.csvHeader().c_str(), stdout) < 0) return ExitFailed;
    batch.start(threads);
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    const auto begin = std::chrono::steady_clock::now();
    bool anyFailed = false, writeFailed = false;
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    double shownAt = 0; // when the progress line was last written; 0 while it is not shown
    for (std::size_t i = 0; i < files.size();) {
        // As the only thread this one fits too; otherwise it waits for the others.
        while (!batch.ready(i)) {
            if (!batch.callerFits() || !batch.help())
                batch.ready(i, std::chrono::milliseconds(200));
            if (progress && elapsed() - shownAt >= 0.2) {
                ShowProgress(batch.completed(), files.size(), elapsed());
                shownAt = elapsed();
            }
        }
        const Chunk chunk = batch.take(i);
        i += chunk.ends.size();
        Chunk::End from{0, 0, true};
        for (const Chunk::End& end : chunk.ends) {
            anyFailed = anyFailed || !end.ok;
            const std::string_view messages =
                std::string_view(chunk.messages)
                    .substr(from.messages, end.messages - from.messages);
            const std::string_view output =
                std::string_view(chunk.output).substr(from.output, end.output - from.output);
            from = end;
            if (shownAt > 0 && !messages.empty()) {
                std::fputs("\r\033[K", stderr);
                shownAt = 0;
            }
            std::fwrite(messages.data(), 1, messages.size(), stderr);
            writeFailed = writeFailed ||
                          std::fwrite(output.data(), 1, output.size(), stdout) != output.size();
        }
        // Five times a second, also where the fits come faster than the waits.
        if (progress && elapsed() - shownAt >= 0.2) {
            ShowProgress(batch.completed(), files.size(), elapsed());
            shownAt = elapsed();
        }
    }
    batch.finish();
    if (progress && !files.empty()) {
        ShowProgress(files.size(), files.size(), elapsed());
        std::fputs("\n", stderr);
    }
    if (writeFailed) return ExitFailed;
    return anyFailed ? ExitFailed : ExitOk;
}

} // namespace

const Command BatchCommand = {
    "--batch",
    "zorfit --batch [read and fit options] [-j N] [--csv-out] [--] FORM [DATA ...]",
    "--batch FORM [DATA ...] (many fits in one run)\n"
    "  Fits every data file with the form file FORM and the same options, as the fit does,\n"
    "  and prints one result a file in the order of the files: a JSON object on one line\n"
    "  (--json's members, with file first), or with --csv-out a table with a header line\n"
    "  (file, a1..an, with --stats se1..sen, the five sums, error). Without DATA the names\n"
    "  are read from standard input, one a line (- names standard input once). A file that\n"
    "  fails gives {\"file\": ..., \"error\": ...} (a row with its error) and the next goes on;\n"
    "  its messages go to stderr in the same order. Only regular files are read.\n"
    "  -j N                       N threads (default one a processor); the results and their\n"
    "                             order are the same for every N\n"
    "  --csv-out                  the table instead of JSON Lines\n"
    "  On a terminal stderr shows the files done, the files a second and the time left.\n"
    "  Exit status 0 when every file gave a result, 1 when one did not, 2 for bad arguments.\n",
    RunBatch,
};

} // namespace zor::batch
