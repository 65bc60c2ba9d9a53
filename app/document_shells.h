#pragma once
// The read and the write as the window's commands run them: the document operations (document.h)
// with the gauge, the busy cursor, the hints and the views around them.

#include "document.h"
#include "session.h"

namespace engine {

// The read command's shell around ReadText: the hints and caption, the gauge and busy cursor,
// the "not a text" notice, the view of the state's view mode brought to the front, the
// statistics report in the help view and the state's counters.
ReadResult ReadDocument(Session& s, const ReadSettings& settings);

// The write command's shell around WriteText: the gauge, the busy cursor, the text view brought
// back to the front and the state's "changed" mark cleared.
WriteResult WriteDocument(Session& s, const WriteSettings& settings);

}  // namespace engine
