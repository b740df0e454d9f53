#pragma once
// A terminal can go away without a hang-up signal: its emulator killed, the pseudo-terminal
// closed by a process outside the session, input at end of file. Every read then returns at
// once with nothing, and a program that simply reads again keeps a processor busy for ever.
// This is the one rule by which zor and the installer tell that end from a read a signal
// merely interrupted, and end as on a hang-up.
namespace zor::sys {

// True when fd reports ready (for reading, hung up or in error) with no byte waiting: a
// read would return at once with nothing.
bool InputHasEnded(int fd);

class HangUpWatch {
  public:
    // After a read on fd that returned nothing before its time was up: true when the input
    // has ended, that is InputHasEnded on three such reads in a row.
    bool emptyRead(int fd);
    // After a read that returned input or waited its full time.
    void reset() { emptyReads_ = 0; }

  private:
    int emptyReads_ = 0;
};

// Ends the program as a hang-up of its terminal would: raises SIGHUP, so its handler puts
// the terminal back and removes unfinished files; when SIGHUP is ignored or held back, ends
// with exit status 129 all the same, as nobody is left to answer.
[[noreturn]] void EndAsHungUp();

} // namespace zor::sys
