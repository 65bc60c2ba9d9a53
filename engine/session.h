#pragma once
// What an engine command works on: the state, the block buffer and the ports of one run.

#include "block_file.h"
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
};

// Brings a view to the front: 0 help, 1 text, 2 hex (the caption becomes its hint), -1 the gauge.
void ShowView(Session& s, int view);

}  // namespace engine
