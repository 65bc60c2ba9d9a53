#pragma once
// What an engine command works on: the state, the block buffer and the ports of one run.

#include "block_file.h"
#include "letter_reader.h"
#include "ports.h"
#include "viewer_state.h"

namespace engine {

struct Session {
    ViewerState& state;
    BlockFile& block;
    TextView& text;
    HexView& hex;
    HelpView& help;
    WindowPort& window;
    DialogPort& dialogs;
    // What reads letters for the mail unpacking; none in a program that does not link it.
    const LetterReader* letters = nullptr;
};

// Brings a view to the front: 0 help, 1 text, 2 hex (the caption becomes its hint), -1 the gauge.
void ShowView(Session& s, int view);

// Puts the window back as it is between commands after an I/O error broke one off: the file
// let go, the lists shown, the gauge hidden, the arrow cursor, a view in front.
void RestoreAfterError(Session& s);

// Runs RestoreAfterError when the scope is left by an exception.
class RestoreOnError {
  public:
    explicit RestoreOnError(Session& s);
    ~RestoreOnError();
    RestoreOnError(const RestoreOnError&) = delete;
    RestoreOnError& operator=(const RestoreOnError&) = delete;

  private:
    Session& s_;
    int exceptions_;
};

}  // namespace engine
