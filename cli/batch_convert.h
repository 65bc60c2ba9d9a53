#pragma once

#include <functional>

#include "cli_options.h"

namespace cli {

// convert -d DIR / --in-place: every file on o.jobs threads, a progress line on a terminal, a
// summary at the end. Returns the worst of the files' exit statuses. `afterPlan` runs between
// the walk and the first conversion: the tests change the tree there, as another program could.
int RunBatch(const CliOptions& o, const std::function<void()>& afterPlan = {});

// Of two exit statuses, the worse: a failure (1) over a loss under --strict (4) over a file that
// is not a text (3) over success (0).
int WorseStatus(int a, int b);

}  // namespace cli
