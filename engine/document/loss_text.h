#pragma once
// What a loss report says to a person: one line for the window's message bar (Russian) and one
// for perekod-cli's standard error (English).

#include <string>
#include <string_view>

#include "losses.h"
#include "ports.h"
#include "viewer_state.h"

namespace engine {

// target: the caption of the code that could not hold the characters ("в коде Windows"). The
// characters are named as themselves: the text is Windows-1251 while that code has them all,
// else UTF-8.
MessageText LossMessage(const LossReport& losses, std::string_view target);

// targetName: the code's name as perekod-cli knows it ("win").
std::string LossLine(const LossReport& losses, std::string_view targetName);

// The message bar offers to do a command again by the true rules when that would change
// something: the classic rules were followed, and not everything lost is of a kind it cannot help (ill-formed or undefined
// bytes).
inline WindowPort::Offer ExactOffer(const ViewerState& state, const LossReport& losses) {
    bool helps = losses.total() >
                 losses.count(LossKind::IllFormed) + losses.count(LossKind::Undefined);
    return state.options.rules == Rules::Classic && helps ? WindowPort::Offer::RepeatExactly
                                                         : WindowPort::Offer::None;
}

}  // namespace engine
