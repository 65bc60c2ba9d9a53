#pragma once
// Whether the message bar that tells a loss offers to do the command again by the true rules.

#include "losses.h"
#include "ports.h"
#include "viewer_state.h"

namespace engine {

// Only when that would change something: the classic rules were followed, and not everything
// lost is of a kind the true rules cannot help (ill-formed or undefined bytes).
inline WindowPort::Offer ExactOffer(const ViewerState& state, const LossReport& losses) {
    bool helps = losses.total() >
                 losses.count(LossKind::IllFormed) + losses.count(LossKind::Undefined);
    return state.options.rules == Rules::Classic && helps ? WindowPort::Offer::RepeatExactly
                                                         : WindowPort::Offer::None;
}

}  // namespace engine
